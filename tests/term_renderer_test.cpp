// The renderer against a libvterm terminal: only the program's changes are drawn, scrolls and mode sets
// move the user's lines as a PC would, drawing is clipped, and a banded wipe stays within its byte budget.
#include <gtest/gtest.h>
#include <malloc.h>
#include <vterm.h>

#include <algorithm>
#include <string>

#include "term/draw/page_view.h"
#include "term/draw/renderer.h"
#include "term_test_caps.h"

namespace term_renderer_test {

using term::PageView;
using term::Place;

constexpr uint16_t bright_blank = 0x0F20;

class RendererTest : public testing::Test {
protected:
    void open_terminal(int rows, int columns, int user_rows) {
        rows_ = rows;
        columns_ = columns;
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
            ++*static_cast<int*>(user);
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, &pushed_);
        vterm_screen_reset(screen_, 1);
        for (int i = 1; i <= user_rows; ++i) {
            apply("user line " + std::to_string(i) + (i < rows ? "\n" : ""));
        }
    }
    void TearDown() override {
        if (vt_ != nullptr) vterm_free(vt_);
    }

    // A page as the front end starts it: every row marked as the user's.
    static PageView marked_page(int rows, int columns, int cursor_row) {
        PageView page;
        page.rows = rows;
        page.columns = columns;
        for (int r = 0; r < rows; ++r) {
            page.cells.insert(page.cells.end(), static_cast<size_t>(columns), term::unknown_cell(r));
        }
        page.cursor_row = cursor_row;
        return page;
    }
    static void put(PageView& page, int row, int column, const std::string& text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i) {
            page.cells[static_cast<size_t>(row * page.columns + column) + i] =
                static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(text[i]));
        }
    }

    term::Renderer renderer_for(const PageView& start, Place cursor) {
        return term::Renderer(caps_, term::Display::colour, {&caps_, true, 8}, rows_, columns_, cursor, start);
    }

    // Feeds bytes as the tty would pass them on: LF leaves as CR LF.
    void apply(const std::string& bytes) {
        std::string sent;
        for (const char c : bytes) {
            sent += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        vterm_input_write(vt_, sent.data(), sent.size());
    }
    void draw(term::Renderer& renderer, const PageView& page) {
        std::string out;
        renderer.draw(page, out);
        bytes_ += out.size();
        apply(out);
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }
    std::string row_text(int row) const {
        std::string s;
        for (int c = 0; c < columns_; ++c) {
            const uint32_t ch = cell(row, c).chars[0];
            s += ch == 0 ? ' ' : static_cast<char>(ch);
        }
        return s;
    }
    std::string padded(const std::string& text) const {
        return text + std::string(static_cast<size_t>(columns_) - text.size(), ' ');
    }

    term::Caps caps_ = xterm_like_caps();
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    int pushed_ = 0;
    int rows_ = 0;
    int columns_ = 0;
    size_t bytes_ = 0;
};

TEST_F(RendererTest, AnUnchangedPageSendsNothing) {
    open_terminal(25, 80, 3);
    const PageView page = marked_page(25, 80, 3);
    term::Renderer renderer = renderer_for(page, {3, 0});
    std::string out;
    renderer.draw(page, out);
    EXPECT_EQ(out, "");
}

TEST_F(RendererTest, DrawsTheProgramsCellsAndLeavesTheUsersLinesAsTheyAre) {
    open_terminal(25, 80, 3);
    PageView page = marked_page(25, 80, 3);
    term::Renderer renderer = renderer_for(page, {3, 0});
    put(page, 3, 0, "   Title   ", 0x0F);
    page.cursor_visible = false;
    draw(renderer, page);

    EXPECT_EQ(row_text(0), padded("user line 1"));
    EXPECT_EQ(row_text(2), padded("user line 3"));
    EXPECT_EQ(row_text(3), padded("   Title"));
    EXPECT_TRUE(cell(3, 3).attrs.bold);
}

TEST_F(RendererTest, BlanksWrittenOverTheUsersLinesClearThem) {
    open_terminal(25, 80, 3);
    PageView page = marked_page(25, 80, 3);
    term::Renderer renderer = renderer_for(page, {3, 0});
    page.cells.assign(page.cells.size(), term::blank_cell);
    draw(renderer, page);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
}

