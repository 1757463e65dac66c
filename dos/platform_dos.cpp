// The machine itself under DOS: BIOS data area, video memory, I/O ports, the interrupt flag, our segment.
//
// The compiled code keeps DS, ES and SS on our one segment, so far memory is
// reached through FS (the BIOS data area) and GS (video memory), which it never
// touches. Every access is volatile: the BIOS timer changes the tick count
// behind the program's back, and video memory is shown as it is written.
#include "dos/registers.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

// The end of the stack, where the memory for texts begins (linker script).
extern "C" char __string_area[];

namespace {

constexpr uint16_t psp_memory_top = 0x0002;  // PSP word: the first paragraph beyond our block
constexpr uint16_t paragraph_bytes = 16;
constexpr uint32_t segment_bytes = 0x10000;
// Texts need a few hundred bytes at most; a bounded area keeps a starved run from
// reaching for memory that is not there.
constexpr uint16_t string_area_limit = 1024;

uint16_t psp_word(uint16_t offset) {
    uint16_t value;
    asm volatile("movw (%k1), %0" : "=r"(value) : "r"(uint32_t{offset}) : "memory");
    return value;
}

// Bytes of our segment that DOS gave the program, from offset 0 on.
uint32_t memory_top() {
    const uint16_t paragraphs = static_cast<uint16_t>(psp_word(psp_memory_top) - platform::code_segment());
    const uint32_t bytes = uint32_t{paragraphs} * paragraph_bytes;
    return bytes < segment_bytes ? bytes : segment_bytes;
}

}  // namespace

namespace platform {

uint8_t bda_byte(uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(bda::segment), "r"(uint32_t{offset}));
    return value;
}

uint16_t bda_word(uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
                 : "=r"(value)
                 : "r"(bda::segment), "r"(uint32_t{offset}));
    return value;
}

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void disable_interrupts() {
    asm volatile("cli" ::: "memory");
}

void enable_interrupts() {
    asm volatile("sti" ::: "memory");
}

void video_store(uint16_t segment, uint16_t offset, uint16_t cell) {
    asm volatile("movw %w0, %%gs\n\tmovw %w1, %%gs:(%k2)"
                 :
                 : "r"(segment), "r"(cell), "r"(uint32_t{offset})
                 : "memory");
}

uint16_t code_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

Area string_area() {
    const uint32_t base = dos::offset_of(__string_area);
    const uint32_t top = memory_top();
    const uint32_t room = top > base ? top - base : 0;
    return Area{__string_area, static_cast<uint16_t>(room < string_area_limit ? room : string_area_limit)};
}

}  // namespace platform
