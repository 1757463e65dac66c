// The run-time error messages, and the DOS write failures that map onto them.
#include "console/run_errors.h"

#include "platform/dos_codes.h"

namespace {

// The messages one after another in the order of RunError, each ended by a zero byte.
const char messages[] =
    "Illegal function call\0"
    "Out of string space\0"
    "Device timeout\0"
    "Device fault\0"
    "Out of paper\0"
    "Device I/O error\0"
    "Device unavailable\0"
    "Permission denied\0"
    "Disk not ready\0"
    "Disk-media error";

}  // namespace

const char* run_error_message(RunError error) {
    const char* message = messages;
    for (uint8_t skipped = 0; skipped != static_cast<uint8_t>(error); ++skipped) {
        while (*message++ != '\0') {
        }
    }
    return message;
}

namespace {

// The run-time error for each DOS error code from write_protected to
// sharing_violation; the codes between that name no failure of their own are
// plain I/O errors.
constexpr uint16_t first_coded = dos_error::write_protected;
const RunError by_code[] = {
    RunError::permission_denied,   // 19 write protected
    RunError::device_unavailable,  // 20 unknown unit
    RunError::disk_not_ready,      // 21 not ready (a device: timeout)
    RunError::device_io_error,     // 22
    RunError::device_io_error,     // 23
    RunError::device_io_error,     // 24
    RunError::device_io_error,     // 25
    RunError::disk_media_error,    // 26 unknown media
    RunError::device_io_error,     // 27
    RunError::out_of_paper,        // 28 out of paper
    RunError::device_fault,        // 29 write fault
    RunError::device_io_error,     // 30
    RunError::device_io_error,     // 31
    RunError::permission_denied,   // 32 sharing violation
};
static_assert(sizeof by_code == dos_error::sharing_violation - first_coded + 1);

}  // namespace

RunError write_failure(uint16_t dos_error, bool character_device) {
    if (dos_error == dos_error::not_ready && character_device) {
        return RunError::device_timeout;
    }
    const uint16_t index = static_cast<uint16_t>(dos_error - first_coded);
    return index < sizeof by_code ? by_code[index] : RunError::device_io_error;
}
