// Handlers that only record their signal and wake the loop, the loop's wait and its one place of acting on
// them, and the crash handler's minimal restore: prepared bytes, then the user's termios.
#include "term/device/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "term/device/clock.h"
#include "term/device/terminal_calls.h"
#include "term/device/write_fully.h"

namespace term {

TerminalSignals* TerminalSignals::installed_ = nullptr;

namespace {

// The terminal is non-blocking: a terminal that has stopped reading gets what fits, and
// the restore waits at most this long each time for room for the rest.
constexpr int restore_wait_ms = 100;
constexpr int64_t ns_per_ms = 1'000'000;
constexpr int lowest_free_fd = 3;  // the descriptors kept stay clear of the standard ones

// Signals whose default action ends the process, besides the crashes and the real-time ones.
constexpr int ending_signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGSYS,  SIGSTKFLT, SIGTRAP, SIGIO};
// Raised by a fault in the program itself (ABRT by a failed assertion): the run's state
// cannot be trusted, so the handler restores what was prepared and the signal ends the process.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

uint64_t bit_of(int signal_number) {
    return uint64_t{1} << (signal_number - 1);
}

void on_recorded_signal(int signal_number) {
    if (TerminalSignals* signals = TerminalSignals::installed()) {
        signals->record(signal_number);
    }
}

// A run in the background that touches the terminal is stopped by the kernel's SIGTTOU or
// SIGTTIN before the call can return: the stop is taken here, at once, for the loop cannot
// run until it has been. The terminal is not the run's then, so there is nothing to give back.
void on_stopping_signal(int signal_number) {
    TerminalSignals* signals = TerminalSignals::installed();
    if (signals != nullptr && signals->in_foreground()) {
        signals->record(signal_number);
    } else if (signals != nullptr) {
        signals->stop_in_background(signal_number);
    }
}

void act_as_default(int signal_number);

void set_crash_handler(int signal_number);

// A fault's signal comes from the kernel, and an abort's from the process itself; the same
// signal sent by another process (kill -SEGV) is no fault, and ends the run as any other.
bool sent_by_another(const siginfo_t* info) {
    return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}

void on_crash_signal(int signal_number, siginfo_t* info, void*) {
    TerminalSignals* signals = TerminalSignals::installed();
    if (signals != nullptr && sent_by_another(info)) {
        set_crash_handler(signal_number);  // SA_RESETHAND took it away
        signals->record(signal_number);
        return;
    }
    if (signals != nullptr) {
        signals->restore_for_crash();
    }
    act_as_default(signal_number);
}

// Every handled signal waits while a handler runs.
sigset_t all_handled() {
    sigset_t mask;
    sigemptyset(&mask);
    for (const int s : ending_signals) sigaddset(&mask, s);
    for (const int s : crash_signals) sigaddset(&mask, s);
    for (const int s : stopping_signals) sigaddset(&mask, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&mask, s);
    sigaddset(&mask, SIGCONT);
    sigaddset(&mask, SIGWINCH);
    return mask;
}

void set_handler(int signal_number, void (*handler)(int), int flags = SA_RESTART) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = all_handled();
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Handled once (SA_RESETHAND), so that a fault in the handler itself ends the process.
void set_crash_handler(int signal_number) {
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_mask = all_handled();
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

bool ignored(int signal_number) {
    struct sigaction was {};
    sigaction(signal_number, nullptr, &was);
    return was.sa_handler == SIG_IGN;
}

// Lets the signal do what it does by default, with the handler out of the way.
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

void put_default_back(int signal_number) {
    if (!ignored(signal_number)) {
        signal(signal_number, SIG_DFL);
    }
}

int poll_timeout_ms(int64_t deadline_ns) {
    if (deadline_ns == TerminalSignals::no_deadline) {
        return -1;
    }
    const int64_t left_ms = (deadline_ns - steady_now_ns() + ns_per_ms - 1) / ns_per_ms;
    return static_cast<int>(std::clamp<int64_t>(left_ms, 0, INT_MAX));
}

}  // namespace

bool TerminalSignals::reserve(int fd) {
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, lowest_free_fd);
    int ends[2] = {-1, -1};
    if (fd_ < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    wake_read_fd_ = ends[0];
    wake_write_fd_ = ends[1];
    return true;
}

void TerminalSignals::install(const termios& user_settings, int lock_fd) {
    installed_ = this;
    user_settings_ = user_settings;
    lock_fd_ = lock_fd;
    for (const int s : ending_signals) {
        if (!ignored(s)) set_handler(s, on_recorded_signal);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        if (!ignored(s)) set_handler(s, on_recorded_signal);
    }
    for (const int s : crash_signals) {
        set_crash_handler(s);
    }
    for (const int s : stopping_signals) {
        if (!ignored(s)) set_handler(s, on_stopping_signal);
    }
    set_handler(SIGCONT, on_recorded_signal);
    set_handler(SIGWINCH, on_recorded_signal);
}

void TerminalSignals::remove() {
    if (installed_ == this) {
        for (const int s : ending_signals) put_default_back(s);
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) put_default_back(s);
        for (const int s : crash_signals) put_default_back(s);
        for (const int s : stopping_signals) put_default_back(s);
        signal(SIGCONT, SIG_DFL);
        signal(SIGWINCH, SIG_DFL);
        installed_ = nullptr;
    }
    live_settings_.store(-1);
    for (int* fd : {&fd_, &wake_read_fd_, &wake_write_fd_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void TerminalSignals::note_settings(const termios& settings) {
    const int spare = live_settings_.load() == 0 ? 1 : 0;
    settings_buffers_[spare] = settings;
    live_settings_.store(spare);
}

void TerminalSignals::set_restore_bytes(const std::string& bytes) {
    const int spare = 1 - live_bytes_.load();
    Bytes& buffer = byte_buffers_[spare];
    if (buffer.capacity < bytes.size()) {
        buffer.bytes = std::make_unique<char[]>(bytes.size());  // the spare buffer: no handler reads it
        buffer.capacity = bytes.size();
    }
    buffer.length = bytes.size();
    if (buffer.length > 0) {
        std::memcpy(buffer.bytes.get(), bytes.data(), buffer.length);
    }
    live_bytes_.store(spare);
}

void TerminalSignals::write_restore_bytes() const {
    const Bytes& bytes = byte_buffers_[live_bytes_.load()];
    write_bounded(bytes.bytes.get(), bytes.length);
}

void TerminalSignals::write_in_restore(const std::string& bytes) const {
    write_bounded(bytes.data(), bytes.size());
}

void TerminalSignals::write_bounded(const char* bytes, size_t length) const {
    if (fd_ >= 0 && length > 0) {
        write_fully(fd_, bytes, length, restore_wait_ms);
    }
}

bool TerminalSignals::put_user_settings_back() const {
    return fd_ >= 0 && terminal_calls().set_settings(fd_, user_settings_) == 0;
}

void TerminalSignals::restore_for_crash() const {
    if (in_foreground()) {
        write_restore_bytes();
        put_user_settings_back();
    }
}

void TerminalSignals::record(int signal_number) {
    const int caller_errno = errno;
    recorded_.fetch_or(bit_of(signal_number));
    const char wake = 0;
    if (wake_write_fd_ >= 0 && write(wake_write_fd_, &wake, 1) < 0) {
        // full: the loop has a wake-up waiting already
    }
    errno = caller_errno;
}

void TerminalSignals::drain_wake_up() const {
    char buffer[64];
    while (wake_read_fd_ >= 0 && read(wake_read_fd_, buffer, sizeof buffer) > 0) {
    }
}

bool TerminalSignals::wait(int fd, short events, int64_t deadline_ns, bool ended_by_stop) {
    const uint64_t stops_before = stops_;
    for (;;) {
        if (!acting_ && recorded_.load() != 0) {
            act();
        }
        if (ended_by_stop && stops_ != stops_before) {
            return true;
        }
        if (deadline_ns != no_deadline && steady_now_ns() >= deadline_ns) {
            return false;  // first, for a terminal gone is ready at every poll
        }
        const int timeout_ms = poll_timeout_ms(deadline_ns);
        pollfd p[2] = {{fd, events, 0}, {acting_ ? -1 : wake_read_fd_, POLLIN, 0}};
        const int ready = poll(p, 2, timeout_ms);
        if (ready > 0 && fd >= 0 && p[0].revents != 0) {
            return true;
        }
        if ((ready < 0 && errno != EINTR) || (deadline_ns != no_deadline && steady_now_ns() >= deadline_ns)) {
            return false;
        }
    }
}

// Ending signals first, then stops, then a continue; a resize is noted for the screen.
void TerminalSignals::act() {
    if (acting_) {
        return;
    }
    acting_ = true;
    drain_wake_up();
    const uint64_t got = recorded_.exchange(0);
    const auto has = [got](int s) { return (got & bit_of(s)) != 0; };
    if (has(SIGWINCH)) {
        resized_.store(true);
    }
    for (const int s : ending_signals) {
        if (has(s)) end_by(s);
    }
    for (const int s : crash_signals) {
        if (has(s)) end_by(s);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        if (has(s)) end_by(s);
    }
    for (const int s : stopping_signals) {
        if (has(s)) stop_by(s);
    }
    if (has(SIGCONT)) {
        continued();
    }
    acting_ = false;
}

bool TerminalSignals::take_resize() {
    return resized_.exchange(false);
}

bool TerminalSignals::take_continued() {
    const int now = taken_back_.load();
    const bool continued = now != taken_back_seen_;
    taken_back_seen_ = now;
    return continued;
}

void TerminalSignals::give_back(bool with_keys) {
    if (!in_foreground()) {
        return;
    }
    if (actions_ != nullptr) {
        actions_->give_terminal_back(with_keys);
    } else {
        write_restore_bytes();
        put_user_settings_back();
    }
}

// Ends as the signal would have ended the process, so the shell sees why.
void TerminalSignals::end_by(int signal_number) {
    give_back(true);
    act_as_default(signal_number);
    _exit(128 + signal_number);
}

// Stops as the signal would have; runs on once continued (or at once, where the process
// group is orphaned and the stop is refused), taking the terminal again. While stopped it
// holds no lock, so that another run on the terminal need not wait for it.
void TerminalSignals::stop_by(int signal_number) {
    give_back(false);
    ++stops_;
    if (lock_fd_ >= 0) {
        flock(lock_fd_, LOCK_UN);
    }
    act_as_default(signal_number);
    set_handler(signal_number, on_stopping_signal);
    take_back();
}

void TerminalSignals::stop_in_background(int signal_number) {
    const int caller_errno = errno;
    if (lock_fd_ >= 0) {
        flock(lock_fd_, LOCK_UN);
    }
    act_as_default(signal_number);
    set_handler(signal_number, on_stopping_signal);
    take_back();
    errno = caller_errno;
}

// A continue takes the terminal again only where it was really the shell's meanwhile: a
// stop unseen (SIGSTOP) after which the shell put its own settings in force. A bare
// continue (kill -CONT) leaves the screen alone.
void TerminalSignals::continued() {
    if (settings_changed()) {
        take_back();
    }
}

// The terminal belongs to the foreground; a run in the background leaves it alone.
bool TerminalSignals::in_foreground() const {
    return fd_ >= 0 && tcgetpgrp(fd_) == getpgrp();
}

bool TerminalSignals::settings_changed() const {
    const int live = live_settings_.load();
    termios now{};
    if (live < 0 || fd_ < 0 || tcgetattr(fd_, &now) != 0) {
        return false;
    }
    const termios& ours = settings_buffers_[live];
    return now.c_iflag != ours.c_iflag || now.c_oflag != ours.c_oflag || now.c_lflag != ours.c_lflag ||
           now.c_cc[VMIN] != ours.c_cc[VMIN] || now.c_cc[VTIME] != ours.c_cc[VTIME];
}

void TerminalSignals::take_back() {
    const int live = live_settings_.load();
    if (live < 0 || !in_foreground()) {
        return;
    }
    terminal_calls().set_settings(fd_, settings_buffers_[live]);
    resized_.store(true);  // a window change while stopped went to the foreground alone
    taken_back_.fetch_add(1);
}

}  // namespace term
