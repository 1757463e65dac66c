// build/vortane at the sizes terminals come in: the panel under the user's own lines, the wipe across the whole window, a blank end.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "term_e2e_support.h"

namespace term_sizes_e2e_test {

using namespace e2e;
using pty_harness::picture_at;
using pty_harness::resize_at;
using pty_harness::resume_at;
using pty_harness::say_at;
using pty_harness::signal_at;
using pty_harness::Step;

// Lines that reach the last column, with no blank in them, so that every cell shows the user's text.
std::string full_line(int number, int columns) {
    std::string line = "L" + std::to_string(number) + "-";
    for (int c = static_cast<int>(line.size()); c < columns; ++c) {
        line += static_cast<char>('a' + (number + c) % 26);
    }
    return line.substr(0, static_cast<size_t>(columns));
}

constexpr int lines_above = 6;  // lines already in the history before the run

// A screenful of full lines, the history holding a few more, and the cursor on the last row.
std::string screenful(int rows, int columns) {
    std::string text;
    for (int i = 1; i < rows + lines_above; ++i) {
        text += full_line(i, columns) + "\r\n";
    }
    return text;
}

struct Size {
    const char* name;
    int rows, columns;
    bool mono;
    int title_row;       // where the panel's title stands during the pause
    int lines_scrolled;  // lines the run sends to the history
};

class SizedTerminal : public testing::TestWithParam<Size> {};

TEST_P(SizedTerminal, ShowsThePanelUnderTheUsersLinesWipesAcrossTheWholeWindowAndEndsBlank) {
    const Size& size = GetParam();
    Script script = script_with(size.rows, size.columns, screenful(size.rows, size.columns));
    script.steps.push_back(picture_at(Moment::wipe_begun));
    if (size.mono) {
        script.environment.push_back({"NO_COLOR", "1"});
    }
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    ASSERT_EQ(run.pictures().size(), 2u);

    // The pause: the title right under the user's last line and the one before it, blank rows below.
    const int last_line = size.rows + lines_above - 1;
    const Picture& pause = run.pictures()[0];
    const std::string title = padded(title_line.substr(0, std::min<size_t>(40, size.columns)), size.columns);
    EXPECT_EQ(pause.row_text(size.title_row), title);
    EXPECT_EQ(pause.row_text(size.title_row - 1), full_line(last_line, size.columns));
    EXPECT_EQ(pause.row_text(size.title_row - 2), full_line(last_line - 1, size.columns));
    for (int row = size.title_row + 1; row < size.rows; ++row) {
        EXPECT_EQ(pause.row_text(row), blank_row(size.columns)) << "row " << row;
    }

    // A frame into the wipe: some of the user's cells blank in every whole band of eight
    // columns across the width, beyond column 80 too, and some still showing.
    const Picture& wiping = run.pictures()[1];
    int kept = 0;
    std::vector<int> wiped_in_band(static_cast<size_t>(size.columns / 8), 0);
    for (int row = 0; row < size.title_row; ++row) {
        for (int column = 0; column < size.columns; ++column) {
            const bool blank = wiping.cells[static_cast<size_t>(row)][static_cast<size_t>(column)].text == " ";
            kept += !blank;
            if (column / 8 < static_cast<int>(wiped_in_band.size())) {
                wiped_in_band[static_cast<size_t>(column / 8)] += blank;
            }
        }
    }
    EXPECT_GT(kept, 0);
    for (size_t band = 0; band < wiped_in_band.size(); ++band) {
        EXPECT_GT(wiped_in_band[band], 0) << "columns " << band * 8 << " to " << band * 8 + 7;
    }

    expect_wiped(run.picture());
    EXPECT_EQ(run.scrollback_lines(), lines_above + size.lines_scrolled);
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizedTerminal,
    testing::Values(
        // 80x25 clipped: its scrolling area is the whole terminal, which scrolls twice for the panel.
        Size{"Vga80x24", 24, 80, false, 21, 2},
        // 80x43 clipped to 40 rows, and 40 columns beyond it: the terminal scrolls a row first,
        // so that the panel's second line is seen too.
        Size{"Vga120x40", 40, 120, false, 38, 1},
        // 80x50 and 120 columns beyond it: the console scrolls its area, all rows but the last.
        Size{"Vga200x50", 50, 200, false, 46, 3},
        // 80x50 and ten rows below it: the terminal scrolls first, so its last lines are the page's rows.
        Size{"Vga100x60", 60, 100, false, 46, 13},
        Size{"Mono80x40", 40, 80, true, 21, 18},
        // 80x25 and 52 columns beyond it, which the console's scrolls move with their rows.
        Size{"Vga132x25", 25, 132, false, 21, 3},
        // 40x43 clipped to 30 rows: the 40-column page covers as much as an 80-column one.
        Size{"Vga40x30", 30, 40, false, 28, 1},
        // 40x25 clipped to 30 columns and 15 rows.
        Size{"Vga30x15", 15, 30, false, 13, 1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The user's last line ends at a column, and the terminal has fewer rows than the page: the
// rows under the cursor are the page's, but the terminal does not show them. The title still
// comes right under the user's line, whether it starts on the cursor's row or the next one.
struct LowCursor {
    const char* name;
    int rows, columns;
    int cursor_column;  // counted from 1, on the terminal's last row
    bool title_on_cursor_row;  // the title fits the rest of the cursor's row
};

class CursorOnTheLastRow : public testing::TestWithParam<LowCursor> {};

TEST_P(CursorOnTheLastRow, ShowsTheTitleUnderTheUsersLine) {
    const LowCursor& low = GetParam();
    const std::string typed(static_cast<size_t>(low.cursor_column - 1), '0');
    Script script = script_with(low.rows, low.columns, screenful(low.rows, low.columns) + typed);
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    ASSERT_EQ(run.pictures().size(), 1u);
    const Picture& pause = run.pictures()[0];
    int title_row = -1;
    for (int row = 0; row < low.rows && title_row < 0; ++row) {
        title_row = pause.row_text(row).find("Vortane version 1.35") != std::string::npos ? row : -1;
    }
    ASSERT_GT(title_row, 0) << "no title on the terminal";
    const int user_row = low.title_on_cursor_row ? title_row : title_row - 1;
    const std::string title = low.title_on_cursor_row ? typed + title_line : padded(title_line, low.columns);
    EXPECT_EQ(pause.row_text(title_row), padded(title, low.columns));
    EXPECT_EQ(pause.row_text(user_row - 1), full_line(low.rows + lines_above - 1, low.columns));
    if (!low.title_on_cursor_row) {
        EXPECT_EQ(pause.row_text(user_row), padded(typed, low.columns));
    }
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CursorOnTheLastRow,
    testing::Values(
        // 80x43 on 26 rows, the cursor in the last column.
        LowCursor{"Vga80x26AtColumn80", 26, 80, 80, false},
        // 80x43 on 30 rows, the title too wide for the rest of the cursor's row.
        LowCursor{"Vga100x30AtColumn60", 30, 100, 60, false},
        LowCursor{"Vga100x30AtColumn80", 30, 100, 80, false},
        // 80x50 on 45 rows.
        LowCursor{"Vga200x45AtColumn60", 45, 200, 60, false},
        LowCursor{"Vga200x45AtColumn80", 45, 200, 80, false},
        // Right of the page's last column: the title starts on the next row.
        LowCursor{"Vga200x45AtColumn150", 45, 200, 150, false},
        // The cursor's row holds the title: it stays there, the second line below it.
        LowCursor{"Vga100x30AtColumn20", 30, 100, 20, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// What else may happen to a run keeps working at sizes other than a text mode's: the run
// ends with every cell of the terminal blank, the cursor home and the settings given back.
struct Disturbance {
    const char* name;
    int rows, columns;
    bool mono;
    int64_t link_bytes_per_s;
    bool job_control;
    std::vector<Step> steps;
};

class DisturbedRun : public testing::TestWithParam<Disturbance> {};

TEST_P(DisturbedRun, EndsWithTheWholeTerminalBlank) {
    const Disturbance& disturbance = GetParam();
    Script script = script_with(disturbance.rows, disturbance.columns,
                                screenful(disturbance.rows, disturbance.columns));
    script.steps = disturbance.steps;
    script.link_bytes_per_s = disturbance.link_bytes_per_s;
    script.job_control = disturbance.job_control;
    if (disturbance.mono) {
        script.environment.push_back({"NO_COLOR", "1"});
    }
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DisturbedRun,
    testing::Values(
        Disturbance{"SlowLinkAt120x40", 40, 120, false, 1920, false, {}},
        Disturbance{"StoppedAndContinuedAt80x24", 24, 80, false, 0, true,
                    {signal_at(Moment::title_shown, SIGTSTP),
                     say_at(Moment::stopped, "\r\n[1]+  Stopped    vortane\r\n$ fg\r\n"),
                     resume_at(Moment::stopped)}},
        Disturbance{"GrownFrom80x24To150x40", 24, 80, false, 0, false, {resize_at(Moment::title_shown, 40, 150)}},
        Disturbance{"ShrunkFromMono80x40To30x15", 40, 80, true, 0, false, {resize_at(Moment::title_shown, 15, 30)}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_sizes_e2e_test
