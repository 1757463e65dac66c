// The window over the page: the page clipped to a smaller terminal, and the cells beyond it on a larger one.
#include <gtest/gtest.h>

#include "term/draw/window.h"

namespace term_window_test {

using term::PageView;

constexpr uint16_t title_cell = 0x0F41;

// A page of the user's rows, with the first cells of row 1 written by the program.
PageView small_page() {
    PageView page;
    page.rows = 3;
    page.columns = 4;
    for (int r = 0; r < page.rows; ++r) {
        page.cells.insert(page.cells.end(), 4, term::unknown_cell(r));
    }
    page.cells[4] = title_cell;
    page.cells[5] = term::blank_cell;
    page.cursor_row = 2;
    page.cursor_column = 1;
    page.cursor_visible = false;
    page.mode_sets = 1;
    return page;
}

TEST(Window, BeyondThePageMirrorsTheUsersCellsAndIsBlankWhereThePageCellWasWritten) {
    const PageView page = small_page();
    PageView window;
    term::build_window(page, 5, 10, window);
    ASSERT_EQ(window.rows, 5);
    ASSERT_EQ(window.columns, 10);
    ASSERT_EQ(window.cells.size(), 50u);
    EXPECT_EQ(window.at(1, 0), title_cell) << "inside, the page's own cell";
    EXPECT_EQ(window.at(1, 4), term::blank_cell) << "beyond a written cell: blank, never the program's text";
    EXPECT_EQ(window.at(1, 6), term::unknown_cell(1)) << "beyond the user's cell: that row's mark";
    EXPECT_EQ(window.at(0, 9), term::unknown_cell(0));
    EXPECT_EQ(window.at(1, 8), term::blank_cell) << "a second page width on, the same";
    EXPECT_EQ(window.at(3, 2), term::unknown_cell(0)) << "below the page, the row modulo the page's";
    EXPECT_EQ(window.at(4, 1), term::blank_cell);
    EXPECT_EQ(window.at(4, 7), term::unknown_cell(1)) << "below and right, both modulo";
    EXPECT_EQ(window.cursor_row, 2);
    EXPECT_EQ(window.cursor_column, 1);
    EXPECT_FALSE(window.cursor_visible);
    EXPECT_EQ(window.mode_sets, 1);
}

TEST(Window, ASmallerTerminalGetsThePageClipped) {
    const PageView page = small_page();
    PageView window;
    term::build_window(page, 2, 3, window);
    ASSERT_EQ(window.cells.size(), 6u);
    EXPECT_EQ(window.at(0, 2), term::unknown_cell(0));
    EXPECT_EQ(window.at(1, 0), title_cell);
    EXPECT_EQ(window.at(1, 1), term::blank_cell);
}

TEST(Window, APageInNoTextModeGivesAnEmptyWindow) {
    PageView page;
    page.text = false;
    PageView window = small_page();
    term::build_window(page, 25, 80, window);
    EXPECT_FALSE(window.text);
    EXPECT_EQ(window.rows, 0);
    EXPECT_TRUE(window.cells.empty());
}

}  // namespace term_window_test
