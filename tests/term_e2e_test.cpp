// build/vortane on a pseudo-terminal, seen through libvterm: panel, pause, wipe and the terminal given back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "term_e2e_support.h"

namespace term_e2e_test {

using namespace e2e;
using pty_harness::Moment;
using pty_harness::Picture;
using pty_harness::Session;
using pty_harness::picture_at;
using pty_harness::resize_at;
using pty_harness::signal_at;
using pty_harness::type_at;
using pty_harness::Script;

const std::string begin_frame = "\033[?2026h";
const std::string end_frame = "\033[?2026l";

TEST(TerminalRun, ShowsThePanelInBoldBelowTheUsersLinesAndEndsOnAWipedScreen) {
    Session run(script_with(25, 80, user_lines(3)));
    const int status = run.execute(VORTANE_BINARY);
    EXPECT_EQ(exit_status(status), 0);

    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(mid.row_text(row), padded("user line " + std::to_string(row + 1), 80));
    }
    EXPECT_EQ(mid.row_text(3), padded(title_line, 80));
    for (int column = 10; column < 30; ++column) {
        EXPECT_TRUE(mid.cells[3][static_cast<size_t>(column)].bold) << "column " << column;
        EXPECT_TRUE(mid.cells[3][static_cast<size_t>(column)].default_foreground);
    }
    EXPECT_EQ(mid.row_text(4), blank_row(80));
    EXPECT_FALSE(mid.cursor_visible);

    expect_wiped(run.picture());
    EXPECT_EQ(run.scrollback_lines(), 0);
    EXPECT_TRUE(run.pen_is_plain());
    expect_settings_restored(run);
}

// Tab stops every 4 columns instead of 8: the wipe must not use tabs to reach its cells.
TEST(TerminalRun, TabStopsTheUserSetDoNotMisplaceTheWipe) {
    std::string every_fourth_column = "\033[3g";  // clear all tab stops
    for (int column = 5; column <= 80; column += 4) {
        every_fourth_column += "\033[" + std::to_string(column) + "G\033H";
    }
    Session run(script_with(25, 80, every_fourth_column + "\r" + user_lines(20)));
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    EXPECT_EQ(run.picture_during().row_text(0), padded("user line 1", 80));
    expect_wiped(run.picture());
}

// The taller text modes of the VGA: the panel at the cursor, and a wipe that covers every row.
class TallTerminal : public testing::TestWithParam<int> {};

TEST_P(TallTerminal, ShowsThePanelAtTheCursorAndWipesEveryRow) {
    const int rows = GetParam();
    Session run(script_with(rows, 80, user_lines(30)));
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    EXPECT_EQ(mid.row_text(29), padded("user line 30", 80));
    EXPECT_EQ(mid.row_text(30), padded(title_line, 80));
    expect_wiped(run.picture());
}

INSTANTIATE_TEST_SUITE_P(Rows, TallTerminal, testing::Values(43, 50),
                         [](const auto& test_case) { return "80x" + std::to_string(test_case.param); });

// The output from the first frame on, cut into frames at the synchronized-update markers;
// bytes outside any frame come back in `stray`.
struct Framing {
    std::vector<std::string> frames;
    std::string stray;
};

Framing frames_of(const std::string& output) {
    Framing framing;
    size_t at = output.find(begin_frame);
    while (at != std::string::npos && at < output.size()) {
        const size_t begin = output.find(begin_frame, at);
        if (begin == std::string::npos) {
            framing.stray += output.substr(at);
            break;
        }
        framing.stray += output.substr(at, begin - at);
        const size_t end = output.find(end_frame, begin);
        if (end == std::string::npos) {
            framing.stray += output.substr(begin);
            break;
        }
        framing.frames.push_back(output.substr(begin + begin_frame.size(), end - begin - begin_frame.size()));
        at = end + end_frame.size();
    }
    return framing;
}

