// The terminal's size chooses the mode the adapter starts in: a supported text mode, or one that makes the console set its own.
#include <gtest/gtest.h>

#include "term/start_mode.h"

namespace {

using model::Adapter;

struct Case {
    Adapter adapter;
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
    const term::StartMode mode = term::start_mode_for(c.adapter, c.rows, c.columns, c.cursor_known);
    EXPECT_EQ(mode.mode, c.mode);
    EXPECT_EQ(mode.rows, c.mode_rows);
    EXPECT_EQ(mode.supported, c.supported);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartModeTable,
    testing::Values(Case{Adapter::vga, 25, 80, true, 0x03, 25, true},
                    Case{Adapter::vga, 43, 80, true, 0x03, 43, true},
                    Case{Adapter::vga, 50, 80, true, 0x03, 50, true},
                    Case{Adapter::vga, 25, 40, true, 0x01, 25, true},
                    // Sizes of no text mode the console prints on: graphics of the same width.
                    Case{Adapter::vga, 24, 80, true, 0x12, 25, false},
                    Case{Adapter::vga, 30, 40, true, 0x0D, 25, false},
                    Case{Adapter::vga, 25, 132, true, 0x12, 25, false},
                    // Without the cursor position the start cannot be placed: a clearing mode set instead.
                    Case{Adapter::vga, 25, 80, false, 0x12, 25, false},
                    Case{Adapter::mda, 25, 80, true, 0x07, 25, true},
                    Case{Adapter::mda, 50, 80, true, 0x08, 25, false},
                    Case{Adapter::mda, 25, 40, true, 0x08, 25, false},
                    Case{Adapter::hercules, 25, 80, true, 0x07, 25, true},
                    Case{Adapter::hercules, 24, 80, true, 0x08, 25, false},
                    // The smaller adapters: only the text modes their fonts allow, and graphics they have.
                    Case{Adapter::ega, 43, 80, true, 0x03, 43, true},
                    Case{Adapter::ega, 50, 80, true, 0x10, 25, false},
                    Case{Adapter::ega, 30, 40, true, 0x0D, 25, false},
                    Case{Adapter::cga, 25, 80, true, 0x03, 25, true},
                    Case{Adapter::cga, 25, 40, true, 0x01, 25, true},
                    Case{Adapter::cga, 43, 80, true, 0x06, 25, false},
                    Case{Adapter::cga, 25, 40, false, 0x04, 25, false}));

}  // namespace
