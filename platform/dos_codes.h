// The codes DOS answers with: its version word, extended error codes of a failed write, device information bits.
#pragma once

#include <stdint.h>

// True when the version word of AH=30h (the major number in its low byte, the
// minor in its high byte) is major.minor or later. With the bytes swapped, the
// major number first, versions compare as plain numbers.
constexpr bool dos_version_at_least(uint16_t version, uint8_t major, uint8_t minor) {
    const uint16_t major_first = static_cast<uint16_t>(version << 8 | version >> 8);
    return major_first >= (major << 8 | minor);
}

namespace dos_error {
constexpr uint16_t none = 0;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t write_protected = 19;
constexpr uint16_t unknown_unit = 20;
constexpr uint16_t not_ready = 21;
constexpr uint16_t unknown_media = 26;
constexpr uint16_t out_of_paper = 28;
constexpr uint16_t write_fault = 29;
constexpr uint16_t general_failure = 31;
constexpr uint16_t sharing_violation = 32;
}  // namespace dos_error

// Bits of the device information word (INT 21h AX=4400h).
namespace device_info {
constexpr uint16_t console_input = 0x0001;   // bit 0: the console for reading
constexpr uint16_t console_output = 0x0002;  // bit 1: the console for writing
constexpr uint16_t is_device = 0x0080;       // bit 7: a character device, not a file
}  // namespace device_info
