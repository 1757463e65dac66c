// VORTANE /?: which command tails ask for help, the help's lines, and a run that prints it and changes nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/help.h"
#include "model/machine.h"
#include "platform/dos_codes.h"
#include "run_support.h"

namespace help_test {

struct TailCase {
    const char* tail;  // as DOS keeps it after the program's name
    bool asks_help;
};

void PrintTo(const TailCase& c, std::ostream* out) { *out << '"' << c.tail << '"'; }

class CommandTail : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, AsksForHelpOnlyWithOneHelpSwitchAlone) {
    const std::string tail = GetParam().tail;
    EXPECT_EQ(tail_asks_help(tail.data(), static_cast<uint8_t>(tail.size())), GetParam().asks_help);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandTail,
    testing::Values(TailCase{" /?", true}, TailCase{" -?", true}, TailCase{" /h", true}, TailCase{" /H", true},
                    TailCase{"/?", true}, TailCase{"\t/?\t ", true}, TailCase{"    /?    ", true},
                    TailCase{"", false}, TailCase{" ", false}, TailCase{" /", false}, TailCase{" ?", false},
                    TailCase{" /?x", false}, TailCase{" /? x", false}, TailCase{" x /?", false}, TailCase{" -h", false},
                    TailCase{" -H", false}, TailCase{" /help", false}, TailCase{" //?", false},
                    TailCase{" /H/?", false}, TailCase{" \\?", false}));

// The tail's length byte counts: bytes past it are not the command line.
TEST(CommandTail, EndsAtItsLength) {
    EXPECT_TRUE(tail_asks_help(" /?x", 3));
    EXPECT_FALSE(tail_asks_help(" /?", 2));
}

std::vector<std::string> help_lines() {
    std::vector<std::string> lines;
    const std::string text = help_text;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the help's last line has no CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(HelpText, IsCrLfLinesOfAtMost79PrintableCharacters) {
    const std::vector<std::string> lines = help_lines();
    ASSERT_GE(lines.size(), 4u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 79u) << line;
        for (const char c : line) {
            EXPECT_TRUE(c >= ' ' && c <= '~') << "a byte " << int{c} << " in: " << line;
        }
    }
}

TEST(HelpText, SaysWhatItDoesItsOptionsExitStatusesAndTheBuildsVersion) {
    const std::string text = help_text;
    EXPECT_TRUE(text.starts_with("Vortane " VORTANE_VERSION ": ")) << text;
    for (const char* part : {"title panel", "banded wipe", "no options", "/?", "-?", "/h", "/H", "Exit status: 0",
                             "1 after a run-time error", "DOS 2.10"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

// A screen of the user's lines, the cursor among them, in a shape of its own.
void set_users_screen(model::Machine& machine) {
    for (uint8_t row = 0; row != 6; ++row) {
        machine.put_text(row, 0, "C:\\> line " + std::to_string(row), 0x1E);
    }
    machine.set_cursor(6, 4);
    machine.set_cursor_shape(0x0B0C);
}

std::vector<uint16_t> page_of(const model::Machine& machine) {
    std::vector<uint16_t> cells;
    for (uint8_t row = 0; row != machine.rows(); ++row) {
        for (uint8_t column = 0; column != machine.columns(); ++column) {
            cells.push_back(machine.cell(row, column));
        }
    }
    return cells;
}

TEST(HelpRun, RedirectedPrintsTheHelpAloneAndLeavesTheScreenAndBreakSetting) {
    model::Machine machine({.break_checking = true, .stdout_stream = model::Stream::file, .command_tail = " /?"});
    set_users_screen(machine);
    const std::vector<uint16_t> before = page_of(machine);

    EXPECT_EQ(run_support::run_program(machine), 0);

    EXPECT_EQ(machine.output(1), help_text);
    EXPECT_EQ(page_of(machine), before);
    EXPECT_TRUE(machine.video_writes().empty());
    EXPECT_EQ(machine.mode_sets(), 0);
    EXPECT_EQ(machine.palette_loads(), 0);
    EXPECT_TRUE(machine.break_settings().empty());
    EXPECT_EQ(machine.cursor_row(), 6);
    EXPECT_EQ(machine.cursor_column(), 4);
    EXPECT_EQ(machine.cursor_shape(), 0x0B0C);
    EXPECT_TRUE(machine.cursor_visible());
}

// On the console, DOS shows the help where the cursor stood and moves the cursor on as it writes.
TEST(HelpRun, OnTheConsoleShowsTheHelpUnderTheUsersLinesWithNoWipe) {
    model::Machine machine({.command_tail = " /h"});
    set_users_screen(machine);
    machine.set_cursor(6, 0);

    EXPECT_EQ(run_support::run_program(machine), 0);

    const std::vector<std::string> lines = help_lines();
    EXPECT_EQ(machine.row_text(0).substr(0, 11), "C:\\> line 0");
    EXPECT_EQ(machine.row_text(5).substr(0, 11), "C:\\> line 5");
    for (std::size_t i = 0; i != lines.size(); ++i) {
        EXPECT_EQ(machine.row_text(static_cast<uint8_t>(6 + i)).substr(0, lines[i].size()), lines[i]);
    }
    EXPECT_EQ(machine.cursor_row(), 6 + lines.size());
    EXPECT_EQ(machine.cursor_column(), 0);
    EXPECT_TRUE(machine.video_writes().empty());
    EXPECT_EQ(machine.cursor_shape(), 0x0B0C);
}

// As for the title panel's lines, a failing standard output is a run-time error, reported on the screen.
TEST(HelpRun, AFailingStandardOutputEndsWithTheReportAndStatusOne) {
    model::Machine machine({.stdout_stream = model::Stream::file, .command_tail = " /?"});
    machine.fail_stdout(dos_error::write_fault);

    EXPECT_EQ(run_support::run_program(machine), 1);

    EXPECT_EQ(machine.output(1), "");
    EXPECT_TRUE(machine.row_text(1).starts_with("Device fault in module VORTANE  at address ")) << machine.row_text(1);
    EXPECT_TRUE(machine.video_writes().empty());
    EXPECT_TRUE(machine.break_settings().empty());
}

class OtherCommandLine : public testing::TestWithParam<const char*> {};

TEST_P(OtherCommandLine, IsIgnoredAndTheProgramRuns) {
    model::Machine machine({.stdout_stream = model::Stream::file, .command_tail = GetParam()});
    EXPECT_EQ(run_support::run_program(machine), 0);
    EXPECT_EQ(machine.output(1), run_support::title_line + "\r\n\r\n");
    EXPECT_TRUE(run_support::page_is_blank(machine));
}

INSTANTIATE_TEST_SUITE_P(Tails, OtherCommandLine, testing::Values("", " /x", " /? /?", " -h", " HELP"));

}  // namespace help_test
