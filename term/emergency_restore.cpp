// Async-signal-safe restore: one write of prepared bytes, tcsetattr, then death by the same signal.
#include "term/emergency_restore.h"

#include <signal.h>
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

void on_ending_signal(int signal_number) {
    if (terminal_fd >= 0) {
        const Buffer& buffer = buffers[live.load()];
        write_fully(terminal_fd, buffer.bytes, buffer.length, restore_wait_ms);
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
