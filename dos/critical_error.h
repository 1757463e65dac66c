// The program's DOS critical-error handler (INT 24h): fails the call instead of asking the user.
#pragma once

#include <stdint.h>

#include "platform/dos_codes.h"

namespace dos {

constexpr uint16_t no_critical_error = 0xFFFF;
// The critical error codes (0 write protect ... 0Ch general failure) run in the
// order of the extended error codes from 19 (write protected) on.
constexpr uint16_t critical_error_base = dos_error::write_protected;

// Installs the handler for the run; dos_version as AH=30h answers it, which chooses the handler's answer.
void critical_error_install(uint16_t dos_version);
// Puts back the handler that was installed before the run.
void critical_error_restore();

// Forgets any critical error met so far, before a DOS call that may meet one.
void critical_error_forget();
// The critical error code met since critical_error_forget, or no_critical_error.
uint16_t critical_error_met();

}  // namespace dos
