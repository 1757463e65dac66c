// Async-signal-safe restore: one write of prepared bytes, the answers still to come, tcsetattr, then death by the same signal.
#include "term/emergency_restore.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "term/write_fully.h"

namespace term {

namespace {

constexpr size_t most_bytes = 512;
// The terminal is non-blocking: a terminal that has stopped reading gets what fits, and
// the handler waits at most this long each time for room for the rest.
constexpr int restore_wait_ms = 100;
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Answers still to come are waited for this long at most, in all.
constexpr int64_t answers_wait_ns = 100'000'000;
constexpr int64_t ns_per_ms = 1'000'000;
constexpr char answer_start[] = "\033[";  // then 0 or 3, and n
constexpr size_t answer_length = 4;

struct Buffer {
    char bytes[most_bytes];
    size_t length;
};

Buffer buffers[2];
std::atomic<int> live{0};
int terminal_fd = -1;
termios terminal_settings;
bool have_settings = false;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t outstanding_answers = 0;

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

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

void give_back(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        ioctl(terminal_fd, TIOCSTI, bytes + i);
    }
}

void take_outstanding_answers() {
    int left = outstanding_answers;
    const int64_t deadline_ns = monotonic_ns() + answers_wait_ns;
    char held[answer_length];
    size_t held_length = 0;
    while (left > 0) {
        const int64_t wait_ms = (deadline_ns - monotonic_ns()) / ns_per_ms;
        pollfd p{terminal_fd, POLLIN, 0};
        char c = 0;
        if (wait_ms <= 0 || poll(&p, 1, static_cast<int>(wait_ms)) <= 0 || read(terminal_fd, &c, 1) != 1) {
            break;
        }
        held[held_length++] = c;
        if (!may_be_answer(held, held_length)) {
            give_back(held, held_length);
            held_length = 0;
        } else if (held_length == answer_length) {
            --left;
            held_length = 0;
        }
    }
    give_back(held, held_length);
}

void on_ending_signal(int signal_number) {
    if (terminal_fd >= 0) {
        const Buffer& buffer = buffers[live.load()];
        write_fully(terminal_fd, buffer.bytes, buffer.length, restore_wait_ms);
        take_outstanding_answers();
        if (have_settings) {
            tcsetattr(terminal_fd, TCSANOW, &terminal_settings);
        }
    }
    // End as the signal would have ended the process, so the shell sees why.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal_number, &plain, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void on_resize(int) {
    resized = 1;
}

void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int s : ending_signals) {
        sigaddset(&action.sa_mask, s);
    }
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_emergency_restore(int fd, const termios* settings) {
    terminal_fd = fd;
    if (settings != nullptr) {
        terminal_settings = *settings;
        have_settings = true;
    }
    for (const int s : ending_signals) {
        handle(s, on_ending_signal);
    }
    handle(SIGWINCH, on_resize);
}

void set_emergency_bytes(const std::string& bytes) {
    const int spare = 1 - live.load();
    Buffer& buffer = buffers[spare];
    buffer.length = std::min(bytes.size(), most_bytes);
    std::memcpy(buffer.bytes, bytes.data(), buffer.length);
    live.store(spare);
}

void set_emergency_answers(int outstanding) {
    outstanding_answers = outstanding;
}

void remove_emergency_restore() {
    for (const int s : ending_signals) {
        handle(s, SIG_DFL);
    }
}

bool take_resize() {
    if (resized == 0) {
        return false;
    }
    resized = 0;
    return true;
}

}  // namespace term
