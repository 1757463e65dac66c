// The program's start, its end, and the run-time error report.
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

// Starts the program: checks the DOS version, turns extended break checking
// off, runs the main module and never returns.
[[noreturn]] void program_start();

// Forgets all the program's state: texts, console, running module, saved break setting.
void runtime_reset();

// The exit statuses: a normal run, and a run-time error or a refusal to run.
constexpr uint8_t exit_success = 0;
constexpr uint8_t exit_failure = 1;

// Gives the screen and the break setting back and ends with status.
[[noreturn]] void program_end(uint8_t status);

// The module whose code is running, named in a run-time error report (8 characters, blank padded).
const char* current_module();
// Makes module the running one and answers the one it replaces.
const char* enter_module(const char* module);

// Reports a run-time error raised by the call that returns to return_address, and ends the program.
[[noreturn]] void run_error(RunError error, const void* return_address);
