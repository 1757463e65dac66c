// The run's signals as events of its loop: a handler records its signal and wakes the loop, which acts on it
// in one place; only a crash restores from the handler itself.
#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace term {

// What the run does, in its loop, when a signal takes the terminal from it.
class SignalActions {
public:
    virtual ~SignalActions() = default;
    // Reads the answers still due and puts the terminal back as the user had it: the
    // restore bytes, then (with_keys) the keys read and not handed on, then the settings.
    virtual void give_terminal_back(bool with_keys) = 0;
};

// One per process: the handlers reach the installed one. Signals that were ignored when
// the program started (as nohup and background jobs leave them) stay ignored.
class TerminalSignals {
public:
    TerminalSignals() = default;
    ~TerminalSignals() { remove(); }
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Takes a descriptor of its own on the terminal and the loop's wake-up pipe, before
    // anything about the terminal changes, so that the restore never lacks them; false
    // where they cannot be had.
    bool reserve(int fd);
    // Installs the handlers; user_settings is the termios to put back. lock_fd, where not
    // -1, is the one-run lock, let go while the run is stopped.
    void install(const termios& user_settings, int lock_fd);
    // Takes the handlers away again once the normal restore has been done.
    void remove();
    // The installed one, or null.
    static TerminalSignals* installed() { return installed_; }
    // Who gives the terminal back when a signal asks for it; without, only the restore
    // bytes and the user's settings go back.
    void set_actions(SignalActions* actions) { actions_ = actions; }

    // The settings the terminal has been given, put in force again after a stop. Called before each change.
    void note_settings(const termios& settings);
    // Replaces the bytes written before the settings go back. A crash's handler always sees
    // a complete string: the new one is built in the buffer it is not using and then swapped in.
    void set_restore_bytes(const std::string& bytes);
    // Writes the restore bytes, waiting a bounded time for room: the terminal may have stopped reading.
    void write_restore_bytes() const;
    // Writes more bytes of a restore the same way.
    void write_in_restore(const std::string& bytes) const;
    // Puts the user's settings back in force; false where the terminal refused them.
    bool put_user_settings_back() const;

    // The loop's one wait: until fd (where not -1) is ready for events, or the steady clock
    // reaches deadline_ns (no_deadline: never). Signals that come meanwhile are acted on
    // here, and the wait goes on. Answers true when fd is ready. ended_by_stop: a stop acted
    // on meanwhile ends the wait too, answered true, for the caller to look again at what the
    // stop's restore read.
    static constexpr int64_t no_deadline = -1;
    bool wait(int fd, short events, int64_t deadline_ns, bool ended_by_stop = false);
    // Acts on every signal recorded since the last time: the one place where the run does.
    void act();
    // Gives the terminal back now, keys and all, as an ending signal would, short of ending.
    void give_back_now() { give_back(true); }

    // True (once) when the size may have changed since the last call: a window change, or a
    // stop, during which the change went to the foreground only.
    bool take_resize();
    // True (once) when the run has taken the terminal back after it was the shell's: a stop
    // it acted on, or settings found changed on a continue. Time went on without the run.
    bool take_continued();

    // For the handlers: records the signal and wakes the loop.
    void record(int signal_number);
    // For a crash's handler: the prepared bytes, then the user's settings.
    void restore_for_crash() const;
    // For a stop's handler in the background: the lock let go, the stop, the terminal taken
    // again once continued in the foreground.
    void stop_in_background(int signal_number);
    // The terminal belongs to the foreground; a run in the background leaves it alone.
    bool in_foreground() const;

private:
    // Waits a bounded time for room: the terminal may have stopped reading.
    void write_bounded(const char* bytes, size_t length) const;
    // Sized to the longest bytes set so far: the entry's strings may make them any length.
    struct Bytes {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t length = 0;
    };
    void give_back(bool with_keys);
    void end_by(int signal_number);
    void stop_by(int signal_number);
    void continued();
    void take_back();
    bool settings_changed() const;
    void drain_wake_up() const;

    static TerminalSignals* installed_;
    SignalActions* actions_ = nullptr;
    int fd_ = -1;  // a copy of the terminal's descriptor, so that it outlives the Tty
    int wake_read_fd_ = -1;
    int wake_write_fd_ = -1;
    int lock_fd_ = -1;
    termios user_settings_{};
    Bytes byte_buffers_[2];
    std::atomic<int> live_bytes_{0};
    termios settings_buffers_[2] = {};
    std::atomic<int> live_settings_{-1};  // -1 until settings have been noted
    std::atomic<uint64_t> recorded_{0};   // bit n-1 for signal n: the run's sigs word
    bool acting_ = false;
    uint64_t stops_ = 0;  // stops acted on, with their restore
    std::atomic<bool> resized_{false};
    std::atomic<int> taken_back_{0};
    int taken_back_seen_ = 0;
};

}  // namespace term