TEST(TerminalRun, WrapsEachFrameInSynchronizedUpdateWhereTheTerminalHasIt) {
    Script script = script_with(25, 80, user_lines(3));
    script.arguments.clear();  // the wipe's frames at the PC's own pace, none merged
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const Framing framing = frames_of(run.output());
    EXPECT_GT(framing.frames.size(), 20u) << "the panel, and the wipe over some twenty frames";
    EXPECT_EQ(framing.stray, "") << "every byte from the first frame on is inside a frame";
    for (size_t i = 0; i < framing.frames.size(); ++i) {
        EXPECT_EQ(framing.frames[i].find("\033[?2026"), std::string::npos) << "frame " << i << " is not nested";
    }
    expect_wiped(run.picture());
}

TEST(TerminalRun, LeavesFramesUnwrappedWhereTheTerminalDoesNotReportSynchronizedUpdate) {
    Script script = script_with(25, 80, user_lines(3));
    script.reports_sync = false;
    script.steps.clear();
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    EXPECT_EQ(run.output().find("\033[?2026h"), std::string::npos);
    expect_wiped(run.picture());
}

// The console scrolls its area (all rows but the last) once before printing and once per line end.
TEST(TerminalRun, StartedOnTheLastRowScrollsTheUsersLinesUpAndLeavesTheLastRowAlone) {
    Session run(script_with(25, 80, user_lines(24) + "$ vortane"));
    run.execute(VORTANE_BINARY);

    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    for (int row = 0; row <= 20; ++row) {
        EXPECT_EQ(mid.row_text(row), padded("user line " + std::to_string(row + 4), 80)) << "row " << row;
    }
    EXPECT_EQ(mid.row_text(21), padded(std::string(9, ' ') + title_line, 80));
    EXPECT_EQ(mid.row_text(22), blank_row(80));
    EXPECT_EQ(mid.row_text(23), blank_row(80));
    EXPECT_EQ(mid.row_text(24), padded("$ vortane", 80));
    expect_wiped(run.picture());
}

TEST(TerminalRun, FortyColumnsTakesTheWholeRowForTheTitleAndOneBlankRowAfterIt) {
    Session run(script_with(25, 40, user_lines(2)));
    run.execute(VORTANE_BINARY);

    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    EXPECT_EQ(mid.row_text(1), padded("user line 2", 40));
    EXPECT_EQ(mid.row_text(2), title_line);
    EXPECT_EQ(mid.row_text(3), blank_row(40));
    EXPECT_EQ(mid.row_text(4), blank_row(40));
    expect_wiped(run.picture());
}

// Without the cursor position the program cannot start below the user's lines: the console's mode set clears instead.
TEST(TerminalRun, ATerminalThatDoesNotReportTheCursorGetsTheClearingModeSet) {
    Script script = script_with(25, 80, user_lines(3));
    script.answers_queries = false;
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_GE(run.scrollback_lines(), 3);
    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    EXPECT_EQ(mid.row_text(0), padded(title_line, 80));
    EXPECT_EQ(mid.row_text(1), blank_row(80));
    expect_wiped(run.picture());
}

// Without colour the adapter is monochrome: the title keeps attribute 07h, so it is not bold.
struct Monochrome {
    const char* name;
    const char* term;
    const char* no_colour;
};

class MonochromeTerminal : public testing::TestWithParam<Monochrome> {};

TEST_P(MonochromeTerminal, PrintsThePanelInTheDefaultRendition) {
    Script script = script_with(25, 80, user_lines(1));
    script.term = GetParam().term;
    if (GetParam().no_colour != nullptr) {
        script.environment.push_back({"NO_COLOR", GetParam().no_colour});
    }
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    EXPECT_EQ(mid.row_text(1), padded(title_line, 80));
    EXPECT_FALSE(mid.cells[1][10].bold);
    expect_wiped(run.picture());
}

