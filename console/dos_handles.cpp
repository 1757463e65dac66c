// Standard DOS handles, told apart by their device information word.
#include "console/dos_handles.h"

#include "console/run_errors.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t device_console_input = 0x0001;
constexpr uint16_t device_console_output = 0x0002;
constexpr uint16_t device_is_character = 0x0080;

bool device_has(uint16_t handle, uint16_t bit) {
    const uint16_t info = platform::dos_device_info(handle);
    return (info & device_is_character) && (info & bit);
}

}  // namespace

bool handle_reads_console(uint16_t handle) {
    return device_has(handle, device_console_input);
}

bool handle_writes_console(uint16_t handle) {
    return device_has(handle, device_console_output);
}

bool handle_write(uint16_t handle, const char* data, uint16_t length, RunError& failure) {
    const platform::DosWrite result = platform::dos_write(handle, data, length);
    if (result.error == 0 && result.written == length) {
        return true;
    }
    // A short write without an error code is a full disk: a plain I/O failure.
    const bool character = platform::dos_device_info(handle) & device_is_character;
    failure = write_failure(result.error, character);
    return false;
}
