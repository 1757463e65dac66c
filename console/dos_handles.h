// Standard DOS handles: what they lead to, and writing to them.
#pragma once

#include <stdint.h>

#include "console/run_errors.h"

constexpr uint16_t standard_input = 0;
constexpr uint16_t standard_output = 1;
constexpr uint16_t standard_error = 2;

// True when the handle is the console itself for reading (standard input) or writing.
bool handle_reads_console(uint16_t handle);
bool handle_writes_console(uint16_t handle);

// Writes all of data; on failure answers false and the run-time error the failure means.
bool handle_write(uint16_t handle, const char* data, uint16_t length, RunError& failure);

// Writes a zero-ended text to standard output, or to standard error when standard
// output fails, so that a report about a failing output is still seen.
void say(const char* text);
