// termios handling, the size ioctl, the cursor position report (CSI 6n) and status reports (CSI 5n) on /dev/tty.
#include "term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "term/emergency_restore.h"
#include "term/reply_parser.h"
#include "term/terminal_lock.h"
#include "term/write_fully.h"

namespace term {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Waits for input until the deadline; a signal on the way only shortens the wait.
bool input_before(int fd, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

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
    lock_fd_ = wait_for_terminal_lock();
    return adopt(fd);
}

bool Tty::adopt(int fd) {
    fd_ = fd;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    if (tcgetattr(fd_, &saved_) != 0) {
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

ReplyParser Tty::query(const std::string& request, int status_reports, int timeout_ms) {
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));  // signal keys are inert from here on
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    apply(quiet);
    ReplyParser parser;
    if (!write_all(request)) {
        return parser;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (parser.status_reports() < status_reports && input_before(fd_, deadline)) {
        char buffer[64];
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        parser.feed(buffer, static_cast<size_t>(got));
    }
    return parser;
}

void Tty::give_back(const std::string& keys) {
    for (const char key : keys) {
        ioctl(fd_, TIOCSTI, &key);
    }
}

void Tty::enter_run_mode(bool reads_answers) {
    termios run = saved_;
    run.c_lflag &= static_cast<tcflag_t>(~(ISIG | ECHO | ECHONL));
    run.c_iflag &= static_cast<tcflag_t>(~IXON);
    if (reads_answers) {
        run.c_lflag &= static_cast<tcflag_t>(~ICANON);
        run.c_cc[VMIN] = 0;
        run.c_cc[VTIME] = 0;
    }
    apply(run);
}

int Tty::take_status_reports() {
    const int before = answers_.status_reports();
    char buffer[256];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {  // the descriptor is non-blocking
        answers_.feed(buffer, static_cast<size_t>(got));
    }
    typed_ += answers_.take_other_bytes();
    return answers_.status_reports() - before;
}

int Tty::await_status_reports(int count, int timeout_ms) {
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int came = take_status_reports();
    while (came < count && input_before(fd_, deadline)) {
        came += take_status_reports();
    }
    return came;
}

void Tty::enter_key_mode() {
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | ECHO | ECHONL | ICANON | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcflush(fd_, TCIFLUSH);
    typed_.clear();
    apply(raw);
}

void Tty::apply(const termios& settings) {
    note_settings_in_force(settings);  // what a stop and continue puts back
    tcsetattr(fd_, TCSANOW, &settings);
    changed_ = true;
}

bool Tty::read_key(unsigned char& key) {
    take_status_reports();
    if (typed_.empty() && answers_.escape_pending()) {
        if (escape_waited_) {
            answers_.give_up_pending();
            typed_ += answers_.take_other_bytes();
        }
        escape_waited_ = !escape_waited_;
    } else {
        escape_waited_ = false;
    }
    if (typed_.empty()) {
        return false;
    }
    key = static_cast<unsigned char>(typed_.front());
    typed_.erase(0, 1);
    return true;
}

void Tty::restore() {
    if (fd_ >= 0 && changed_) {
        for (const char key : typed_) {
            ioctl(fd_, TIOCSTI, &key);
        }
        typed_.clear();
        note_settings_in_force(saved_);
        tcsetattr(fd_, TCSANOW, &saved_);
        changed_ = false;
    }
}

bool Tty::write_all(const std::string& bytes) {
    return write_fully(fd_, bytes.data(), bytes.size(), wait_forever_ms) == 0;
}

}  // namespace term
