// The controlling terminal as a device: its size, its line discipline settings, the one-run lock, and writing to it.
#pragma once

#include <termios.h>

#include <string>

#include "term/device/geometry.h"

namespace term {

class TerminalSignals;

class Tty {
public:
    ~Tty();
    // Opens /dev/tty, non-blocking, waits until no other run holds the terminal, and keeps
    // its settings as the user had them; false without a controlling terminal.
    bool open();
    // Takes an already open terminal instead (a pty in the tests), making it non-blocking;
    // false if fd is no terminal, or cannot be made non-blocking, which every read rests on.
    bool adopt(int fd);
    int fd() const { return fd_; }
    int lock_fd() const { return lock_fd_; }
    const termios& saved() const { return saved_; }
    // Each change of the settings is noted there first, so that a stop and continue puts it back.
    void report_settings_to(TerminalSignals* signals) { signals_ = signals; }

    TerminalSize size() const;
    // Each change below is noted for the signals first; one the terminal refused leaves them
    // the settings it has instead, so that a continue neither takes it for the shell's change
    // nor puts the refused settings in force.
    // For the start-up request: no echo, signal keys, canonical input or XON/XOFF, so that a
    // late answer is not shown either and can be read as soon as it has come, and a Ctrl-S
    // typed meanwhile is a key like any other. False where the terminal refused the settings.
    bool enter_query_mode();
    // During the run: signal keys, echo, output flow control and canonical input off, so
    // that an answer can be read as soon as it has come, and the input queue's count is
    // exact for the keys given back. Typed keys stay queued.
    bool enter_run_mode();
    // Waiting for a key: raw, without echo, with what was typed before thrown away.
    bool enter_key_mode();
    // Puts the user's settings back exactly; false where the terminal refused them.
    bool restore();

    // Writes everything, waiting for room as long as it takes, in the loop's wait where a
    // signal is acted on; false if the terminal went away.
    bool write_all(const std::string& bytes);

private:
    bool apply(const termios& settings);

    int fd_ = -1;
    int lock_fd_ = -1;
    termios saved_{};
    bool changed_ = false;
    TerminalSignals* signals_ = nullptr;
};

}  // namespace term
