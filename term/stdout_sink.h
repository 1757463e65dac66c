// Redirected DOS handles written to the process's own file descriptors, with Unix failures told as DOS errors.
#pragma once

#include <cstdint>

namespace term {

// DOS extended error codes a failed write can give.
namespace dos_error {
constexpr uint16_t none = 0;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t write_protected = 19;
constexpr uint16_t unknown_unit = 20;
constexpr uint16_t not_ready = 21;
constexpr uint16_t write_fault = 29;
constexpr uint16_t general_failure = 31;
}  // namespace dos_error

// The DOS error that stands for a Unix errno after a failed write.
uint16_t dos_error_of(int unix_errno);

// Writes all of data to fd; answers 0 or the DOS error of the failure.
uint16_t write_to_fd(int fd, const char* data, uint16_t length);

}  // namespace term
