// A terminal of any size is laid over the modelled PC: the text mode covering most of it, the cursor's place on the page, the first scroll.
#include <gtest/gtest.h>

#include <string>

#include "term/layout.h"

namespace term_layout_test {

using model::Adapter;

struct Case {
    const char* name;
    Adapter adapter;
    int rows, columns;          // the terminal's
    int cursor_row, cursor_column;  // -1: not known
    uint8_t mode, mode_rows, mode_columns;
    bool text;
    int page_row, page_column;  // where the console starts (text modes)
    int start_scroll;
};

class LayoutTable : public testing::TestWithParam<Case> {};

TEST_P(LayoutTable, PicksTheModeCoveringMostOfTheTerminalAndPlacesTheCursorOnIt) {
    const Case& c = GetParam();
    const term::Layout layout = term::layout_for(c.adapter, c.rows, c.columns, {c.cursor_row, c.cursor_column});
    EXPECT_EQ(layout.mode, c.mode);
    EXPECT_EQ(layout.rows, c.mode_rows);
    EXPECT_EQ(layout.columns, c.mode_columns);
    EXPECT_EQ(layout.text, c.text);
    if (c.text) {
        EXPECT_EQ(layout.cursor, (term::Place{c.page_row, c.page_column}));
    }
    EXPECT_EQ(layout.start_scroll_rows, c.start_scroll);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutTable,
    testing::Values(
        // The text modes' own sizes are those modes.
        Case{"Vga80x25", Adapter::vga, 25, 80, 24, 0, 0x03, 25, 80, true, 24, 0, 0},
        Case{"Vga80x43", Adapter::vga, 43, 80, 42, 0, 0x03, 43, 80, true, 42, 0, 0},
        Case{"Vga80x50", Adapter::vga, 50, 80, 10, 5, 0x03, 50, 80, true, 10, 5, 0},
        Case{"Vga40x25", Adapter::vga, 25, 40, 3, 0, 0x01, 25, 40, true, 3, 0, 0},
        Case{"Vga40x50", Adapter::vga, 50, 40, 49, 0, 0x01, 50, 40, true, 49, 0, 0},
        // Smaller than a page: that page, clipped; its scrolling area is the whole terminal at 80x24.
        Case{"Vga80x24", Adapter::vga, 24, 80, 23, 0, 0x03, 25, 80, true, 23, 0, 0},
        Case{"Vga120x40", Adapter::vga, 40, 120, 39, 0, 0x03, 43, 80, true, 38, 0, 1},
        Case{"Vga100x25", Adapter::vga, 25, 100, 24, 0, 0x03, 25, 80, true, 24, 0, 0},
        // Two rows or more short of the page, the terminal does not show where the console
        // would scroll: a cursor on its last row goes up one, so the row under it is seen.
        Case{"Vga80x26CursorInTheLastColumn", Adapter::vga, 26, 80, 25, 79, 0x03, 43, 80, true, 24, 79, 1},
        Case{"Vga200x45", Adapter::vga, 45, 200, 44, 59, 0x03, 50, 80, true, 43, 59, 1},
        Case{"Vga200x45CursorFarRight", Adapter::vga, 45, 200, 44, 149, 0x03, 50, 80, true, 43, 79, 1},
        Case{"Vga100x30CursorAboveTheLastRow", Adapter::vga, 30, 100, 28, 59, 0x03, 43, 80, true, 28, 59, 0},
        Case{"Vga80x1", Adapter::vga, 1, 80, 0, 0, 0x03, 25, 80, true, 0, 0, 0},
        // Narrow terminals take the 40-column page, as it covers as much and leaves less unseen.
        Case{"Vga30x20", Adapter::vga, 20, 30, 19, 0, 0x01, 25, 40, true, 18, 0, 1},
        Case{"Vga40x43", Adapter::vga, 43, 40, 0, 0, 0x01, 43, 40, true, 0, 0, 0},
        // Larger than every page: the largest; the terminal scrolls so its cursor is in the scrolling area.
        Case{"Vga200x50", Adapter::vga, 50, 200, 49, 0, 0x03, 50, 80, true, 49, 0, 0},
        Case{"Vga80x60", Adapter::vga, 60, 80, 59, 0, 0x03, 50, 80, true, 48, 0, 11},
        Case{"Vga80x60CursorHigh", Adapter::vga, 60, 80, 30, 0, 0x03, 50, 80, true, 30, 0, 0},
        // A cursor right of the page's last column stands in it.
        Case{"Vga150x40CursorFarRight", Adapter::vga, 40, 150, 12, 130, 0x03, 43, 80, true, 12, 79, 0},
        // The monochrome adapter has its 80x25 mode only.
        Case{"Mda80x25", Adapter::mda, 25, 80, 5, 0, 0x07, 25, 80, true, 5, 0, 0},
        Case{"Mda80x40", Adapter::mda, 40, 80, 39, 0, 0x07, 25, 80, true, 23, 0, 16},
        Case{"Mda80x40CursorOnThePagesLastRow", Adapter::mda, 40, 80, 24, 0, 0x07, 25, 80, true, 23, 0, 1},
        Case{"Mda30x15", Adapter::mda, 15, 30, 14, 0, 0x07, 25, 80, true, 13, 0, 1},
        Case{"Hercules120x40", Adapter::hercules, 40, 120, 39, 0, 0x07, 25, 80, true, 23, 0, 16},
        // The EGA has 43 rows at most, the CGA 25.
        Case{"Ega80x50", Adapter::ega, 50, 80, 49, 0, 0x03, 43, 80, true, 41, 0, 8},
        Case{"Cga120x40", Adapter::cga, 40, 120, 39, 0, 0x03, 25, 80, true, 23, 0, 16},
        // Without the cursor the start cannot be placed: a graphics mode of the width, which the console replaces.
        Case{"VgaCursorUnknown", Adapter::vga, 25, 80, -1, -1, 0x12, 25, 80, false, 0, 0, 0},
        Case{"Vga40ColumnsCursorUnknown", Adapter::vga, 25, 40, -1, -1, 0x0D, 25, 40, false, 0, 0, 0},
        Case{"CgaCursorUnknown", Adapter::cga, 25, 80, -1, -1, 0x06, 25, 80, false, 0, 0, 0},
        Case{"MdaCursorUnknown", Adapter::mda, 25, 80, -1, -1, 0x08, 25, 80, false, 0, 0, 0},
        Case{"SizeUnknown", Adapter::vga, 0, 0, 3, 0, 0x12, 25, 80, false, 0, 0, 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_layout_test
