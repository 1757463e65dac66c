// termios handling, the size ioctl and the cursor position report (CSI 6n) on /dev/tty.
#include "term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "term/reply_parser.h"

namespace term {

namespace {

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

Tty::~Tty() {
    restore();
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool Tty::open() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 && adopt(fd);
}

bool Tty::adopt(int fd) {
    fd_ = fd;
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

Answers Tty::query(const std::string& request, int reports, int timeout_ms) {
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &quiet);
    changed_ = true;
    Answers answers;
    if (!write_all(request)) {
        return answers;
    }
    ReplyParser parser;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (parser.cursor_reports() < reports) {
        const int64_t left = deadline - monotonic_ms();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        char buffer[64];
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        parser.feed(buffer, static_cast<size_t>(got));
    }
    // Keys typed before the reply go back to the input queue where the terminal allows it.
    for (const char key : parser.other_bytes()) {
        ioctl(fd_, TIOCSTI, &key);
    }
    answers.cursor_known = parser.cursor_seen();
    answers.cursor_row = parser.cursor_row();
    answers.cursor_column = parser.cursor_column();
    answers.sync_known = parser.sync_supported();
    answers.reports = parser.cursor_reports();
    answers.last_column = parser.last_cursor_column();
    return answers;
}

void Tty::enter_run_mode() {
    termios run = saved_;
    run.c_lflag &= static_cast<tcflag_t>(~(ISIG | ECHO | ECHONL));
    run.c_iflag &= static_cast<tcflag_t>(~IXON);
    tcsetattr(fd_, TCSANOW, &run);
    changed_ = true;
}

void Tty::enter_key_mode() {
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | ECHO | ECHONL | ICANON | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcflush(fd_, TCIFLUSH);
    tcsetattr(fd_, TCSANOW, &raw);
    changed_ = true;
}

bool Tty::read_key(unsigned char& key) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    return read(fd_, &key, 1) == 1;
}

void Tty::restore() {
    if (fd_ >= 0 && changed_) {
        tcsetattr(fd_, TCSANOW, &saved_);
        changed_ = false;
    }
}

bool Tty::write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace term
