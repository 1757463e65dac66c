// A signal at every point of the start-up wait, delivered by a seam in the reader's port: the loop acts on it
// with the one reader, reads the answers still due, and the shell gets every typed key once, in order, and no answer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "term/device/clock.h"
#include "term/input/input_port.h"
#include "term/terminal_session.h"

namespace term_terminal_session_test {

constexpr int event_bound_ms = 10'000;  // only reached when the awaited bytes never come
constexpr int start_wait_ms = 250;

// The terminal's port, with SIGTERM raised once `at` bytes have been read: the read that
// would take the next byte comes back empty, so that the loop's next wait finds the signal.
class SignalAfter final : public term::InputPort {
public:
    SignalAfter(int fd, term::TerminalSignals& signals, size_t at)
        : inner_(fd, &signals, term::push_with_tiocsti), at_(at) {}
    int64_t now_ns() override { return inner_.now_ns(); }
    bool wait_readable(int64_t deadline_ns) override { return inner_.wait_readable(deadline_ns); }
    size_t read_some(char* bytes, size_t length) override {
        if (!raised_ && read_ == at_) {
            raise_now();
            return 0;
        }
        const size_t got = inner_.read_some(bytes, raised_ ? length : std::min(length, at_ - read_));
        read_ += got;
        return got;
    }
    size_t waiting() override { return inner_.waiting(); }
    bool push(char byte) override { return inner_.push(byte); }
    void raise_now() {
        if (!raised_) {
            raised_ = true;
            raise(SIGTERM);
        }
    }

private:
    term::TtyPort inner_;
    size_t at_;
    size_t read_ = 0;
    bool raised_ = false;
};

std::string queued_on(int fd) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// The answers to a request with the mode asked (status, mode, extended and plain cursor,
// status), with Shift-F3 and a letter typed ahead of them and a key among them: a cursor
// key, or Alt-[ and a digit, which an answer's escape right after it cuts short.
const std::string typed_ahead = "\x1b[1;2Ra";
const std::string first_answers = "\x1b[0n\x1b[?2026;2$y\x1b[?6;1R";
const std::string last_answers = "\x1b[6;1R\x1b[0n";

class SignalInTheStartUpWait : public testing::TestWithParam<const char*> {};

TEST_P(SignalInTheStartUpWait, AtEveryByteGivesEveryKeyBackInOrderAndNoAnswer) {
    const std::string typed_among = GetParam();
    const std::string from_terminal = typed_ahead + first_answers + typed_among + last_answers;
    for (size_t at = 0; at <= from_terminal.size(); ++at) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(write(master, from_terminal.data(), from_terminal.size()),
                  static_cast<ssize_t>(from_terminal.size()));
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            static term::TerminalSession session;
            session.adopt(slave);
            session.tty().enter_query_mode();
            SignalAfter port(slave, session.signals(), at);
            session.input().attach(port);
            term::QueryPlan plan;
            plan.ask_sync = true;
            session.input().read_start_answers(plan, start_wait_ms);
            port.raise_now();  // the answers were all read first
            session.signals().wait(-1, 0, term::steady_now_ns() + event_bound_ms * 1'000'000LL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal after " << at << " bytes";
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        termios settings{};
        tcgetattr(slave, &settings);
        settings.c_lflag &= static_cast<tcflag_t>(~ICANON);  // to read what is queued, line or not
        tcsetattr(slave, TCSANOW, &settings);
        EXPECT_EQ(queued_on(slave), typed_ahead + typed_among) << "signal after " << at << " bytes";
        close(master);
        close(slave);
    }
}

INSTANTIATE_TEST_SUITE_P(KeysAmongTheAnswers, SignalInTheStartUpWait, testing::Values("\x1b[B", "\x1b[1"),
                         [](const auto& test_case) {
                             return std::string(test_case.index == 0 ? "CursorDown" : "AltBracketThenOne");
                         });

}  // namespace term_terminal_session_test