TEST_F(RendererTest, AScrolledConsoleAreaScrollsTheTerminalAndKeepsItsLastRow) {
    open_terminal(25, 80, 25);
    PageView page = marked_page(25, 80, 24);
    term::Renderer renderer = renderer_for(page, {24, 11});
    // Three scrolls of rows 0 to 23, the title printed on the way.
    PageView scrolled = marked_page(25, 80, 23);
    for (int r = 0; r <= 20; ++r) {
        std::fill_n(scrolled.cells.begin() + r * 80, 80, term::unknown_cell(r + 3));
    }
    std::fill_n(scrolled.cells.begin() + 21 * 80, 3 * 80, bright_blank);
    put(scrolled, 21, 10, "Title", 0x0F);
    draw(renderer, scrolled);

    EXPECT_EQ(row_text(0), padded("user line 4"));
    EXPECT_EQ(row_text(20), padded("user line 24"));
    EXPECT_EQ(row_text(21), padded(std::string(10, ' ') + "Title"));
    EXPECT_EQ(row_text(22), padded(""));
    EXPECT_EQ(row_text(24), padded("user line 25"));
    EXPECT_LT(bytes_, 80u) << "only the title is drawn; the rest is the terminal's own scrolling";
}

// A terminal taller than the page scrolls first, once, so that its cursor's row is the last
// of the console's scrolling area and the user's last lines are the page's rows.
TEST_F(RendererTest, ATallerTerminalScrollsUpFirstIntoItsHistory) {
    open_terminal(30, 80, 29);
    const PageView page = marked_page(25, 80, 23);
    term::Renderer renderer(caps_, term::Display::colour, {&caps_, true, 8}, rows_, columns_, {29, 0}, page, 6);
    EXPECT_TRUE(renderer.start_scroll_pending());
    draw(renderer, page);
    EXPECT_FALSE(renderer.start_scroll_pending());
    EXPECT_EQ(pushed_, 6);
    EXPECT_EQ(row_text(0), padded("user line 7"));
    EXPECT_EQ(row_text(22), padded("user line 29"));
    for (int r = 23; r < 30; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
    std::string out;
    renderer.draw(page, out);
    EXPECT_EQ(out, "") << "only the first draw scrolls";
}

TEST_F(RendererTest, AModeSetPushesTheUsersLinesIntoHistoryInsteadOfErasingThem) {
    open_terminal(30, 100, 4);
    PageView page;
    page.text = false;
    term::Renderer renderer = renderer_for(page, {4, 0});
    PageView text_page = marked_page(25, 80, 0);
    text_page.cells.assign(text_page.cells.size(), term::blank_cell);
    text_page.mode_sets = 1;
    put(text_page, 0, 10, "Title", 0x0F);
    std::string out;
    renderer.draw(text_page, out);
    apply(out);

    EXPECT_EQ(pushed_, 5);
    EXPECT_EQ(out.find("\033[3J"), std::string::npos) << "the history is never erased";
    EXPECT_EQ(row_text(0), padded(std::string(10, ' ') + "Title"));
    for (int r = 1; r < 30; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
}

TEST_F(RendererTest, DrawingIsClippedToASmallerTerminal) {
    open_terminal(20, 60, 0);
    PageView page = marked_page(25, 80, 0);
    page.cells.assign(page.cells.size(), term::blank_cell);
    term::Renderer renderer = renderer_for(page, {0, 0});
    put(page, 5, 10, "Y", 0x07);
    put(page, 5, 70, "X", 0x07);
    put(page, 22, 0, "Z", 0x07);
    draw(renderer, page);
    std::string all;
    for (int r = 0; r < 20; ++r) all += row_text(r);
    EXPECT_EQ(all.find('X'), std::string::npos);
    EXPECT_EQ(all.find('Z'), std::string::npos);
    EXPECT_EQ(row_text(5), padded(std::string(10, ' ') + "Y"));
}

TEST_F(RendererTest, ColoursAndBlinkFollowTheAttributes) {
    open_terminal(25, 80, 0);
    PageView page = marked_page(25, 80, 0);
    term::Renderer renderer = renderer_for(page, {0, 0});
    put(page, 1, 0, "A", 0x1E);
    put(page, 1, 1, "B", 0x8F);
    put(page, 1, 2, "C", 0x07);
    draw(renderer, page);
    const VTermScreenCell a = cell(1, 0), b = cell(1, 1), c = cell(1, 2);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&a.fg));
    EXPECT_EQ(a.fg.indexed.idx, 11);
    EXPECT_EQ(a.bg.indexed.idx, 4);
    EXPECT_TRUE(b.attrs.bold);
    EXPECT_TRUE(b.attrs.blink);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&b.fg));
    EXPECT_FALSE(c.attrs.bold);
    EXPECT_FALSE(c.attrs.blink);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
}

