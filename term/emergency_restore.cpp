// Async-signal-safe handlers: prepared bytes written, the answers still to come read, the user's termios
// put back, then death or a stop by the same signal.
#include "term/emergency_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "term/write_fully.h"

namespace term {

namespace {

// The terminal is non-blocking: a terminal that has stopped reading gets what fits, and
// the handler waits at most this long each time for room for the rest.
constexpr int restore_wait_ms = 100;
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int lowest_free_fd = 3;  // the copy of the terminal's descriptor stays clear of the standard ones
// Answers still to come are waited for this long at most, in all.
constexpr std::chrono::milliseconds answers_wait{100};
constexpr char answer_start[] = "\033[";  // then 0 or 3, and n
constexpr size_t answer_length = 4;

// Sized by the program to the longest string it has set (the entry's strings make it any length).
// Never freed while it may be live: it stays for handlers that come even as the process exits.
struct Bytes {
    char* bytes = nullptr;
    size_t capacity = 0;
    size_t length = 0;
};

// Written by the program, read by the handlers: each pair is filled on the side not in use, then swapped.
Bytes byte_buffers[2];
std::atomic<int> live_bytes{0};
termios settings_buffers[2];
std::atomic<int> live_settings{-1};  // -1 until settings have been noted

int terminal_fd = -1;  // a copy of the front end's descriptor, so that it outlives the Tty
termios user_settings;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t outstanding_answers = 0;
std::atomic<int> taken_back{0};

// Whether held, the bytes of a possible answer so far, can still become CSI 0n or CSI 3n.
bool may_be_answer(const char* held, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const bool fits = i < 2 ? held[i] == answer_start[i] : i == 2 ? (held[i] == '0' || held[i] == '3') : held[i] == 'n';
        if (!fits) {
            return false;
        }
    }
    return true;
}

void put_back_input(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        ioctl(terminal_fd, TIOCSTI, bytes + i);
    }
}

// The steady clock reads CLOCK_MONOTONIC, which is async-signal-safe.
void take_outstanding_answers() {
    int left = outstanding_answers;
    const auto deadline = std::chrono::steady_clock::now() + answers_wait;
    char held[answer_length];
    size_t held_length = 0;
    while (left > 0) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{terminal_fd, POLLIN, 0};
        char c = 0;
        if (wait.count() <= 0 || poll(&p, 1, static_cast<int>(wait.count())) <= 0 || read(terminal_fd, &c, 1) != 1) {
            break;
        }
        held[held_length++] = c;
        if (!may_be_answer(held, held_length)) {
            put_back_input(held, held_length);
            held_length = 0;
        } else if (held_length == answer_length) {
            --left;
            held_length = 0;
        }
    }
    put_back_input(held, held_length);
    outstanding_answers = left;
}

// The terminal belongs to the foreground; a run in the background leaves it alone.
bool in_foreground() {
    return terminal_fd >= 0 && tcgetpgrp(terminal_fd) == getpgrp();
}

void give_back() {
    if (!in_foreground()) {
        return;
    }
    const Bytes& bytes = byte_buffers[live_bytes.load()];
    write_fully(terminal_fd, bytes.bytes, bytes.length, restore_wait_ms);
    take_outstanding_answers();
    tcsetattr(terminal_fd, TCSANOW, &user_settings);
}

void take_back() {
    const int live = live_settings.load();
    if (live < 0 || !in_foreground()) {
        return;
    }
    tcsetattr(terminal_fd, TCSANOW, &settings_buffers[live]);
    taken_back.fetch_add(1);
}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int s : ending_signals) {
        sigaddset(&action.sa_mask, s);
    }
    for (const int s : stopping_signals) {
        sigaddset(&action.sa_mask, s);
    }
    sigaddset(&action.sa_mask, SIGCONT);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// Lets the signal do what it does by default, with this handler out of the way.
void act_as_default(int signal_number) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal_number, &plain, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

// Ends as the signal would have ended the process, so the shell sees why.
void on_ending_signal(int signal_number) {
    give_back();
    act_as_default(signal_number);
    _exit(128 + signal_number);
}

// Stops as the signal would have; runs on once continued (or at once, where the
// process group is orphaned and the stop is refused), taking the terminal again.
void on_stopping_signal(int signal_number) {
    const int caller_errno = errno;
    give_back();
    act_as_default(signal_number);
    set_handler(signal_number, on_stopping_signal);
    take_back();
    errno = caller_errno;
}

// A stop this program did not see coming (SIGSTOP) leaves the terminal to the shell too.
void on_continue(int) {
    const int caller_errno = errno;
    take_back();
    errno = caller_errno;
}

void on_resize(int) {
    resized = 1;
}

// Handles the signal unless the program was started with it ignored.
void handle_unless_ignored(int signal_number, void (*handler)(int)) {
    struct sigaction was {};
    sigaction(signal_number, nullptr, &was);
    if (was.sa_handler != SIG_IGN) {
        set_handler(signal_number, handler);
    }
}

}  // namespace

void install_emergency_restore(int fd, const termios& settings) {
    terminal_fd = fcntl(fd, F_DUPFD_CLOEXEC, lowest_free_fd);
    user_settings = settings;
    for (const int s : ending_signals) {
        handle_unless_ignored(s, on_ending_signal);
    }
    for (const int s : stopping_signals) {
        handle_unless_ignored(s, on_stopping_signal);
    }
    set_handler(SIGCONT, on_continue);
    set_handler(SIGWINCH, on_resize);
}

void note_settings_in_force(const termios& settings) {
    const int spare = live_settings.load() == 0 ? 1 : 0;
    settings_buffers[spare] = settings;
    live_settings.store(spare);
}

void set_emergency_bytes(const std::string& bytes) {
    const int spare = 1 - live_bytes.load();
    Bytes& buffer = byte_buffers[spare];
    if (buffer.capacity < bytes.size()) {
        delete[] buffer.bytes;  // the spare buffer: no handler reads it
        buffer.bytes = new char[bytes.size()];
        buffer.capacity = bytes.size();
    }
    buffer.length = bytes.size();
    if (buffer.length > 0) {
        std::memcpy(buffer.bytes, bytes.data(), buffer.length);
    }
    live_bytes.store(spare);
}

void set_emergency_answers(int outstanding) {
    outstanding_answers = outstanding;
}

int emergency_answers() {
    return outstanding_answers;
}

void give_terminal_back_now() {
    give_back();
}

void remove_emergency_restore() {
    for (const int s : ending_signals) {
        handle_unless_ignored(s, SIG_DFL);
    }
    for (const int s : stopping_signals) {
        handle_unless_ignored(s, SIG_DFL);
    }
    signal(SIGCONT, SIG_DFL);
    live_settings.store(-1);
    if (terminal_fd >= 0) {
        close(terminal_fd);
        terminal_fd = -1;
    }
}

bool take_resize() {
    if (resized == 0) {
        return false;
    }
    resized = 0;
    return true;
}

int continuations() {
    return taken_back.load();
}

}  // namespace term
