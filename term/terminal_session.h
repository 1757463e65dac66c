// The controlling terminal for one run: the device, the one reader of its bytes and the loop's signals, given
// back whole however the run ends: normally, by a signal, or by an exception that escapes it.
#pragma once

#include "term/input/terminal_input.h"
#include "term/device/terminal_signals.h"
#include "term/device/tty.h"

namespace term {

class TerminalSession {
public:
    enum class Opened {
        absent,        // no controlling terminal: nothing is drawn
        ready,         // the terminal is the run's, and a signal gives it back
        unrestorable,  // no descriptor is left to restore it with: it is left as it is
    };

    explicit TerminalSession(PushByte push = push_with_tiocsti) : input_(push) {}
    // A run that has not ended (an exception escaping it) gives the terminal back whole.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Opens /dev/tty and installs the signals' handlers before anything about it changes.
    Opened open();
    // Takes an already open terminal instead (a pty in the tests).
    Opened adopt(int fd);

    Tty& tty() { return tty_; }
    TerminalInput& input() { return input_; }
    TerminalSignals& signals() { return signals_; }
    bool present() const { return present_; }

    // While the start-up request's answers are read, before the run has restore bytes of its
    // own: a signal's give-back, once it has read the answers still due, puts the cursor back
    // where they say it stood, until the run's own restore takes over.
    void put_cursor_back_after_start(const Caps& caps, TerminalSize size);
    void stop_putting_cursor_back() { start_caps_ = nullptr; }

    // The restore bytes, the answers still due read, the cursor back where the start-up
    // answers say, the keys (with_keys), then the user's settings.
    void give_terminal_back(bool with_keys);
    // The normal end, once the last frame has given the screen back: the keys, the settings.
    void end();

private:
    // What a signal does, in the loop: the session's own give-back.
    class Actions final : public SignalActions {
    public:
        explicit Actions(TerminalSession& session) : session_(session) {}
        void give_terminal_back(bool with_keys) override { session_.give_terminal_back(with_keys); }

    private:
        TerminalSession& session_;
    };
    Opened take(bool opened);
    void put_start_cursor_back();

    TerminalSignals signals_;  // outlives the tty, whose restore comes first
    Tty tty_;
    TerminalInput input_;
    const Caps* start_caps_ = nullptr;  // while the cursor goes back after the start-up answers
    TerminalSize start_size_;
    bool present_ = false;
    bool ended_ = false;
    Actions actions_{*this};
};

}  // namespace term
