// Standard DOS handles, told apart by their device information word.
#include "console/dos_handles.h"

#include "console/run_errors.h"
#include "platform/dos_codes.h"
#include "platform/platform.h"

namespace {

bool device_has(uint16_t handle, uint16_t bit) {
    const uint16_t info = platform::dos_device_info(handle);
    return (info & device_info::is_device) && (info & bit);
}

}  // namespace

bool handle_reads_console(uint16_t handle) {
    return device_has(handle, device_info::console_input);
}

bool handle_writes_console(uint16_t handle) {
    return device_has(handle, device_info::console_output);
}

bool handle_write(uint16_t handle, const char* data, uint16_t length, RunError& failure) {
    const platform::DosWrite result = platform::dos_write(handle, data, length);
    if (result.error == 0 && result.written == length) {
        return true;
    }
    // A short write without an error code is a full disk: a plain I/O failure.
    const bool character = platform::dos_device_info(handle) & device_info::is_device;
    failure = write_failure(result.error, character);
    return false;
}

namespace {

uint16_t length_of(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

}  // namespace

void say(const char* text) {
    RunError ignored;
    const uint16_t length = length_of(text);
    if (!handle_write(standard_output, text, length, ignored)) {
        handle_write(standard_error, text, length, ignored);
    }
}
