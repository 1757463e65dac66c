// Puts the terminal back from a signal handler when SIGTERM or SIGHUP ends the run.
#pragma once

#include <termios.h>

#include <string>

namespace term {

// Installs the handlers; fd is the terminal (or -1), settings the termios to put back.
void install_emergency_restore(int fd, const termios* settings);

// Replaces the bytes the handler writes. The handler always sees a complete string:
// the new one is built in the buffer it is not using and then swapped in.
void set_emergency_bytes(const std::string& bytes);

// How many status requests the terminal has still to answer. The handler reads those
// answers before it gives the settings back, so that the shell does not get them as
// typed input; keys typed among them go back to the input queue.
void set_emergency_answers(int outstanding);

// Takes the handlers away again once the normal restore has been done.
void remove_emergency_restore();

// True (once) when SIGWINCH has come since the last call.
bool take_resize();

}  // namespace term
