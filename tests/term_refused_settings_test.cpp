// A terminal that refuses a change of its settings or flags: the run goes on, says what the user is left with,
// and a continue neither takes a refused change for the shell's nor puts it in force.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "term/device/clock.h"
#include "term/device/terminal_calls.h"
#include "term/terminal_session.h"

namespace term_refused_settings_test {

constexpr int event_bound_ms = 10'000;  // only reached when the awaited bytes never come
constexpr int64_t ns_per_ms = 1'000'000;

int refusal = EINVAL;  // the errno of a refused change of the settings

int set_settings_refused(int, const termios&) {
    errno = refusal;
    return -1;
}

int set_flags_refused(int, int) {
    errno = EINVAL;
    return -1;
}

void refuse_settings() {
    term::terminal_calls().set_settings = set_settings_refused;
}

void refuse_flags() {
    term::terminal_calls().set_flags = set_flags_refused;
}

// What the child reports to the test, a line at a time.
void report(const char* line) {
    const std::string text = std::string(line) + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(2);
}

std::string read_all(int fd) {
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        char buffer[512];
        const ssize_t n = poll(&p, 1, event_bound_ms) > 0 ? read(fd, buffer, sizeof buffer) : 0;
        if (n <= 0) return got;
        got.append(buffer, static_cast<size_t>(n));
    }
}

struct Outcome {
    std::string reported;  // the body's lines
    std::string said;      // on standard error
    int status = -1;
};

// Runs body in a child whose controlling terminal is the pty, in its foreground, as the
// program's is.
Outcome as_the_program(int slave, void (*body)(int slave)) {
    int reports[2], errors[2];
    Outcome outcome;
    if (pipe(reports) != 0 || pipe(errors) != 0) return outcome;
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(reports[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        body(slave);
        _exit(0);
    }
    close(reports[1]);
    close(errors[1]);
    outcome.reported = read_all(reports[0]);
    outcome.said = read_all(errors[0]);
    waitpid(child, &outcome.status, 0);
    close(reports[0]);
    close(errors[0]);
    return outcome;
}

class RefusedOnAPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave_, &user_), 0);
    }
    void TearDown() override {
        close(master_);
        close(slave_);
    }
    void expect_users_settings() {
        termios now{};
        ASSERT_EQ(tcgetattr(slave_, &now), 0);
        EXPECT_EQ(now.c_lflag, user_.c_lflag);
        EXPECT_EQ(now.c_iflag, user_.c_iflag);
        EXPECT_EQ(now.c_cc[VMIN], user_.c_cc[VMIN]);
    }

    int master_ = -1;
    int slave_ = -1;
    termios user_{};
};

// The start-up query's settings refused: the user's stay in force, and a bare continue
// (kill -CONT) afterwards finds them unchanged, so the run does not take the terminal
// back (drawing the page again over the user's lines).
TEST_F(RefusedOnAPty, QuerySettingsLeaveTheUsersInForceAndABareContinueTakesNothingBack) {
    const Outcome outcome = as_the_program(slave_, [](int slave) {
        term::TerminalSession session;
        if (session.adopt(slave) != term::TerminalSession::Opened::ready) report("not opened");
        refuse_settings();
        report(session.tty().enter_query_mode() ? "query settings taken" : "query settings refused");
        raise(SIGCONT);
        session.signals().wait(-1, 0, term::steady_now_ns());
        report(session.signals().take_continued() ? "taken back" : "left alone");
        session.end();
    });
    EXPECT_EQ(outcome.reported, "query settings refused\nleft alone\n");
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    expect_users_settings();
}

// The user's settings refused at the end leave the terminal as the run had it, without
// echo: the user is told, whether the run ends normally or by a signal; a terminal that has
// hung up (EIO) has nobody left to tell.
struct Ending {
    const char* name;
    void (*body)(int slave);
    int signal_number;  // 0: exits normally
    int refusal;
    std::string said;
};

const std::string refused_back =
    "vortane: the terminal refused its settings back (Invalid argument); stty sane resets them\n";

void take_the_terminal(term::TerminalSession& session, int slave) {
    if (session.adopt(slave) != term::TerminalSession::Opened::ready || !session.tty().enter_run_mode()) {
        report("not taken");
    }
    refuse_settings();
}

void end_normally(int slave) {
    term::TerminalSession session;
    take_the_terminal(session, slave);
    session.end();
}

class SettingsRefusedAtTheEnd : public RefusedOnAPty, public testing::WithParamInterface<Ending> {};

TEST_P(SettingsRefusedAtTheEnd, AreToldWhereSomeoneIsThere) {
    refusal = GetParam().refusal;
    const Outcome outcome = as_the_program(slave_, GetParam().body);
    EXPECT_EQ(outcome.reported, "");
    EXPECT_EQ(outcome.said, GetParam().said);
    if (GetParam().signal_number == 0) {
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    } else {
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == GetParam().signal_number);
    }
    termios left{};
    ASSERT_EQ(tcgetattr(slave_, &left), 0);
    EXPECT_EQ(left.c_lflag & ECHO, 0u) << "the run's settings, as the message says";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SettingsRefusedAtTheEnd,
    testing::Values(Ending{"NormalEnd", end_normally, 0, EINVAL, refused_back},
                    Ending{"EndingSignal",
                           [](int slave) {
                               term::TerminalSession session;
                               take_the_terminal(session, slave);
                               raise(SIGTERM);
                               session.signals().wait(-1, 0, term::steady_now_ns() + event_bound_ms * ns_per_ms);
                               report("not ended by the signal");
                           },
                           SIGTERM, EINVAL, refused_back},
                    Ending{"TerminalHungUp", end_normally, 0, EIO, ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Every read of the terminal rests on its being non-blocking: where that is refused the run
// goes on without the terminal, as without one, leaves it untouched and says why. A descriptor
// that is no terminal is passed over silently.
struct Descriptor {
    const char* name;
    bool terminal;
    std::string said;
};

class WithoutNonBlocking : public RefusedOnAPty, public testing::WithParamInterface<Descriptor> {};

TEST_P(WithoutNonBlocking, TheRunGoesOnWithoutTheTerminal) {
    static bool terminal;
    terminal = GetParam().terminal;
    const Outcome outcome = as_the_program(slave_, [](int slave) {
        int fd = slave;
        int ends[2];
        if (!terminal && pipe(ends) == 0) fd = ends[0];
        refuse_flags();
        term::TerminalSession session;
        report(session.adopt(fd) == term::TerminalSession::Opened::absent ? "absent" : "opened");
        report(term::TerminalSignals::installed() == nullptr ? "no handlers" : "handlers installed");
    });
    EXPECT_EQ(outcome.reported, "absent\nno handlers\n");
    EXPECT_EQ(outcome.said, GetParam().said);
    expect_users_settings();
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, WithoutNonBlocking,
    testing::Values(Descriptor{"Terminal", true,
                               "vortane: the terminal cannot be read without waiting (Invalid argument); the run "
                               "goes on without it\n"},
                    Descriptor{"NoTerminal", false, ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_refused_settings_test
