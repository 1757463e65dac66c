// The run-time errors: their messages, the DOS write failures that map onto them, and the report.
#include "console/run_errors.h"

#include "console/console.h"
#include "console/dos_handles.h"
#include "console/runtime.h"
#include "platform/dos_codes.h"
#include "platform/platform.h"
#include "platform/tick_wait.h"

namespace {

// The messages one after another in the order of RunError, each ended by a zero byte.
constexpr char messages[] =
    "Illegal function call\0"
    "Out of string space\0"
    "Device timeout\0"
    "Device fault\0"
    "Out of paper\0"
    "Device I/O error\0"
    "Device unavailable\0"
    "Permission denied\0"
    "Disk not ready\0"
    "Disk-media error";

}  // namespace

const char* run_error_message(RunError error) {
    const char* message = messages;
    for (uint8_t skipped = 0; skipped != static_cast<uint8_t>(error); ++skipped) {
        while (*message++ != '\0') {
        }
    }
    return message;
}

namespace {

// The run-time error for each DOS error code from write_protected to
// sharing_violation; the codes between that name no failure of their own are
// plain I/O errors.
constexpr uint16_t first_coded = dos_error::write_protected;
const RunError by_code[] = {
    RunError::permission_denied,   // 19 write protected
    RunError::device_unavailable,  // 20 unknown unit
    RunError::disk_not_ready,      // 21 not ready (a device: timeout)
    RunError::device_io_error,     // 22
    RunError::device_io_error,     // 23
    RunError::device_io_error,     // 24
    RunError::device_io_error,     // 25
    RunError::disk_media_error,    // 26 unknown media
    RunError::device_io_error,     // 27
    RunError::out_of_paper,        // 28 out of paper
    RunError::device_fault,        // 29 write fault
    RunError::device_io_error,     // 30
    RunError::device_io_error,     // 31
    RunError::permission_denied,   // 32 sharing violation
};
static_assert(sizeof by_code == dos_error::sharing_violation - first_coded + 1);

}  // namespace

RunError write_failure(uint16_t dos_error, bool character_device) {
    if (dos_error == dos_error::not_ready && character_device) {
        return RunError::device_timeout;
    }
    const uint16_t index = static_cast<uint16_t>(dos_error - first_coded);
    return index < sizeof by_code ? by_code[index] : RunError::device_io_error;
}

namespace {

constexpr uint8_t ticks_before_key = 9;  // about half a second, so a key already typed is not taken
constexpr uint8_t module_name_columns = 8;
constexpr uint8_t hex_digits = 4;

// The report's fixed pieces, and the most it can hold with its longest message.
// Pointers to literals keep the literals shared with equal ones elsewhere.
constexpr const char* line_end = "\r\n";
constexpr const char* in_module = " in module ";
constexpr const char* at_address = " at address ";
constexpr uint16_t address_chars = 2 * hex_digits + 1;  // segment:offset

constexpr uint16_t length_of(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

constexpr uint16_t longest_message() {
    uint16_t longest = 0;
    for (const char* message = messages; message < messages + sizeof messages; message += length_of(message) + 1) {
        longest = length_of(message) > longest ? length_of(message) : longest;
    }
    return longest;
}

constexpr uint16_t report_bytes = length_of(line_end) + longest_message() + length_of(in_module) +
                                  module_name_columns + length_of(at_address) + address_chars +
                                  length_of(line_end) + 1;

const char* running_module;

char* put(char* at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
    return at;
}

// A module name in exactly its eight columns: padded with blanks, never longer.
char* put_module_name(char* at, const char* name) {
    for (uint8_t column = 0; column != module_name_columns; ++column) {
        *at++ = *name != '\0' ? *name++ : ' ';
    }
    return at;
}

// Four upper-case hexadecimal digits, the highest first.
char* put_hex(char* at, uint16_t value) {
    for (uint8_t digit = 0; digit != hex_digits; ++digit) {
        const uint8_t nibble = static_cast<uint8_t>(value >> 12);
        *at++ = static_cast<char>(nibble < 10 ? '0' + nibble : 'A' - 10 + nibble);
        value = static_cast<uint16_t>(value << 4);
    }
    return at;
}

void await_ticks(uint8_t count) {
    platform::enable_interrupts();
    for (uint8_t tick = 0; tick != count; ++tick) {
        platform::await_tick_change();
    }
}

void await_any_key() {
    say("\r\nHit any key to return to system");
    await_ticks(ticks_before_key);
    while (platform::keyboard_has_key()) {
        platform::keyboard_read();
    }
    platform::keyboard_read();
    say(line_end);
}

}  // namespace

const char* enter_module(const char* module) {
    const char* previous = running_module;
    running_module = module;
    return previous;
}

void run_error(RunError error, const void* return_address) {
    char report[report_bytes];
    char* at = put(report, line_end);
    at = put(at, run_error_message(error));
    at = put(at, in_module);
    at = put_module_name(at, running_module);
    at = put(at, at_address);
    at = put_hex(at, platform::code_segment());
    *at++ = ':';
    at = put_hex(at, platform::code_offset(return_address));
    at = put(at, line_end);
    *at = '\0';
    say(report);
    if (handle_reads_console(standard_input) && handle_writes_console(standard_output)) {
        await_any_key();
    }
    console_follow_bios_cursor();
    program_end(exit_failure);
}
