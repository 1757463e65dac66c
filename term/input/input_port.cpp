// Reading the terminal without blocking, and waiting for it in the loop's one wait.
#include "term/input/input_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "term/device/clock.h"
#include "term/device/terminal_signals.h"

namespace term {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;

}  // namespace

int64_t TtyPort::now_ns() {
    return steady_now_ns();
}

bool TtyPort::wait_readable(int64_t deadline_ns) {
    if (signals_ != nullptr) {
        return signals_->wait(fd_, POLLIN, deadline_ns, true);
    }
    for (;;) {
        const int64_t left_ms = (deadline_ns - now_ns() + ns_per_ms - 1) / ns_per_ms;
        if (left_ms <= 0) {
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left_ms, INT_MAX)));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

size_t TtyPort::read_some(char* bytes, size_t length) {
    for (;;) {
        const ssize_t got = read(fd_, bytes, length);  // the descriptor is non-blocking
        if (got > 0) {
            return static_cast<size_t>(got);
        }
        if (got == 0 || errno != EINTR) {
            return 0;
        }
    }
}

size_t TtyPort::waiting() {
    int count = 0;
    return ioctl(fd_, FIONREAD, &count) == 0 && count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace term