TEST_F(RendererTest, TheCursorIsHiddenWhileTheModelHidesItAndShownWhereTheModelPutsIt) {
    open_terminal(25, 80, 3);
    PageView page = marked_page(25, 80, 3);
    term::Renderer renderer = renderer_for(page, {3, 0});
    page.cursor_visible = false;
    std::string out;
    renderer.draw(page, out);
    EXPECT_EQ(out, caps_.cursor_invisible);
    page.cursor_visible = true;
    page.cursor_row = 0;
    page.cursor_column = 0;
    out.clear();
    renderer.draw(page, out);
    EXPECT_EQ(out, caps_.cursor_home + caps_.cursor_normal);
}

// The wipe's order: eight passes, each one cell of every band of eight, rows top to bottom;
// a VGA frame shows a hundred cells.
TEST_F(RendererTest, ABandedWipeCostsAtMostFiveBytesACell) {
    open_terminal(25, 80, 3);
    PageView page = marked_page(25, 80, 3);
    term::Renderer renderer = renderer_for(page, {3, 0});
    put(page, 3, 0, "          Vortane version 1.35          ", 0x0F);
    page.cursor_visible = false;
    page.cursor_row = 5;
    draw(renderer, page);
    bytes_ = 0;
    int in_frame = 0;
    for (const int start : {4, 3, 5, 2, 6, 1, 7, 0}) {
        for (int cell = 0; cell < 250; ++cell) {
            page.cells[static_cast<size_t>(start + 8 * cell)] = term::blank_cell;
            if (++in_frame == 100) {
                draw(renderer, page);
                in_frame = 0;
            }
        }
    }
    draw(renderer, page);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
    EXPECT_LE(static_cast<double>(bytes_) / 2000.0, 5.0);
}


// Blank runs: a frame that blanks many cells erases them where the terminal can, and the
// terminal then shows exactly what drawing each cell would have shown. The program has
// written every row but row 5, which still shows the user's line where it keeps its mark.
struct BlankRun {
    const char* name;
    int terminal_columns;
    void (*blank)(PageView& page);  // makes the wanted page from one full of text
    bool without_erases;            // the terminal has no ech, el or ed
    const char* sent;               // a sequence the frame uses
    const char* not_sent[3];        // sequences it must not use
};

constexpr int users_row = 5;

void fill(PageView& page, int row, int column, int cells, uint16_t cell) {
    std::fill_n(page.cells.begin() + row * page.columns + column, cells, cell);
}

const BlankRun blank_runs[] = {
    {"RestOfARowIsClearedToItsEnd", 80, [](PageView& p) { fill(p, 5, 20, 60, term::blank_cell); }, false,
     "\033[K", {"\033[J", "X"}},
    {"ARunInsideARowIsErasedByCharacters", 80, [](PageView& p) { fill(p, 5, 20, 20, term::blank_cell); }, false,
     "\033[20X", {"\033[K", "\033[J"}},
    {"RestOfThePageIsClearedToTheEndOfTheScreen", 80,
     [](PageView& p) { fill(p, 10, 5, 15 * 80 - 5, term::blank_cell); }, false, "\033[J", {"\033[K", "X"}},
    {"BrightBlanksEraseLikePlainOnes", 80, [](PageView& p) { fill(p, 5, 20, 60, bright_blank); }, false,
     "\033[K", {"\033[1m"}},
    {"ColouredBlanksAreDrawnInTheirColour", 80, [](PageView& p) { fill(p, 5, 20, 60, 0x1720); }, false, "\033[44m",
     {"\033[K", "X", "\033[J"}},
    {"WithoutEraseCapabilitiesEachCellIsDrawn", 80,
     [](PageView& p) { fill(p, 10, 5, 15 * 80 - 5, term::blank_cell); }, true, " ", {"\033[K", "X", "\033[J"}},
    // Cells right of the page show the user's text while the page cell at their column
    // modulo 80 does, and are blank once it has been written.
    {"ColumnsBeyondANarrowerPageFollowTheCellsTheyMirror", 100,
     [](PageView& p) { fill(p, 5, 20, 60, term::blank_cell); fill(p, 10, 0, 15 * 80, term::blank_cell); }, false,
     "\033[60X", {"\033[K"}},
    {"TheUsersCellsInsideABlankRunStay", 80,
     [](PageView& p) { fill(p, 5, 0, 80, term::blank_cell); fill(p, 5, 30, 10, term::unknown_cell(5)); }, false,
     "\033[30X", {"\033[J"}},
};

