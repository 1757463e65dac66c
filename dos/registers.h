// The general registers handed to and back from the BIOS video and DOS software interrupts.
#pragma once

#include <stdint.h>

namespace dos {

struct Registers {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

constexpr uint16_t high_byte(uint8_t value) {
    return static_cast<uint16_t>(value << 8);
}

constexpr uint8_t low_of(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

constexpr uint8_t high_of(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

// Offsets in our one segment are the low 16 bits of a pointer.
inline uint16_t offset_of(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace dos

// INT 10h and INT 21h with AX to DX as given; the answers replace them. The DOS
// call answers the carry flag, which DOS sets on failure. Both are assembly,
// so their one argument is fixed in EAX whatever the compiler's defaults.
extern "C" __attribute__((regparm(1))) void dos_video_interrupt(dos::Registers* r);
extern "C" __attribute__((regparm(1))) bool dos_services_interrupt(dos::Registers* r);

namespace dos {

inline void bios_video(Registers& r) {
    dos_video_interrupt(&r);
}

inline bool dos_call(Registers& r) {
    return dos_services_interrupt(&r);
}

}  // namespace dos
