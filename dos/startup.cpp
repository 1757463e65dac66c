// The unpacked image's entry point at 100h: places the stack, zeroes .bss and enters C++.
//
// The unpacking stub (unpack_stub.asm) has already refused processors older than
// the 386 and jumps here with DOS's registers and stack. Memory is checked
// against what DOS gave the program (the PSP word at offset 2, the first
// paragraph beyond its block), because a .COM may be started in less than
// 64 KiB: the fixed stack must fit, and the string area gets what is left.

// _start lives in its own section, which the linker script puts first, at 100h.
asm(R"(
    .pushsection .startup, "ax"
    .code16
    .globl _start
_start:
    cld
    movw    2, %ax                  # PSP: the first paragraph beyond our block
    movw    %cs, %dx
    subw    %dx, %ax
    cmpw    $0x1000, %ax            # 64 KiB or more: the whole segment is ours
    jae     .Lmemory_ok
    movb    $4, %cl
    shlw    %cl, %ax
    cmpw    $__stack_top, %ax
    jb      .Lno_memory
.Lmemory_ok:
    movw    $__stack_top, %sp

    # .bss starts out zero, as the compiled code expects.
    movw    $__bss_start, %di
    movw    $__bss_size, %cx
    xorw    %ax, %ax
    rep stosb

    # 32-bit addressing uses all of ESP.
    movzwl  %sp, %esp
    calll   dos_entry

.Lno_memory:
    movw    $.Lno_memory_message, %dx
    movb    $0x09, %ah              # DOS: write a $-terminated text
    int     $0x21
    movw    $0x4C01, %ax            # DOS: end with exit status 1
    int     $0x21

.Lno_memory_message:
    .ascii  "\r\nNot enough memory\r\n$"

    .code16gcc
    .popsection
)");
