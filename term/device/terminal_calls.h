// The system calls that change the terminal's settings and its descriptor's flags, in one table that a test can fill with failing ones.
#pragma once

#include <termios.h>

namespace term {

struct TerminalCalls {
    // tcsetattr(fd, TCSANOW, &settings): 0, or -1 with errno set.
    int (*set_settings)(int fd, const termios& settings);
    // fcntl(fd, F_SETFL, flags): 0, or -1 with errno set.
    int (*set_flags)(int fd, int flags);
};

// The real calls.
extern const TerminalCalls system_terminal_calls;

// The table every change of the terminal goes through: the real calls, unless a test put others in.
TerminalCalls& terminal_calls();

}  // namespace term
