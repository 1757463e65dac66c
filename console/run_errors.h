// What each run-time error is called, and which one a failed DOS write means.
#pragma once

#include <stdint.h>

#include "console/runtime.h"

const char* run_error_message(RunError error);

// The run-time error for a write that DOS failed with dos_error (0 for a short write).
RunError write_failure(uint16_t dos_error, bool character_device);
