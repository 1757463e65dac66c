// build/vortane on terminals that are not what they seem: a size of 0 x 0, replies that are no
// answers or look like keys, a resize in the middle of the run, and terminals that only print lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term_e2e_support.h"
#include "term_terminfo_entry.h"

namespace term_odd_terminals_e2e_test {

using namespace e2e;
using pty_harness::picture_at;
using pty_harness::resize_at;
using pty_harness::Step;
using pty_harness::type_at;

// Where the panel stands mid-run: below the user's three lines when the terminal's cursor
// and size are known, else at the top left after a clearing mode set.
enum class Panel { below_the_users_lines, top_left };

void expect_panel(const Session& run, Panel panel, int columns) {
    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    if (panel == Panel::below_the_users_lines) {
        EXPECT_EQ(mid.row_text(2), padded("user line 3", columns));
        EXPECT_EQ(mid.row_text(3), padded(title_line, columns));
        EXPECT_EQ(run.scrollback_lines(), 0);
    } else {
        EXPECT_EQ(mid.row_text(0), padded(title_line, columns));
        EXPECT_GE(run.scrollback_lines(), 3);
    }
}

struct OddTerminal {
    const char* name;
    int rows, columns;                // the emulator's
    int reported_rows, reported_columns;  // the pty's, -1 for the emulator's
    std::vector<std::pair<std::string, std::string>> environment;
    bool answers = true;
    std::string cursor_reply;         // instead of the emulator's reports
    std::vector<Step> during_query;
    Panel panel;
};

class OddTerminalRun : public testing::TestWithParam<OddTerminal> {};

TEST_P(OddTerminalRun, TakesOnlyTrueAnswersAndDrawsThePanelAccordingly) {
    const OddTerminal& odd = GetParam();
    Script script = script_with(odd.rows, odd.columns, user_lines(3));
    script.reported_rows = odd.reported_rows;
    script.reported_columns = odd.reported_columns;
    script.environment = odd.environment;
    script.answers_queries = odd.answers;
    script.cursor_reply = odd.cursor_reply;
    script.steps.insert(script.steps.begin(), odd.during_query.begin(), odd.during_query.end());
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    expect_panel(run, odd.panel, odd.columns);
    EXPECT_EQ(run.output().find("\033[-"), std::string::npos) << "no position taken from a garbled reply";
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, OddTerminalRun,
    testing::Values(
        OddTerminal{"NoSizeIsMeasured", 25, 80, 0, 0, {}, true, "", {}, Panel::below_the_users_lines},
        OddTerminal{"NoSizeIsMeasuredAsALargerSize", 30, 100, 0, 0, {}, true, "", {}, Panel::below_the_users_lines},
        OddTerminal{"NoSizeAndNoAnswersTakesTheEnvironment", 25, 80, 0, 0,
                    {{"LINES", "25"}, {"COLUMNS", "80"}}, false, "", {}, Panel::top_left},
        OddTerminal{"AnOverflowingReplyIsNoAnswer", 25, 80, -1, -1, {}, true, "\033[999999999999;-5R", {},
                    Panel::top_left},
        OddTerminal{"RowAndColumnZeroIsNoAnswer", 25, 80, -1, -1, {}, true, "\033[0;0R", {}, Panel::top_left},
        OddTerminal{"APositionOutsideTheTerminalIsNoAnswer", 25, 80, -1, -1, {}, true, "\033[30;90R", {},
                    Panel::top_left},
        OddTerminal{"ATypedAheadShiftF3IsAKeyNotTheAnswer", 25, 80, -1, -1, {}, true, "",
                    {type_at(Moment::query_sent, "\033[1;2R")}, Panel::below_the_users_lines}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The terminal grows from 80 x 25 to 100 x 40 during the pause and takes five lines back
// from its history, as many do. The page is drawn again at the top left, and the run
// ends with every cell of the new size blank.
TEST(ResizedTerminal, DrawsThePageAgainAtTheTopLeftAndEndsWithTheWholeTerminalBlank) {
    Script script = script_with(25, 80, user_lines(30));
    script.steps = {resize_at(Moment::title_shown, 40, 100), picture_at(Moment::title_redrawn)};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const Picture& redrawn = run.picture_during();
    ASSERT_TRUE(redrawn.taken);
    ASSERT_EQ(redrawn.cells.size(), 40u);
    int title_row = -1;
    for (int row = 0; row < 40; ++row) {
        if (redrawn.row_text(row).find("Vortane") != std::string::npos) {
            title_row = row;
        } else {
            EXPECT_EQ(redrawn.row_text(row), blank_row(100)) << "row " << row;
        }
    }
    EXPECT_EQ(title_row, 21) << "where the console printed it, counted from the top";
    expect_wiped(run.picture());
}

// A terminal without cursor addressing prints lines: the title lines come as plain text,
// and nothing else is sent, no query and no escape sequence.
TEST(LinePrintingTerminal, GetsThePanelAsPlainLinesAndNoEscapeSequence) {
    Script script = script_with(25, 80, user_lines(3));
    script.term = "dumb";
    script.steps.clear();
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const std::string trimmed_title = title_line.substr(0, title_line.find_last_not_of(' ') + 1);
    EXPECT_EQ(run.output(), trimmed_title + "\r\n\r\n");
    const Picture end = run.picture();
    EXPECT_EQ(end.row_text(3), padded(trimmed_title, 80));
    expect_settings_restored(run);
}

// Sizes in LINES and COLUMNS that no terminal has are no size at all: a terminal that tells
// none and answers nothing gets the clearing mode set of an unknown size, not a scroll per row
// of a hundred million rows.
TEST(SizeFromTheEnvironment, BeyondAnyTerminalIsNoSizeAndTheRunStaysSmall) {
    constexpr size_t most_output_bytes = 64 * 1024;  // a whole 80 x 25 page drawn a few times over
    Script script = script_with(25, 80, user_lines(3));
    script.reported_rows = 0;
    script.reported_columns = 0;
    script.answers_queries = false;
    script.environment = {{"LINES", "100000000"}, {"COLUMNS", "80"}};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_LT(run.output().size(), most_output_bytes);
    expect_settings_restored(run);
}

// An entry whose cursor addressing takes a string parameter cannot be used to address the
// cursor: the terminal gets plain lines, as one without cup does, and the run ends cleanly.
TEST(EntryWithAStringParameter, IsTakenAsATerminalWithoutCursorAddressing) {
    const TerminfoEntry entry(
        "vortane-string-cup|cursor addressing with a string parameter,\n"
        "\tcup=\\E[%i%p1%s;%p2%dH, use=xterm-256color,\n");
    ASSERT_TRUE(entry.compiled());
    Script script = script_with(25, 80, user_lines(3));
    script.term = "vortane-string-cup";
    script.environment = {{"TERMINFO", entry.directory()}};
    script.steps.clear();
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const std::string trimmed_title = title_line.substr(0, title_line.find_last_not_of(' ') + 1);
    EXPECT_EQ(run.output(), trimmed_title + "\r\n\r\n");
    expect_settings_restored(run);
}

}  // namespace term_odd_terminals_e2e_test
