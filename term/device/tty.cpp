// termios handling, the size ioctl and the lock on /dev/tty.
#include "term/device/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "term/device/clock.h"
#include "term/device/messages.h"
#include "term/device/terminal_calls.h"
#include "term/device/terminal_lock.h"
#include "term/device/terminal_signals.h"
#include "term/device/write_fully.h"

namespace term {

Tty::~Tty() {
    restore();
    if (fd_ >= 0) {
        close(fd_);
    }
    if (lock_fd_ >= 0) {
        close(lock_fd_);  // the next run on this terminal may start
    }
}

bool Tty::open() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    SteadyClock clock(nullptr);  // no signal is handled yet: nothing about the terminal has changed
    lock_fd_ = wait_for_terminal_lock(fd, clock);
    return adopt(fd);
}

namespace {

constexpr int64_t ns_per_ms = 1'000'000;

bool make_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && terminal_calls().set_flags(fd, flags | O_NONBLOCK) == 0;
}

// Waiting for room is the loop's wait, where a signal that comes meanwhile is acted on.
bool room_in_the_loop(int fd, int wait_ms) {
    TerminalSignals* signals = TerminalSignals::installed();
    if (signals == nullptr) {
        return poll_for_room(fd, wait_ms);
    }
    const int64_t deadline_ns =
        wait_ms < 0 ? TerminalSignals::no_deadline : steady_now_ns() + wait_ms * ns_per_ms;
    return signals->wait(fd, POLLOUT, deadline_ns);
}

}  // namespace

bool Tty::adopt(int fd) {
    fd_ = fd;
    const bool non_blocking = make_non_blocking(fd_);
    const int reason = errno;
    if (!non_blocking && isatty(fd_)) {
        tell_user(std::string("the terminal cannot be read without waiting (") + std::strerror(reason) +
                  "); the run goes on without it");
    }
    if (!non_blocking || tcgetattr(fd_, &saved_) != 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

TerminalSize Tty::size() const {
    winsize ws{};
    if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &ws) != 0) {
        return {};
    }
    return {ws.ws_row, ws.ws_col};
}

bool Tty::enter_query_mode() {
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG));  // signal keys are inert from here on
    quiet.c_iflag &= static_cast<tcflag_t>(~IXON);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    return apply(quiet);
}

bool Tty::enter_run_mode() {
    termios run = saved_;
    run.c_lflag &= static_cast<tcflag_t>(~(ISIG | ECHO | ECHONL | ICANON));
    run.c_iflag &= static_cast<tcflag_t>(~IXON);
    run.c_cc[VMIN] = 0;
    run.c_cc[VTIME] = 0;
    return apply(run);
}

bool Tty::enter_key_mode() {
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | ECHO | ECHONL | ICANON | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcflush(fd_, TCIFLUSH);
    return apply(raw);
}

bool Tty::apply(const termios& settings) {
    if (signals_ != nullptr) {
        signals_->note_settings(settings);  // what a stop and continue puts back
    }
    changed_ = true;
    if (terminal_calls().set_settings(fd_, settings) == 0) {
        return true;
    }
    // Refused: a continue compares with the settings in force, and puts those back, not these.
    termios in_force{};
    if (signals_ != nullptr && tcgetattr(fd_, &in_force) == 0) {
        signals_->note_settings(in_force);
    }
    return false;
}

bool Tty::restore() {
    if (fd_ < 0 || !changed_) {
        return true;
    }
    if (signals_ != nullptr) {
        signals_->note_settings(saved_);
    }
    changed_ = false;
    return terminal_calls().set_settings(fd_, saved_) == 0;
}

bool Tty::write_all(const std::string& bytes) {
    return write_fully(fd_, bytes.data(), bytes.size(), wait_forever_ms, room_in_the_loop) == 0;
}

}  // namespace term
