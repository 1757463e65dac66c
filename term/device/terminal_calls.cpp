// The real tcsetattr and fcntl(F_SETFL) behind the table the terminal's changes go through.
#include "term/device/terminal_calls.h"

#include <fcntl.h>

namespace term {

namespace {

int set_settings_now(int fd, const termios& settings) {
    return tcsetattr(fd, TCSANOW, &settings);
}

int set_file_flags(int fd, int flags) {
    return fcntl(fd, F_SETFL, flags) == -1 ? -1 : 0;
}

}  // namespace

constexpr TerminalCalls system_terminal_calls{set_settings_now, set_file_flags};

namespace {

// Constant-initialized, so that a crash's handler finds it filled at any moment.
constinit TerminalCalls in_use = system_terminal_calls;

}  // namespace

TerminalCalls& terminal_calls() {
    return in_use;
}

}  // namespace term