INSTANTIATE_TEST_SUITE_P(Cases, MonochromeTerminal,
                         testing::Values(Monochrome{"NoColorSet", "xterm-256color", "1"},
                                         Monochrome{"FewerThanEightColours", "vt100", nullptr}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(TerminalRun, EmptyNoColorStillMeansColour) {
    Script script = script_with(25, 80, user_lines(1));
    script.environment.push_back({"NO_COLOR", ""});
    Session run(script);
    run.execute(VORTANE_BINARY);
    ASSERT_TRUE(run.picture_during().taken);
    EXPECT_TRUE(run.picture_during().cells[1][10].bold);
}

std::string temporary_path(const char* name) {
    return testing::TempDir() + name + std::to_string(getpid());
}

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(TerminalRun, RedirectedOutputGetsTheLinesAndTheScreenStillGetsTheWipe) {
    Script script = script_with(25, 80, user_lines(3));
    script.stdout_path = temporary_path("vortane_out");
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_EQ(contents_of(script.stdout_path), title_line + "\r\n\r\n");
    std::remove(script.stdout_path.c_str());
    EXPECT_EQ(run.output().find("Vortane"), std::string::npos) << "the panel went to the file only";
    EXPECT_EQ(run.scrollback_lines(), 0) << "no mode set cleared the user's lines";
    expect_wiped(run.picture());
}

// A full disk and a pipe nobody reads fail the first write; the report reaches the screen
// through standard error, and the process ends normally, never by SIGPIPE.
struct FailingOutput {
    const char* name;
    const char* path;
    bool closed_pipe;
};

class FailingStandardOutput : public testing::TestWithParam<FailingOutput> {};

TEST_P(FailingStandardOutput, GivesTheRunTimeErrorReport) {
    Script script = script_with(25, 80, user_lines(1));
    script.stdout_path = GetParam().path;
    script.stdout_to_closed_pipe = GetParam().closed_pipe;
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    EXPECT_TRUE(WIFEXITED(status));

    const Picture end = run.picture();
    std::string screen;
    for (size_t row = 0; row < end.cells.size(); ++row) {
        screen += end.row_text(static_cast<int>(row)) + "\n";
    }
    const size_t report = screen.find("Device I/O error in module VORTANE  at address ");
    ASSERT_NE(report, std::string::npos) << screen;
    const pty_harness::Cell& first = end.cells[report / 81][report % 81];
    EXPECT_TRUE(first.default_foreground && first.default_background) << "the report is readable";
    EXPECT_TRUE(end.cursor_visible);
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingStandardOutput,
                         testing::Values(FailingOutput{"DevFull", "/dev/full", false},
                                         FailingOutput{"ClosedPipe", "", true}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class EndingSignal : public testing::TestWithParam<int> {};

// The signal comes during the pause; the run ends before its wipe, so the panel is still there.
TEST_P(EndingSignal, MidPauseEndsAtOnceWithTheTerminalGivenBack) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps = {signal_at(Moment::title_shown, GetParam())};
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);

    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    const Picture end = run.picture();
    EXPECT_EQ(end.row_text(3), padded(title_line, 80));
    EXPECT_TRUE(end.cursor_visible);
    EXPECT_EQ(end.cursor_row, 5);
    EXPECT_EQ(end.cursor_column, 0);
    EXPECT_TRUE(run.pen_is_plain());
    expect_settings_restored(run);

    // With the scroll region reset, a line feed on the last row scrolls the whole screen.
    run.feed("\033[25;1H\n");
    EXPECT_EQ(run.picture().row_text(0), padded("user line 2", 80));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT),
                         [](const auto& test_case) { return std::string(sigabbrev_np(test_case.param)); });

// Ctrl-C, Ctrl-\ and Ctrl-Z typed during the run neither stop it nor show; they wait, with the rest, for the shell.
TEST(TerminalRun, KeysTypedDuringTheRunAreNeitherSignalsNorEchoedAndStayQueued) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps = {type_at(Moment::title_shown, "\x03\x1c\x1a" "echo typed\r")};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_EQ(run.output().find("typed"), std::string::npos) << "not echoed";
    expect_wiped(run.picture());
    EXPECT_EQ(run.queued_input(), "\x03\x1c\x1a" "echo typed\n");
}

// A smaller terminal: the page is drawn again, clipped, and the run ends as usual.
TEST(TerminalRun, AResizeDuringThePauseDrawsThePageAgainAndEndsAsUsual) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps = {resize_at(Moment::title_shown, 20, 60), picture_at(Moment::title_redrawn)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    const Picture& redrawn = run.picture_during();
    ASSERT_TRUE(redrawn.taken) << "no frame drew the title after the resize";
    EXPECT_EQ(redrawn.row_text(3), padded(title_line.substr(0, 60), 60));
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

}  // namespace term_e2e_test
