// The BIOS keyboard services (INT 16h), used only while a run-time error report awaits a key.
#include "dos/registers.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t read_key = 0x0000;    // AH=00h: waits for a key, answers it in AX
constexpr uint16_t key_status = 0x0100;  // AH=01h: the zero flag is clear when a key waits

}  // namespace

namespace platform {

bool keyboard_has_key() {
    uint16_t ax = key_status;
    bool none;
    asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
    return !none;
}

uint16_t keyboard_read() {
    uint16_t ax = read_key;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return ax;
}

}  // namespace platform
