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

// INT 10h and INT 21h with AX to DX as given; the answers replace them. The
// registers travel in the registers themselves: the assembly routines
// (bios_video.cpp, dos_services.cpp) only keep what the compiled code relies on
// around the software interrupt. The DOS call answers the carry flag, which DOS
// sets on failure.
namespace dos {

inline void bios_video(Registers& r) {
    asm volatile("calll dos_video_interrupt"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory", "cc");
}

inline bool dos_call(Registers& r) {
    bool failed;
    asm volatile("calll dos_services_interrupt"
                 : "=@ccc"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory");
    return failed;
}

}  // namespace dos
