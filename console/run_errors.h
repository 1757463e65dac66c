// Run-time errors: what each is called, which one a failed DOS write means, and the report that ends the run.
#pragma once

#include <stdint.h>

enum class RunError : uint8_t {
    illegal_function_call,
    out_of_string_space,
    device_timeout,
    device_fault,
    out_of_paper,
    device_io_error,
    device_unavailable,
    permission_denied,
    disk_not_ready,
    disk_media_error,
};

const char* run_error_message(RunError error);

// The run-time error for a write that DOS failed with dos_error (0 for a short write).
RunError write_failure(uint16_t dos_error, bool character_device);

// Makes module the running one, named in a run-time error report, and answers the one it replaces.
const char* enter_module(const char* module);

// Reports a run-time error raised by the call that returns to return_address, and ends the program.
[[noreturn]] void run_error(RunError error, const void* return_address);
