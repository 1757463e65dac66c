// The run-time error messages, and the DOS write failures that map onto them.
#include "console/run_errors.h"

namespace {

// DOS extended error codes of a failed write.
constexpr uint16_t dos_write_protected = 19;
constexpr uint16_t dos_unknown_unit = 20;
constexpr uint16_t dos_not_ready = 21;
constexpr uint16_t dos_unknown_media = 26;
constexpr uint16_t dos_out_of_paper = 28;
constexpr uint16_t dos_write_fault = 29;
constexpr uint16_t dos_sharing_violation = 32;

}  // namespace

const char* run_error_message(RunError error) {
    switch (error) {
    case RunError::illegal_function_call: return "Illegal function call";
    case RunError::out_of_string_space: return "Out of string space";
    case RunError::device_timeout: return "Device timeout";
    case RunError::device_fault: return "Device fault";
    case RunError::out_of_paper: return "Out of paper";
    case RunError::device_unavailable: return "Device unavailable";
    case RunError::permission_denied: return "Permission denied";
    case RunError::disk_not_ready: return "Disk not ready";
    case RunError::disk_media_error: return "Disk-media error";
    case RunError::device_io_error: break;
    }
    return "Device I/O error";
}

RunError write_failure(uint16_t dos_error, bool character_device) {
    switch (dos_error) {
    case dos_write_protected:
    case dos_sharing_violation: return RunError::permission_denied;
    case dos_unknown_unit: return RunError::device_unavailable;
    case dos_out_of_paper: return RunError::out_of_paper;
    case dos_write_fault: return RunError::device_fault;
    case dos_not_ready: return character_device ? RunError::device_timeout : RunError::disk_not_ready;
    case dos_unknown_media: return RunError::disk_media_error;
    default: return RunError::device_io_error;
    }
}
