// build/vortane against what a terminal and a shell do to it: signal keys at start-up, job control,
// a terminal that goes away, a second run on the same terminal, and no terminal at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "term_e2e_support.h"

namespace {

using namespace e2e;
using pty_harness::hang_up_at;
using pty_harness::picture_at;
using pty_harness::resume_at;
using pty_harness::say_at;
using pty_harness::signal_at;
using pty_harness::Step;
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
// the terminal again, draws the page afresh over what the shell wrote, and ends as usual.
class JobControl : public testing::TestWithParam<int> {};

TEST_P(JobControl, StopsWithTheTerminalGivenBackAndGoesOnWhenContinued) {
    Script script = script_with(25, 80, user_lines(3));
    script.job_control = true;
    script.steps = {signal_at(Moment::title_shown, GetParam()),
                    picture_at(Moment::stopped),
                    say_at(Moment::stopped, "\r\n[1]+  Stopped    vortane\r\n$ fg\r\n"),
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
// hears (SIGUSR1) that the first is in its pause.
TEST(OverlappingRuns, EachGivesTheUsersSettingsBack) {
    Script script = script_with(25, 80, user_lines(3));
    script.shell_command =
        "trap : USR1; \"$VORTANE\" --speed=10 & first=$!; wait $first; "
        "\"$VORTANE\" --speed=10; second=$?; wait $first; exit $(( $? * 16 + second ))";
    script.steps = {signal_at(Moment::title_shown, SIGUSR1)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    expect_settings_restored(run);
    expect_wiped(run.picture());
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

}  // namespace
