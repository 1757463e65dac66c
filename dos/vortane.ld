/* Lays the VORTANE image out as one flat 64 KiB segment: code at 100h behind the PSP,
   then constant and initialised data, then .bss, a fixed stack and the string area.
   The image is packed into VORTANE.COM, which unpacks it to this very place. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

COM_ORIGIN = 0x100;
STACK_BYTES = 1024;      /* deepest call chain, a run-time error report included, with room to spare */

SECTIONS
{
    . = COM_ORIGIN;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
        /* Nothing runs constructors here: there must be none to run. */
        __constructors_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __constructors_end = .;
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    __stack_bottom = .;
    . += STACK_BYTES;
    __stack_top = .;
    __string_area = .;

    __bss_size = __bss_end - __bss_start;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) *(.dtors*)
    }
}

ASSERT(__constructors_end == __constructors_start, "VORTANE.COM has static constructors, which nothing would run")
ASSERT(__stack_top < 0xFC00, "VORTANE.COM leaves no room for the string area below 64 KiB")