class BlankRunRenderer : public RendererTest, public testing::WithParamInterface<BlankRun> {};

TEST_P(BlankRunRenderer, ErasesWhereTheResultIsThePlainBlankAndShowsThePageExactly) {
    const BlankRun& run = GetParam();
    open_terminal(25, run.terminal_columns, 0);
    const std::string beyond(static_cast<size_t>(run.terminal_columns - 80), '#');
    for (int r = 0; r < 25; ++r) {
        apply("\033[" + std::to_string(r + 1) + ";1H" + std::string(80, static_cast<char>('a' + r % 26)) + beyond);
    }
    apply("\033[H");
    if (run.without_erases) {
        caps_.clear_to_end_of_screen.clear();
        caps_.clear_to_end_of_line.clear();
        caps_.erase_chars.clear();
    }
    PageView page = marked_page(25, 80, 0);
    term::Renderer renderer = renderer_for(page, {0, 0});
    for (int r = 0; r < 25; ++r) {
        if (r != users_row) fill(page, r, 0, 80, static_cast<uint16_t>(0x0700 | ('A' + r % 26)));
    }
    draw(renderer, page);
    PageView wanted = page;
    run.blank(wanted);
    std::string out;
    renderer.draw(wanted, out);
    apply(out);

    EXPECT_NE(out.find(run.sent), std::string::npos) << out;
    for (const char* absent : run.not_sent) {
        if (absent != nullptr) {
            EXPECT_EQ(out.find(absent), std::string::npos) << absent << " in " << out;
        }
    }
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < run.terminal_columns; ++c) {
            const VTermScreenCell shown = cell(r, c);
            const char glyph = shown.chars[0] == 0 ? ' ' : static_cast<char>(shown.chars[0]);
            if (c >= 80) {
                EXPECT_EQ(glyph, term::is_unknown(wanted.at(r, c % 80)) ? '#' : ' ') << r << "," << c;
                continue;
            }
            const uint16_t want = wanted.at(r, c);
            const char expected = term::is_unknown(want) ? static_cast<char>('a' + r % 26) : static_cast<char>(want);
            ASSERT_EQ(glyph, expected) << r << "," << c;
            EXPECT_EQ(VTERM_COLOR_IS_DEFAULT_BG(&shown.bg), (want >> 8) != 0x17) << r << "," << c;
            EXPECT_FALSE(shown.attrs.bold) << r << "," << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, BlankRunRenderer, testing::ValuesIn(blank_runs),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A whole page going blank costs a home and a clear, whatever it showed before.
// Blanks of 07h drawn one by one after bold text are the plain blank, not a bold one that
// merely looks alike: the pen is reset, once.
TEST_F(RendererTest, BlanksDrawnAfterBoldTextAreInThePlainRendition) {
    open_terminal(25, 80, 0);
    caps_.clear_to_end_of_screen.clear();
    caps_.clear_to_end_of_line.clear();
    caps_.erase_chars.clear();
    PageView page = marked_page(25, 80, 0);
    term::Renderer renderer = renderer_for(page, {0, 0});
    page.cells.assign(page.cells.size(), term::blank_cell);
    put(page, 3, 10, "Vortane version 1.35", 0x0F);
    draw(renderer, page);
    page.cells.assign(page.cells.size(), term::blank_cell);
    std::string out;
    renderer.draw(page, out);
    apply(out);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            ASSERT_FALSE(cell(r, c).attrs.bold) << r << "," << c;
        }
    }
    EXPECT_EQ(out.find("\033[m"), out.rfind("\033[m")) << "one reset";
}

