// The first C++ code of VORTANE.COM: installs the critical-error handler and starts the program.
#include "console/runtime.h"
#include "dos/critical_error.h"
#include "main/vortane.h"
#include "platform/platform.h"

extern "C" [[noreturn]] __attribute__((used)) void dos_entry() {
    dos::critical_error_install(platform::dos_version());
    program_start(VORTANE, vortane_module_name);
}
