// The codes DOS answers with: extended error codes of a failed write, and device information bits.
#pragma once

#include <stdint.h>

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
