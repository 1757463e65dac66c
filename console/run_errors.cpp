// The run-time error messages, and the DOS write failures that map onto them.
#include "console/run_errors.h"

#include "platform/dos_codes.h"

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
    case dos_error::write_protected:
    case dos_error::sharing_violation: return RunError::permission_denied;
    case dos_error::unknown_unit: return RunError::device_unavailable;
    case dos_error::out_of_paper: return RunError::out_of_paper;
    case dos_error::write_fault: return RunError::device_fault;
    case dos_error::not_ready: return character_device ? RunError::device_timeout : RunError::disk_not_ready;
    case dos_error::unknown_media: return RunError::disk_media_error;
    default: return RunError::device_io_error;
    }
}
