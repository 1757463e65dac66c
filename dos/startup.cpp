// The unpacked image's entry point at 100h: places the stack, zeroes .bss and enters C++.
//
// The unpacking stub (unpack_stub.asm) has already refused processors older than
// the 386 and memory blocks too small for the fixed stack (a .COM may be started
// in less than 64 KiB; the string area gets what is left), and jumps here with
// DOS's registers, the direction flag clear.

// _start lives in its own section, which the linker script puts first, at 100h.
asm(R"(
    .pushsection .startup, "ax"
    .code16
    .globl _start
_start:
    movw    $__stack_top, %sp

    # .bss starts out zero, as the compiled code expects.
    movw    $__bss_start, %di
    movw    $__bss_size, %cx
    xorw    %ax, %ax
    rep stosb

    # 32-bit addressing uses all of ESP.
    movzwl  %sp, %esp
    calll   dos_entry

    .code16gcc
    .popsection
)");
