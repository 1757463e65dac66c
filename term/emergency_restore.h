// Gives the terminal back from signal handlers: before a signal ends the run (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGABRT) and before job control stops it (SIGTSTP, SIGTTIN, SIGTTOU), and takes it again on SIGCONT.
#pragma once

#include <termios.h>

#include <string>

namespace term {

// Installs the handlers. fd is the terminal, user_settings the termios to put back. Signals
// that were ignored when the program started (as nohup and background jobs leave them) stay ignored.
void install_emergency_restore(int fd, const termios& user_settings);

// The settings the terminal has been given, taken again after a stop. Called before each change.
void note_settings_in_force(const termios& settings);

// Replaces the bytes the handler writes. The handler always sees a complete string:
// the new one is built in the buffer it is not using and then swapped in.
void set_emergency_bytes(const std::string& bytes);

// How many status requests the terminal has still to answer. The handler reads those
// answers before it gives the settings back, so that the shell does not get them as
// typed input; keys typed among them go back to the input queue.
void set_emergency_answers(int outstanding);
// How many are still to come after the handler has read what came (after a stop, say).
int emergency_answers();

// Does now what an ending signal would do, short of ending: the bytes, then the user's settings.
void give_terminal_back_now();

// Takes the handlers away again once the normal restore has been done.
void remove_emergency_restore();

// True (once) when SIGWINCH has come since the last call.
bool take_resize();

// How often the run has taken the terminal back after a stop; the screen then holds what
// others drew in the meantime, and time went on without the run.
int continuations();

}  // namespace term
