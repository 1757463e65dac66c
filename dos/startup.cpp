// The .COM entry point: refuses processors older than the 386, places the stack, zeroes .bss and enters C++.
//
// Everything up to the processor check is plain 8086 code, so an 8086, 80186 or
// 80286 reads the message and returns to DOS with exit status 1 before any
// 32-bit instruction is met. Memory is checked against what DOS gave the program
// (the PSP word at offset 2, the first paragraph beyond its block), because a
// .COM may be started in less than 64 KiB.

// _start lives in its own section, which the linker script puts first, at 100h.
asm(R"(
    .pushsection .startup, "ax"
    .code16
    .globl _start
_start:
    cld

    # The 8086 and 80186 hold FLAGS bits 12-15 at 1.
    pushf
    popw    %ax
    movw    %ax, %cx                # the flags as DOS gave them
    andw    $0x0FFF, %ax
    pushw   %ax
    popf
    pushf
    popw    %ax
    andw    $0xF000, %ax
    cmpw    $0xF000, %ax
    je      .Lold_processor

    # The 80286 in real mode holds bits 12-14 (IOPL and NT) at 0.
    movw    %cx, %ax
    orw     $0x7000, %ax
    pushw   %ax
    popf
    pushf
    popw    %ax
    pushw   %cx
    popf
    testw   $0x7000, %ax
    jz      .Lold_processor

    # Bytes DOS gave from our segment on, as far as 64 KiB: the stack must fit below.
    movw    2, %ax                  # PSP: the first paragraph beyond our block
    movw    %cs, %dx
    subw    %dx, %ax
    cmpw    $0x1000, %ax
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

    # From here on the processor is a 386: 32-bit addressing uses all of ESP.
    movzwl  %sp, %esp
    calll   dos_entry
    hlt

.Lold_processor:
    movw    $.Lold_processor_message, %dx
    jmp     .Lrefuse
.Lno_memory:
    movw    $.Lno_memory_message, %dx
.Lrefuse:
    movb    $0x09, %ah              # DOS: write a $-terminated text
    int     $0x21
    movw    $0x4C01, %ax            # DOS: end with exit status 1
    int     $0x21

.Lold_processor_message:
    .ascii  "\r\nRequires a 386 or later processor\r\n$"
.Lno_memory_message:
    .ascii  "\r\nNot enough memory\r\n$"

    .code16gcc
    .popsection
)");
