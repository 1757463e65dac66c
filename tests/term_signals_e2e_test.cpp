// build/vortane against what a terminal and a shell do to it: signal keys at start-up, job control,
// a terminal that goes away, a second run on the same terminal, and no terminal at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "term_e2e_support.h"
#include "text_pattern.h"

namespace term_signals_e2e_test {

using namespace e2e;
using pty_harness::hang_up_at;
using pty_harness::linger_at;
using pty_harness::picture_at;
using pty_harness::resume_at;
using pty_harness::say_at;
using pty_harness::resize_at;
using pty_harness::signal_at;
using pty_harness::Step;
using pty_harness::storm_at;
using pty_harness::type_at;

void expect_user_settings(const termios& now, const termios& user) {
    EXPECT_EQ(now.c_lflag, user.c_lflag);
    EXPECT_EQ(now.c_iflag, user.c_iflag);
    EXPECT_EQ(now.c_cc[VMIN], user.c_cc[VMIN]);
}

// Something happens while the program waits for the terminal's answer to its cursor query:
// the run goes on as if nothing had, with the panel below the user's lines.
struct DuringTheQuery {
    const char* name;
    Step step;
};

class StartUpQuery : public testing::TestWithParam<DuringTheQuery> {};

TEST_P(StartUpQuery, IsAnsweredAndTheRunGoesOnBelowTheUsersLines) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps.insert(script.steps.begin(), GetParam().step);
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    EXPECT_EQ(mid.row_text(2), padded("user line 3", 80));
    EXPECT_EQ(mid.row_text(3), padded(title_line, 80));
    EXPECT_EQ(run.scrollback_lines(), 0);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Events, StartUpQuery,
    testing::Values(DuringTheQuery{"CtrlC", type_at(Moment::query_sent, "\x03")},
                    DuringTheQuery{"CtrlBackslash", type_at(Moment::query_sent, "\x1c")},
                    DuringTheQuery{"WindowChange", signal_at(Moment::query_awaited, SIGWINCH)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Stopped during the pause, the run gives the terminal back to the shell; continued, it takes
// the terminal again, draws the page afresh over what the shell wrote, and ends as usual. The
// time stopped is not the run's: the user stays away longer than the whole run would take, and
// the pause still has its rest to go when the title comes back.
class JobControl : public testing::TestWithParam<int> {};

constexpr int longer_than_the_run_ms = 1000;

TEST_P(JobControl, StopsWithTheTerminalGivenBackAndGoesOnWhenContinued) {
    Script script = script_with(25, 80, user_lines(3));
    script.job_control = true;
    script.steps = {signal_at(Moment::title_shown, GetParam()),
                    picture_at(Moment::stopped),
                    say_at(Moment::stopped, "\r\n[1]+  Stopped    vortane\r\n$ fg\r\n"),
                    linger_at(Moment::stopped, longer_than_the_run_ms),
                    resume_at(Moment::stopped),
                    picture_at(Moment::title_redrawn),
                    type_at(Moment::title_redrawn, "\x03" "echo typed\r")};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    ASSERT_EQ(run.pictures().size(), 2u);
    const Picture& stopped = run.pictures()[0];
    EXPECT_TRUE(stopped.cursor_visible);
    expect_user_settings(stopped.settings, run.settings_before());

    const Picture& continued = run.pictures()[1];
    EXPECT_FALSE(continued.cursor_visible);
    EXPECT_EQ(continued.settings.c_lflag & (ISIG | ECHO), 0u);
    EXPECT_EQ(continued.row_text(3), padded(title_line, 80));
    for (const int row : {0, 1, 2, 5, 6, 7}) {
        EXPECT_EQ(continued.row_text(row), blank_row(80)) << "what the shell wrote is gone, row " << row;
    }

    EXPECT_EQ(run.output().find("typed"), std::string::npos) << "not echoed";
    EXPECT_EQ(run.queued_input(), "\x03" "echo typed\n");
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, JobControl, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const auto& test_case) { return std::string(sigabbrev_np(test_case.param)); });

// Every signal whose default ends the process ends the run as it would, with the terminal
// given back first: the user's settings, the cursor shown, the plain rendition.
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndEndsTheRunAsItWould) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps.push_back(signal_at(Moment::title_shown, GetParam()));
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());

    EXPECT_TRUE(run.picture().cursor_visible);
    EXPECT_TRUE(run.pen_is_plain());
    expect_settings_restored(run);
    EXPECT_EQ(run.queued_input(), "") << "no answer reached the shell";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                    SIGXFSZ, SIGPWR, SIGSYS, SIGTRAP, SIGIO, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGRTMIN, SIGRTMIN + 5,
                    SIGRTMAX),
    [](const auto& test_case) {
        const int s = test_case.param;
        return s >= SIGRTMIN ? "RT" + std::to_string(s - SIGRTMIN) : std::string(sigabbrev_np(s));
    });

