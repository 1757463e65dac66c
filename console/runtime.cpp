// The program's start and end, and the run-time error report that ends a failed run.
#include "console/runtime.h"

#include "console/console.h"
#include "console/dos_handles.h"
#include "console/run_errors.h"
#include "console/text.h"
#include "main/vortane.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t oldest_major = 2;
constexpr uint8_t oldest_minor = 10;
constexpr uint8_t ticks_before_key = 9;  // about half a second, so a key already typed is not taken

const char main_module[] = "VORTANE ";

const char* running_module = main_module;
bool saved_break_checking;
bool break_checking_saved;

// The version word holds the major number in its low byte; with the bytes swapped
// the versions compare as plain numbers.
bool dos_new_enough(uint16_t version) {
    const uint16_t major_first = static_cast<uint16_t>(version << 8 | version >> 8);
    return major_first >= (oldest_major << 8 | oldest_minor);
}

uint16_t length_of(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// Writes text to standard output, or to standard error when standard output fails,
// so that a report about a failing output is still seen.
void say(const char* text) {
    RunError ignored;
    const uint16_t length = length_of(text);
    if (!handle_write(standard_output, text, length, ignored)) {
        handle_write(standard_error, text, length, ignored);
    }
}

char* put(char* at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
    return at;
}

// Four upper-case hexadecimal digits, the highest first.
char* put_hex(char* at, uint16_t value) {
    for (uint8_t digit = 0; digit != 4; ++digit) {
        const uint8_t nibble = static_cast<uint8_t>(value >> 12);
        *at++ = static_cast<char>(nibble < 10 ? '0' + nibble : 'A' - 10 + nibble);
        value = static_cast<uint16_t>(value << 4);
    }
    return at;
}

void await_ticks(uint8_t count) {
    platform::enable_interrupts();
    for (uint8_t tick = 0; tick != count; ++tick) {
        const uint8_t sample = platform::bda_byte(bda::timer_ticks);
        while (platform::bda_byte(bda::timer_ticks) == sample) {
        }
    }
}

void await_any_key() {
    say("\r\nHit any key to return to system");
    await_ticks(ticks_before_key);
    while (platform::keyboard_has_key()) {
        platform::keyboard_read();
    }
    platform::keyboard_read();
    say("\r\n");
}

}  // namespace

void program_start() {
    if (!dos_new_enough(platform::dos_version())) {
        say("\r\nRequires DOS 2.10 or later\r\n");
        platform::dos_exit(exit_failure);
    }
    runtime_reset();
    saved_break_checking = platform::dos_get_break();
    break_checking_saved = true;
    platform::dos_set_break(false);
    VORTANE();
    program_end(exit_success);
}

void runtime_reset() {
    running_module = main_module;
    break_checking_saved = false;
    text_space_reset();
    console_reset();
}

void program_end(uint8_t status) {
    console_hand_back();
    if (break_checking_saved) {
        platform::dos_set_break(saved_break_checking);
    }
    platform::dos_exit(status);
}

const char* current_module() {
    return running_module;
}

const char* enter_module(const char* module) {
    const char* previous = running_module;
    running_module = module;
    return previous;
}

void run_error(RunError error, const void* return_address) {
    char report[80];
    char* at = put(report, "\r\n");
    at = put(at, run_error_message(error));
    at = put(at, " in module ");
    at = put(at, running_module);
    at = put(at, " at address ");
    at = put_hex(at, platform::code_segment());
    *at++ = ':';
    at = put_hex(at, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(return_address)));
    at = put(at, "\r\n");
    *at = '\0';
    say(report);
    if (handle_reads_console(standard_input) && handle_writes_console(standard_output)) {
        await_any_key();
    }
    console_follow_bios_cursor();
    program_end(exit_failure);
}