TEST_F(RendererTest, ABlankPageIsAHomeAndAClear) {
    open_terminal(25, 80, 25);
    PageView page = marked_page(25, 80, 24);
    term::Renderer renderer = renderer_for(page, {24, 11});
    put(page, 3, 0, "Title", 0x0F);
    draw(renderer, page);
    page.cells.assign(page.cells.size(), term::blank_cell);
    page.cursor_row = 0;
    page.cursor_column = 0;
    std::string out;
    renderer.draw(page, out);
    EXPECT_EQ(out, "\033[H\033[m\033[J");
    apply(out);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
    EXPECT_EQ(out.find("\033[3J"), std::string::npos);
}

// A link that takes a frame only now and then: each draw may carry a budget of bytes, and
// then shows the oldest changes first, so the wipe still runs down the screen in steps.
class BudgetedWipe : public RendererTest, public testing::WithParamInterface<size_t> {
protected:
    // The wipe's cells in the order it writes them, and the frame of the model that writes each.
    static std::vector<int> wipe_order() {
        std::vector<int> order;
        for (const int start : {4, 3, 5, 2, 6, 1, 7, 0}) {
            for (int cell = 0; cell < 250; ++cell) order.push_back(start + 8 * cell);
        }
        return order;
    }
    static constexpr int cells_a_frame = 100;
    // Every frame that has a blank on the terminal came before every frame that has none.
    void expect_shown_in_order(const std::vector<int>& order) {
        int newest_started = -1;
        int oldest_unfinished = static_cast<int>(order.size()) / cells_a_frame;
        for (size_t i = 0; i < order.size(); ++i) {
            const int frame = static_cast<int>(i) / cells_a_frame;
            const uint32_t shown = cell(order[i] / 80, order[i] % 80).chars[0];
            const bool blank = shown == ' ' || shown == 0;
            if (blank) newest_started = std::max(newest_started, frame);
            if (!blank) oldest_unfinished = std::min(oldest_unfinished, frame);
        }
        EXPECT_LE(newest_started, oldest_unfinished);
    }
};

TEST_P(BudgetedWipe, ShowsTheOldestChangesFirstWithinTheBudgetAndEndsExact) {
    const size_t budget = GetParam();
    constexpr size_t one_cell_at_most = 40;  // a move, a pen change and the cell, past the budget's end
    open_terminal(25, 80, 0);
    PageView page = marked_page(25, 80, 0);
    term::Renderer renderer = renderer_for(page, {0, 0});
    page.cells.assign(page.cells.size(), 0x0700 | 'X');
    page.cursor_visible = false;
    draw(renderer, page);

    const std::vector<int> order = wipe_order();
    int frames_drawn = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        page.cells[static_cast<size_t>(order[i])] = term::blank_cell;
        if ((i + 1) % cells_a_frame != 0) continue;
        if ((i + 1) / cells_a_frame % 3 != 0) {
            renderer.note(page);  // the terminal has not taken the last frame yet
            continue;
        }
        std::string out;
        renderer.draw(page, out, budget);
        apply(out);
        ++frames_drawn;
        EXPECT_LE(out.size(), budget + one_cell_at_most) << "frame " << i / cells_a_frame;
        expect_shown_in_order(order);
    }
    page.cursor_visible = true;
    page.cursor_row = 0;
    page.cursor_column = 0;
    std::string last;
    renderer.draw(page, last);
    apply(last);
    EXPECT_GE(frames_drawn, 3);
    EXPECT_LE(last.size(), 20u) << "the rest of a blank page is a clear";
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, BudgetedWipe, testing::Values(size_t{30}, size_t{200}, size_t{1500}),
                         [](const auto& test_case) { return std::to_string(test_case.param) + "Bytes"; });

// A terminal larger than the page, every cell of it showing the user's text: a cell beyond
// the page (right of it, below it, or both, in whole and partial strips) shows the user's
// text exactly while the page cell it mirrors does, after every draw, whatever the budget,
// and once everything is drawn the terminal is the window the page makes.
class BeyondThePage : public RendererTest, public testing::WithParamInterface<size_t> {
protected:
    static constexpr int page_rows = 3;
    static constexpr int page_columns = 4;
    static constexpr int rows = 8;      // two whole strips below the page and part of a third
    static constexpr int columns = 10;  // one whole strip right of it and part of a second
    static constexpr uint16_t title_cell = 0x0F00 | 'X';

