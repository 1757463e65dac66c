// What the end-to-end suites share: the texts they expect and the checks of a terminal given back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "term_pty_harness.h"

namespace e2e {

using pty_harness::Moment;
using pty_harness::Picture;
using pty_harness::Script;
using pty_harness::Session;

inline const std::string title_line = std::string(10, ' ') + "Vortane version 1.35" + std::string(10, ' ');
// Lines "user line 1" ... each ended, so the cursor stands in column 1 of the row after them.
inline std::string user_lines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        lines += "user line " + std::to_string(i) + "\r\n";
    }
    return lines;
}

inline std::string padded(const std::string& text, int width) {
    return text + std::string(static_cast<size_t>(width) - text.size(), ' ');
}

inline std::string blank_row(int width) {
    return std::string(static_cast<size_t>(width), ' ');
}

inline int exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// The run over: every cell blank, in the plain rendition, the cursor visible in the top-left corner.
inline void expect_wiped(const Picture& end) {
    for (size_t row = 0; row < end.cells.size(); ++row) {
        EXPECT_EQ(end.row_text(static_cast<int>(row)), blank_row(static_cast<int>(end.cells[row].size())))
            << "row " << row;
        for (size_t column = 0; column < end.cells[row].size(); ++column) {
            const pty_harness::Cell& cell = end.cells[row][column];
            const bool plain = !cell.bold && !cell.underline && !cell.reverse && !cell.blink &&
                               cell.default_foreground && cell.default_background;
            if (!plain) {
                ADD_FAILURE() << "row " << row << ", column " << column << " keeps a rendition";
                return;
            }
        }
    }
    EXPECT_EQ(end.cursor_row, 0);
    EXPECT_EQ(end.cursor_column, 0);
    EXPECT_TRUE(end.cursor_visible);
}

inline void expect_settings_restored(const Session& run) {
    EXPECT_EQ(run.settings_after().c_lflag, run.settings_before().c_lflag);
    EXPECT_EQ(run.settings_after().c_iflag, run.settings_before().c_iflag);
    EXPECT_EQ(run.settings_after().c_oflag, run.settings_before().c_oflag);
    EXPECT_EQ(run.settings_after().c_cc[VMIN], run.settings_before().c_cc[VMIN]);
}

// Cases that check what a run does and in what order, not how long it takes, run the whole
// PC ten times as fast; those of slow links and of the display's pace keep the PC's own time.
inline const std::vector<std::string> faster_pc = {"--speed=10"};

// The terminal reports synchronized update, so that frames can be told apart, and a
// picture is taken once the frame holding the title has been drawn: during the pause.
inline Script script_with(int rows, int columns, const std::string& lines) {
    Script script;
    script.arguments = faster_pc;
    script.rows = rows;
    script.columns = columns;
    script.user_lines = lines;
    script.reports_sync = true;
    script.steps.push_back(picture_at(Moment::title_shown));
    return script;
}

}  // namespace e2e