// A signal ignored when the program started (as nohup leaves SIGHUP) stays ignored.
TEST(IgnoredSignal, StaysIgnoredAndTheRunEndsAsUsual) {
    Script script = script_with(25, 80, user_lines(3));
    script.ignored_signals = {SIGUSR1};
    script.steps.push_back(signal_at(Moment::title_shown, SIGUSR1));
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

// Keys typed before a signal ends the run are the shell's afterwards: on a terminal whose
// input the run never reads, and on one whose late answers it was reading when the keys came.
struct KeysThenSignal {
    const char* name;
    int64_t reply_delay_ms;
    Moment signal_moment;
};

class KeysBeforeTheSignal : public testing::TestWithParam<KeysThenSignal> {};

TEST_P(KeysBeforeTheSignal, ComeBackForTheShell) {
    Script script = script_with(25, 80, user_lines(3));
    script.reply_delay_ms = GetParam().reply_delay_ms;
    script.steps.push_back(type_at(Moment::title_shown, "echo typed\r"));
    script.steps.push_back(signal_at(GetParam().signal_moment, SIGTERM));
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(run.queued_bytes(), "echo typed\n");
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KeysBeforeTheSignal,
    testing::Values(KeysThenSignal{"FastTerminal", 0, Moment::title_shown},
                    KeysThenSignal{"KeysReadAmongLateAnswers", 1000, Moment::input_read}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A signal while the start-up query waits for late answers is acted on like any other: the
// answers still due are read, the keys typed ahead go back in order, and none is lost; the
// cursor goes back where the answers say it stood.
TEST(SignalInTheStartUpWait, LetsNoAnswerThroughAndLosesNoKey) {
    Script script = script_with(25, 80, user_lines(3));
    script.reply_delay_ms = 100;
    script.steps.insert(script.steps.begin(), {type_at(Moment::query_sent, "a\x1b[B"),
                                               signal_at(Moment::query_awaited, SIGTERM)});
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(run.queued_bytes(4), "a\x1b[B");
    EXPECT_EQ(run.picture().cursor_row, 3) << "the cursor back below the user's lines, where it stood";
    EXPECT_EQ(run.picture().cursor_column, 0);
    expect_settings_restored(run);
}

// A stop the program cannot see (SIGSTOP) leaves the terminal as the shell then makes it;
// continued, the run finds the settings changed, takes the terminal again and draws anew.
TEST(JobControl, AnUnseenStopIsFoundOutOnTheContinue) {
    Script script = script_with(25, 80, user_lines(3));
    script.job_control = true;
    script.steps = {signal_at(Moment::title_shown, SIGSTOP),
                    say_at(Moment::stopped, "\r\n[1]+  Stopped    vortane\r\n$ fg\r\n"),
                    resume_at(Moment::stopped),
                    picture_at(Moment::title_redrawn)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    ASSERT_EQ(run.pictures().size(), 1u) << "the page was drawn again";
    const Picture& continued = run.pictures()[0];
    EXPECT_EQ(continued.settings.c_lflag & (ISIG | ECHO), 0u) << "the run's settings again";
    EXPECT_EQ(continued.row_text(3), padded(title_line, 80));
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(continued.row_text(row).find("Stopped"), std::string::npos) << "what the shell wrote is gone";
    }
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

// A window change while the job is stopped goes to the shell, the foreground then; the run
// measures the terminal again once continued and draws at the new size.
TEST(JobControl, AResizeWhileStoppedIsSeenOnceContinued) {
    Script script = script_with(25, 80, user_lines(3));
    script.job_control = true;
    script.steps = {signal_at(Moment::title_shown, SIGTSTP),
                    resize_at(Moment::stopped, 12, 24),
                    say_at(Moment::stopped, "\r\n[1]+  Stopped    vortane\r\n$ fg\r\n"),
                    resume_at(Moment::stopped),
                    picture_at(Moment::title_redrawn)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    ASSERT_EQ(run.pictures().size(), 1u);
    const Picture& redrawn = run.pictures()[0];
    EXPECT_EQ(redrawn.row_text(3), title_line.substr(0, 24)) << "the title cut at the new width";
    EXPECT_EQ(redrawn.row_text(4), blank_row(24)) << "and nothing of it wrapped onto the next row";
    const size_t stop = run.output().find('\x18');  // the restore's CAN, as the run stopped
    ASSERT_NE(stop, std::string::npos);
    const std::string after = run.output().substr(stop);
    const text_pattern::Pattern address("\x1b\\[([0-9]+);([0-9]+)H|\x1b\\[([0-9]+)G");
    for (const text_pattern::Groups& m : address.search_all(after)) {
        if (!m[1].empty()) {
            EXPECT_LE(std::stoi(m[1]), 12) << "a row past the new height";
            EXPECT_LE(std::stoi(m[2]), 24) << "a column past the new width";
        } else {
            EXPECT_LE(std::stoi(m[3]), 24) << "a column past the new width";
        }
    }
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A stop while the run waits at its end for the last frame's late answers gives the terminal
// back as the run has left it: the page wiped and the cursor home, not where the title's frame
// left it. Continued, the run ends there, and no answer reaches the shell.
TEST(JobControl, AStopInTheEndsWaitLeavesTheCursorHome) {
    Script script = script_with(25, 80, user_lines(3));
    script.job_control = true;
    script.reply_delay_ms = 150;  // the end waits for them
    script.steps = {signal_at(Moment::end_awaited, SIGTSTP),
                    picture_at(Moment::stopped),
                    resume_at(Moment::stopped)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    ASSERT_EQ(run.pictures().size(), 1u) << "stopped in the end's wait";
    const Picture& stopped = run.pictures()[0];
    expect_wiped(stopped);
    expect_user_settings(stopped.settings, run.settings_before());
    expect_wiped(run.picture());
    expect_settings_restored(run);
    EXPECT_EQ(run.queued_input(), "") << "no answer reached the shell";
}

// A continue without a stop (kill -CONT) takes nothing back: the page is not drawn again over
// the user's lines, and the run ends with the cursor shown, even under a storm of them.
struct Continues {
    const char* name;
    Step step;
};

class ContinueWithoutAStop : public testing::TestWithParam<Continues> {};

TEST_P(ContinueWithoutAStop, LeavesTheScreenAloneAndEndsWithTheCursorShown) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps.push_back(GetParam().step);
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_EQ(count_of(run.output(), "Vortane"), 1u) << "the page was drawn again";
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ContinueWithoutAStop,
    testing::Values(Continues{"One", signal_at(Moment::title_shown, SIGCONT)},
                    Continues{"AStormToTheEnd", storm_at(Moment::title_shown, SIGCONT)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Without a descriptor to spare for the restore, the terminal is left exactly as it was.
TEST(FewDescriptors, LeaveTheTerminalAloneAndSaySo) {
    Script script = script_with(25, 80, user_lines(3));
    script.shell_command = "ulimit -n 5 && exec \"$VORTANE\"";
    script.stderr_path = testing::TempDir() + "vortane_fds" + std::to_string(getpid());
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 1);

    std::ifstream in(script.stderr_path);
    std::stringstream report;
    report << in.rdbuf();
    std::remove(script.stderr_path.c_str());
    EXPECT_NE(report.str().find("vortane: no file descriptor is left"), std::string::npos) << report.str();
    EXPECT_EQ(run.output(), "") << "nothing written to the terminal";
    expect_settings_restored(run);
}

// Whether another user may run the binary: every folder above it searchable, and the file executable, by all.
bool others_may_run(const std::string& binary) {
    struct stat node {};
    for (std::string path = binary; !path.empty() && path != "/"; path = path.substr(0, path.rfind('/'))) {
        if (stat(path.c_str(), &node) != 0 || (node.st_mode & S_IXOTH) == 0) return false;
        if (path.find('/') == std::string::npos) break;
    }
    return access("/usr/bin/setpriv", X_OK) == 0;
}

// A user who may only write to the terminal's device node (here: not its owner, the node
// writable by others) still takes the lock, so that a second run waits for the first.
TEST(OverlappingRuns, TheLockHoldsForAUserWhoMayOnlyWriteToTheTerminal) {
    if (!others_may_run(VORTANE_BINARY)) {
        GTEST_SKIP() << "another user cannot run " << VORTANE_BINARY;
    }
    Script script = script_with(25, 80, user_lines(3));
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups \"$VORTANE\"";
    script.shell_command = "chmod 602 \"$(tty)\"; trap : USR1; " + as_nobody + " & first=$!; wait $first; " +
                           as_nobody + "; second=$?; wait $first; exit $(( $? * 16 + second ))";
    script.steps = {signal_at(Moment::title_shown, SIGUSR1)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    expect_settings_restored(run);
    EXPECT_EQ(run.output().find("cannot lock"), std::string::npos) << run.output();
    EXPECT_NE(run.output().find("vortane: waiting for another run on this terminal to end"), std::string::npos)
        << "the second run waited for the first";
}

// A run stopped in the background (it touched the terminal: SIGTTOU) holds no lock, so the
// run in the foreground goes on at once instead of waiting for it for ever.
TEST(OverlappingRuns, AStoppedRunKeepsNoOtherWaiting) {
    Script script = script_with(25, 80, user_lines(3));
    script.shell_command = "set -m; \"$VORTANE\" & \"$VORTANE\"; status=$?; kill -KILL %1; exit $status";
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    expect_settings_restored(run);
}

// The terminal goes away during the pause, with SIGHUP ignored as nohup leaves it: the run
// ends normally, without writing frame after frame into a terminal that is gone.
TEST(TerminalGone, EndsTheRunWithoutDrawingAgain) {
    Script script = script_with(25, 80, user_lines(3));
    script.ignored_signals = {SIGHUP};
    script.steps = {hang_up_at(Moment::title_shown)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    ASSERT_GE(run.hung_up_ns(), 0);
    // The count is taken as the terminal goes, and the title frame's own write may still be
    // under way then; without the stop, every frame of the wipe would be written, some twenty.
    EXPECT_LE(run.writes_by(run.wall_ns()) - run.writes_by(run.hung_up_ns()), 2u)
        << "at most the title frame's write and the one that found the terminal gone";
}

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string temporary_path(const char* name) {
    return testing::TempDir() + name + std::to_string(getpid());
}

// A second run on the same terminal waits for the first to end, so each puts back the
// settings the user had, and not the first run's. The shell starts the second once it
// hears (SIGUSR1) that the first is in its pause; the first runs at the PC's own speed, so
// that the second has waited long enough to say why.
TEST(OverlappingRuns, EachGivesTheUsersSettingsBack) {
    Script script = script_with(25, 80, user_lines(3));
    script.shell_command =
        "trap : USR1; \"$VORTANE\" & first=$!; wait $first; "
        "\"$VORTANE\" --speed=10; second=$?; wait $first; exit $(( $? * 16 + second ))";
    script.steps = {signal_at(Moment::title_shown, SIGUSR1)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    expect_settings_restored(run);
    expect_wiped(run.picture());
    EXPECT_NE(run.output().find("vortane: waiting for another run on this terminal to end"), std::string::npos)
        << "the second run says why it waits";
}

// Without a controlling terminal the modelled screen is seen by nobody: the report of a
// failing standard output goes to standard error.
TEST(NoTerminal, AFailingStandardOutputIsReportedOnStandardError) {
    Script script;
    script.arguments = faster_pc;
    script.without_terminal = true;
    script.stdout_path = "/dev/full";
    script.stderr_path = temporary_path("vortane_err");
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 1);

    const std::string report = contents_of(script.stderr_path);
    std::remove(script.stderr_path.c_str());
    EXPECT_NE(report.find("Device I/O error in module VORTANE  at address "), std::string::npos) << report;
}

}  // namespace term_signals_e2e_test