    void open_full_terminal() {
        open_terminal(rows, columns, 0);
        for (int r = 0; r < rows; ++r) {
            apply(std::string(static_cast<size_t>(columns), static_cast<char>('a' + r)) + (r + 1 < rows ? "\n" : ""));
        }
    }
    bool users_text(int row, int column) const {
        const uint32_t shown = cell(row, column).chars[0];
        return shown >= 'a' && shown <= 'z';
    }
    void expect_beyond_follows_page(const std::string& when) const {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (r < page_rows && c < page_columns) continue;
                EXPECT_EQ(users_text(r, c), users_text(r % page_rows, c % page_columns))
                    << when << ": row " << r << ", column " << c;
            }
        }
    }
};

TEST_P(BeyondThePage, ShowsEachCellBeyondAsItsPageCellInEveryDraw) {
    const size_t budget = GetParam();
    open_full_terminal();
    PageView page = marked_page(page_rows, page_columns, 2);
    page.cursor_visible = false;
    term::Renderer renderer = renderer_for(page, {rows - 1, columns - 1});
    std::vector<PageView> moments;
    // The title on the last row; the console's area (rows 0 and 1) scrolled; then a banded
    // wipe, a cell at a time, every other column first.
    page.cells[static_cast<size_t>(2 * page_columns + 1)] = title_cell;
    page.cells[static_cast<size_t>(2 * page_columns + 2)] = title_cell;
    moments.push_back(page);
    std::copy_n(page.cells.begin() + page_columns, page_columns, page.cells.begin());
    std::fill_n(page.cells.begin() + page_columns, page_columns, term::blank_cell);
    moments.push_back(page);
    for (const int first : {1, 0}) {
        for (int r = 0; r < page_rows; ++r) {
            for (int c = first; c < page_columns; c += 2) {
                page.cells[static_cast<size_t>(r * page_columns + c)] = term::blank_cell;
                moments.push_back(page);
            }
        }
    }
    for (size_t i = 0; i < moments.size(); ++i) {
        std::string out;
        renderer.draw(moments[i], out, budget);
        apply(out);
        expect_beyond_follows_page("draw " + std::to_string(i));
    }
    for (int i = 0; i < 3 * page_rows * page_columns; ++i) {
        std::string out;
        renderer.draw(page, out, budget);
        apply(out);
        expect_beyond_follows_page("the draw after the last change");
    }
    for (int r = 0; r < rows; ++r) {
        EXPECT_EQ(row_text(r), padded("")) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, BeyondThePage,
                         testing::Values(size_t{1}, size_t{6}, size_t{25}, term::Renderer::unlimited),
                         [](const auto& test_case) {
                             return test_case.param == term::Renderer::unlimited ? std::string("Unlimited")
                                                                                 : std::to_string(test_case.param) + "Bytes";
                         });

// Bytes the heap holds, in its arena and in blocks of their own.
size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The largest window there is, 9,999 by 9,999 cells over an 80x50 page: what the renderer keeps
// is bounded by the page and the window's rows and columns, never by its cells, and a page cell
// written over the user's text is drawn with each of its 25,000 mirrors, once.
TEST_F(RendererTest, AHugeWindowKeepsStateForThePageAndDrawsEveryMirror) {
    constexpr int huge = 9999;
    constexpr size_t most_kept_bytes = 64u << 20;  // the window has 100 million cells
    rows_ = huge;
    columns_ = huge;
    PageView page = marked_page(50, 80, 3);
    page.cursor_visible = false;
    const size_t heap_before = heap_in_use();
    term::Renderer renderer = renderer_for(page, {3, 0});
    std::string out;
    renderer.draw(page, out);
    EXPECT_EQ(out, caps_.cursor_invisible) << "the user's text is left as it is";

    page.cells[5] = term::blank_cell;  // row 0, column 5
    out.clear();
    renderer.draw(page, out);
    const int mirrors_a_row = (huge - 5 + 79) / 80;  // columns 6, 86, ... counted from 1
    const int mirrors_a_column = (huge + 49) / 50;   // rows 1, 51, ...
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), mirrors_a_row * mirrors_a_column);
    out.clear();
    renderer.draw(page, out);
    EXPECT_EQ(out, "") << "nothing is drawn twice";
    EXPECT_LT(heap_in_use() - heap_before, most_kept_bytes);
}

}  // namespace term_renderer_test
