// Scroll recognition: the marks of the user's rows and the printed rows tell how far the page moved.
#include <gtest/gtest.h>

#include <algorithm>

#include "term/draw/scroll_detect.h"

namespace term_scroll_detect_test {

term::PageView page_of_marks(int rows, int columns) {
    term::PageView page;
    page.rows = rows;
    page.columns = columns;
    for (int r = 0; r < rows; ++r) {
        page.cells.insert(page.cells.end(), static_cast<size_t>(columns), term::unknown_cell(r));
    }
    return page;
}

// Moves rows 0 to bottom up by count, blanking the rows that come in.
void scroll(term::PageView& page, int bottom, int count) {
    for (int r = 0; r <= bottom; ++r) {
        for (int c = 0; c < page.columns; ++c) {
            page.cells[static_cast<size_t>(r * page.columns + c)] =
                r + count <= bottom ? page.cells[static_cast<size_t>((r + count) * page.columns + c)] : term::blank_cell;
        }
    }
}

TEST(FindScroll, RecognisesTheConsoleAreaAndTheWholePageMovingUp) {
    for (const auto& [bottom, count] : {std::pair{23, 1}, std::pair{23, 3}, std::pair{24, 2}, std::pair{23, 20}}) {
        const term::PageView before = page_of_marks(25, 80);
        term::PageView after = before;
        scroll(after, bottom, count);
        const term::Scroll found = term::find_scroll(before.cells, after, 25);
        EXPECT_EQ(found.bottom, bottom) << count;
        EXPECT_EQ(found.count, count) << bottom;
    }
}

TEST(FindScroll, SeesNoScrollWhenRowsStayOrOnlyBlankRowsCouldHaveMoved) {
    term::PageView before = page_of_marks(25, 80);
    term::PageView after = before;
    after.cells[5 * 80 + 3] = 0x0741;
    EXPECT_EQ(term::find_scroll(before.cells, after, 25).count, 0);

    before.cells.assign(before.cells.size(), term::blank_cell);
    after = before;
    scroll(after, 23, 2);
    EXPECT_EQ(term::find_scroll(before.cells, after, 25).count, 0);
}

// A row the program wrote part of after it moved up is still the user's row where the rest
// of it is: on a page with few rows to go by, that row alone tells the scroll.
TEST(FindScroll, KnowsAMovedRowThatTheProgramPartlyWroteOver) {
    for (const int rows : {3, 25}) {
        const term::PageView before = page_of_marks(rows, 80);
        term::PageView after = before;
        scroll(after, rows - 2, 1);
        std::fill_n(after.cells.begin() + (rows - 3) * 80, 40, uint16_t{0x0F41});
        const term::Scroll found = term::find_scroll(before.cells, after, rows);
        EXPECT_EQ(found.bottom, rows - 2) << rows << " rows";
        EXPECT_EQ(found.count, 1) << rows << " rows";
    }
}

// The window the terminal shows: the first rows of a page, or a page with rows of the user's below it.
term::PageView window_of(const term::PageView& page, int rows) {
    term::PageView window = page_of_marks(rows, page.columns);
    std::copy_n(page.cells.begin(), std::min(rows, page.rows) * page.columns, window.cells.begin());
    return window;
}

TEST(FindScroll, APageTallerThanTheTerminalScrollsTheTerminalsWholeScreen) {
    const term::PageView before = page_of_marks(25, 80);
    term::PageView after = before;
    scroll(after, 23, 1);
    const term::Scroll found = term::find_scroll(window_of(before, 20).cells, window_of(after, 20), 25);
    EXPECT_EQ(found.bottom, 19);
    EXPECT_EQ(found.count, 1);
}

TEST(FindScroll, ATerminalTallerThanThePageScrollsThePagesRowsOnly) {
    for (const int bottom : {23, 24}) {
        const term::PageView before = page_of_marks(25, 80);
        term::PageView after = before;
        scroll(after, bottom, 2);
        const term::Scroll found = term::find_scroll(window_of(before, 30).cells, window_of(after, 30), 25);
        EXPECT_EQ(found.bottom, bottom);
        EXPECT_EQ(found.count, 2);
    }
}

// A scroll of the console's area and one of the whole page line up as many rows once the row
// that came up is written over; the one that keeps the user's cells where the page has them wins.
TEST(FindScroll, OfTwoScrollsThatLineUpAsManyRowsTakesTheOneThatKeepsTheUsersCells) {
    for (const int bottom : {23, 24}) {
        const term::PageView before = page_of_marks(25, 80);
        term::PageView after = before;
        scroll(after, bottom, 1);
        for (int c = 0; c < 40; ++c) {
            after.cells[static_cast<size_t>(23 * 80 + c)] = static_cast<uint16_t>(0x0F41 + c % 20);
        }
        const term::Scroll found = term::find_scroll(before.cells, after, 25);
        EXPECT_EQ(found.bottom, bottom);
        EXPECT_EQ(found.count, 1) << bottom;
    }
}

}  // namespace term_scroll_detect_test
