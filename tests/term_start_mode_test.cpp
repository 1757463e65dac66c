// The terminal's size chooses the mode the adapter starts in: a supported text mode, or one that makes the console set its own.
#include <gtest/gtest.h>

#include "term/start_mode.h"

namespace {

using term::Display;

struct Case {
    Display display;
    int rows;
    int columns;
    bool cursor_known;
    uint8_t mode;
    uint8_t mode_rows;
    bool supported;
};

class StartModeTable : public testing::TestWithParam<Case> {};

TEST_P(StartModeTable, MatchesTheTerminalSize) {
    const Case& c = GetParam();
    const term::StartMode mode = term::start_mode_for(c.display, c.rows, c.columns, c.cursor_known);
    EXPECT_EQ(mode.mode, c.mode);
    EXPECT_EQ(mode.rows, c.mode_rows);
    EXPECT_EQ(mode.supported, c.supported);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartModeTable,
    testing::Values(Case{Display::colour, 25, 80, true, 0x03, 25, true},
                    Case{Display::colour, 43, 80, true, 0x03, 43, true},
                    Case{Display::colour, 50, 80, true, 0x03, 50, true},
                    Case{Display::colour, 25, 40, true, 0x01, 25, true},
                    // Sizes of no text mode the console prints on: graphics of the same width.
                    Case{Display::colour, 24, 80, true, 0x12, 25, false},
                    Case{Display::colour, 30, 40, true, 0x0D, 25, false},
                    Case{Display::colour, 25, 132, true, 0x12, 25, false},
                    // Without the cursor position the start cannot be placed: a clearing mode set instead.
                    Case{Display::colour, 25, 80, false, 0x12, 25, false},
                    Case{Display::monochrome, 25, 80, true, 0x07, 25, true},
                    Case{Display::monochrome, 50, 80, true, 0x08, 25, false},
                    Case{Display::monochrome, 25, 40, true, 0x08, 25, false}));

}  // namespace
