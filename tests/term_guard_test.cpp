// The last way out: an exception that escapes the run gives the terminal back, is reported, and ends with status 1.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "term/guard.h"
#include "term/terminal_session.h"

namespace term_guard_test {

constexpr int event_bound_ms = 10'000;  // only reached when the awaited bytes never come
// The terminal's restore bytes: a few, or more than a long entry's escape sequences make.
std::string restore_of(size_t padding) {
    return "<restored" + std::string(padding, '.') + ">";
}

std::string read_until(int fd, const std::string& last) {
    std::string got;
    while (got.find(last) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, event_bound_ms) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// The child's terminal and the restore bytes its run prepares, for the bodies.
int run_terminal = -1;
std::string run_restore;

// As the run has the terminal: its own session, the restore prepared, the run settings, and
// a key read on the way to a frame's answer.
void take_the_terminal(term::TerminalSession& session) {
    session.adopt(run_terminal);
    session.signals().set_restore_bytes(run_restore);
    session.tty().enter_run_mode();
    while (session.input().take_status_reports(1) == 0) usleep(1000);
}

int throws_mid_run() {
    term::TerminalSession session;
    take_the_terminal(session);
    throw std::invalid_argument("the adapter has no such video mode");
}

int ends_normally() {
    term::TerminalSession session;
    take_the_terminal(session);
    session.end();
    return 0;
}

struct Body {
    const char* name;
    int (*run)();
    int status;
    const char* report;  // on standard error; empty when nothing is said
    size_t restore_padding = 0;
};

class Guarded : public testing::TestWithParam<Body> {};

// The run happens in a child that has the pty as its controlling terminal, with the
// terminal in run settings and its session's restore prepared, as the program has it:
// the session is the run's own, gone by the time the exception reaches the guard.
TEST_P(Guarded, GivesTheTerminalBackAndReportsOnlyWhenSomethingEscapes) {
    int master = -1, slave = -1, errors[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pipe(errors), 0);
    termios user{};
    tcgetattr(slave, &user);
    user.c_lflag &= static_cast<tcflag_t>(~ECHO);  // the key and the answer are not shown
    tcsetattr(slave, TCSANOW, &user);
    const std::string restore = restore_of(GetParam().restore_padding);
    ASSERT_EQ(write(master, "k\x1b[0n", 5), 5);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(errors[1], STDERR_FILENO);
        run_terminal = slave;
        run_restore = restore;
        _exit(term::run_guarded(GetParam().run));
    }
    close(errors[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);

    const std::string report = read_until(errors[0], "\n");
    termios after{};
    tcgetattr(slave, &after);
    if (GetParam().report[0] != '\0') {
        EXPECT_EQ(report, std::string("vortane: ") + GetParam().report + "\n");
        EXPECT_EQ(read_until(master, restore), restore);
    } else {
        EXPECT_EQ(report, "");
    }
    EXPECT_EQ(after.c_lflag, user.c_lflag);
    char queued[8] = {};
    EXPECT_EQ(read(slave, queued, sizeof queued), 1) << "the key read goes back";
    EXPECT_EQ(queued[0], 'k');
    close(errors[0]);
    close(master);
    close(slave);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, Guarded,
    testing::Values(Body{"AnExceptionEscapes", throws_mid_run, 1, "the adapter has no such video mode"},
                    Body{"NothingEscapes", ends_normally, 0, ""},
                    Body{"ALongRestoreIsWrittenWhole", throws_mid_run, 1, "the adapter has no such video mode", 3000}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_guard_test
