// The frame diff: a mode set scrolls the user's lines out, a scroll is done with the terminal's own
// scrolling, and every cell whose look changed is drawn with the cheapest motion and pen change,
// or erased with its blank neighbours where that is shorter.
#include "term/renderer.h"

#include <algorithm>

#include "term/erase_runs.h"
#include "term/pen.h"
#include "term/scroll_detect.h"

namespace term {

namespace {

char glyph_of(uint16_t cell, const Style& style) {
    const uint8_t character = static_cast<uint8_t>(cell & 0xFF);
    return style.invisible ? ' ' : text_of(character);
}

// A blank shows neither bold nor blink, so a blank that wants them may do without them
// where the pen lacks them; a blank that does not want them never takes them from the pen,
// so that 0720h is the plain blank in the terminal's grid too.
Style pen_for_cell(const Style& wanted, char glyph, const Style& pen) {
    Style result = wanted;
    if (glyph == ' ') {
        result.bold = wanted.bold && pen.bold;
        result.blink = wanted.blink && pen.blink;
    }
    return result;
}

}  // namespace

Renderer::Renderer(const Caps& caps, Display display, MotionRules rules, int terminal_rows,
                   int terminal_columns, Place start_cursor, const PageView& start)
    : caps_(caps),
      display_(display),
      rules_(rules),
      terminal_rows_(terminal_rows),
      terminal_columns_(terminal_columns),
      user_rows_(start_cursor.row >= 0 ? std::min(start_cursor.row + 1, terminal_rows) : terminal_rows),
      shown_(start.cells),
      rows_(start.rows),
      columns_(start.columns),
      cursor_(start_cursor),
      mode_sets_(start.mode_sets),
      noted_(start.cells),
      noted_at_(start.cells.size(), 0) {}

void Renderer::resize(int terminal_rows, int terminal_columns) {
    terminal_rows_ = terminal_rows;
    terminal_columns_ = terminal_columns;
    cursor_ = Place{};  // the terminal may have moved it while reflowing
    layout_lost_ = true;
}

void Renderer::draw(const PageView& page, std::string& out, size_t budget_bytes, bool in_order) {
    note(page);
    if (!page.cursor_visible && cursor_shown_) {
        out += caps_.cursor_invisible;
        cursor_shown_ = false;
    }
    if (layout_lost_) {
        // Reflowing, or taking lines back from its history, the terminal may have moved
        // anything anywhere: all of it goes to the history, and the page is drawn afresh.
        layout_lost_ = false;
        user_rows_ = user_rows_ > 0 ? terminal_rows_ : 0;
        clear_for_mode_set(page, out);
    }
    if (page.mode_sets != mode_sets_) {
        mode_sets_ = page.mode_sets;
        clear_for_mode_set(page, out);
    }
    if (page.text && (page.rows != rows_ || page.columns != columns_)) {
        rows_ = page.rows;
        columns_ = page.columns;
        shown_.assign(page.cells.size(), blank_cell);
    }
    if (page.text && page.cells != shown_) {
        const Scroll found = find_scroll(shown_, page, terminal_rows_);
        if (found.count > 0) {
            scroll(found.bottom, found.count, out);
        }
        if (budget_bytes != unlimited) {
            draw_in_order(page, out.size() + budget_bytes, out);
        } else if (in_order) {
            draw_in_order(page, unlimited, out);
        } else {
            draw_cells(page, ~uint32_t{0}, unlimited, out);
        }
    }
    show_cursor(page, out);
}

void Renderer::note(const PageView& page) {
    if (!page.text) {
        return;
    }
    ++notes_;
    if (noted_.size() != page.cells.size()) {
        noted_ = page.cells;
        noted_at_.assign(page.cells.size(), notes_);
        return;
    }
    for (size_t i = 0; i < noted_.size(); ++i) {
        if (page.cells[i] != noted_[i]) {
            noted_[i] = page.cells[i];
            noted_at_[i] = notes_;
        }
    }
}

// The changes of the oldest note first, then of the next, each drawn as a frame of its
// own would draw it, until the budget is spent: a program that draws in a pattern is
// seen drawing it in that pattern, only in fewer steps.
void Renderer::draw_in_order(const PageView& page, size_t stop_at, std::string& out) {
    const int rows = std::min(page.rows, terminal_rows_);
    const int columns = std::min(page.columns, terminal_columns_);
    std::vector<uint32_t> notes;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t at = static_cast<size_t>(r * columns_ + c);
            if (!is_unknown(page.cells[at]) && !looks_same(page.cells[at], shown_[at])) {
                notes.push_back(noted_at_[at]);
            }
        }
    }
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    for (const uint32_t up_to : notes) {
        if (!draw_cells(page, up_to, stop_at, out)) {
            return;
        }
    }
}

// A mode set clears the screen: the user's lines scroll up into the terminal's
// history instead of being erased, and whatever is left below them is cleared.
// They go one index at a time: some terminals erase, rather than scroll, when
// told to scroll by a whole screen at once, and keep no history of it.
void Renderer::clear_for_mode_set(const PageView& page, std::string& out) {
    use_pen(Style{}, out);
    move_to(terminal_rows_ - 1, 0, out);
    for (int i = 0; i < user_rows_; ++i) {
        out += caps_.scroll_forward;
    }
    cursor_ = Place{};
    user_rows_ = 0;
    move_to(0, 0, out);
    out += caps_.clear_to_end_of_screen;
    rows_ = page.rows;
    columns_ = page.columns;
    shown_.assign(page.cells.size(), blank_cell);
}

void Renderer::start_over(std::string& out) {
    out += caps_.exit_attributes;
    pen_ = Style{};
    cursor_shown_ = true;  // so that the next draw hides it if the page wants it hidden
    cursor_ = Place{};
    move_to(0, 0, out);
    out += caps_.clear_to_end_of_screen;
    user_rows_ = 0;
    shown_.assign(shown_.size(), blank_cell);
}

// Scrolls rows 0 to bottom of the terminal up by count, as the page did.
void Renderer::scroll(int bottom, int count, std::string& out) {
    const bool whole_screen = bottom == terminal_rows_ - 1;
    if (!whole_screen && caps_.change_scroll_region.empty()) {
        return;  // the changed cells are redrawn instead; lines the terminal alone knows stay put
    }
    use_pen(Style{}, out);  // lines scrolled in take the current background on many terminals
    if (!whole_screen) {
        out += with_params(caps_.change_scroll_region, 0, bottom);
        cursor_ = Place{};  // setting the region homes the cursor on some terminals, not on others
    }
    move_to(bottom, 0, out);
    if (count > 1 && !caps_.scroll_forward_n.empty()) {
        out += with_params(caps_.scroll_forward_n, count);
    } else {
        for (int i = 0; i < count; ++i) {
            out += caps_.scroll_forward;
        }
    }
    if (!whole_screen) {
        out += with_params(caps_.change_scroll_region, 0, terminal_rows_ - 1);
        cursor_ = Place{};
    }
    const auto row_start = [&](int row) { return shown_.begin() + row * columns_; };
    std::copy(row_start(count), row_start(bottom + 1), row_start(0));
    std::fill(row_start(bottom + 1 - count), row_start(bottom + 1), blank_cell);
}

// The visible region row by row: each differing cell changed by note up_to or before is
// drawn, or erased together with the blank cells after it where that is shorter. False
// when the budget ran out (out reached stop_at) before the last of them.
bool Renderer::draw_cells(const PageView& page, uint32_t up_to, size_t stop_at, std::string& out) {
    const int rows = std::min(page.rows, terminal_rows_);
    const int columns = std::min(page.columns, terminal_columns_);
    std::vector<uint16_t> wanted(static_cast<size_t>(rows * columns));
    std::vector<CellNeed> needs(wanted.size());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t at = static_cast<size_t>(r * columns + c);
            const size_t page_at = static_cast<size_t>(r * columns_ + c);
            const uint16_t cell = noted_at_[page_at] <= up_to ? page.cells[page_at] : shown_[page_at];
            wanted[at] = cell;
            needs[at].differs = !is_unknown(cell) && !looks_same(cell, shown_[page_at]);
            needs[at].erasable = erases_to(cell);
        }
    }
    const EraseRuns runs(caps_, std::move(needs), rows, columns, page.columns >= terminal_columns_,
                         page.rows >= terminal_rows_);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t at = static_cast<size_t>(r * columns + c);
            const uint16_t cell = wanted[at];
            if (is_unknown(cell) || cell == shown_[static_cast<size_t>(r * columns_ + c)]) {
                continue;
            }
            if (out.size() >= stop_at) {
                return false;
            }
            const EraseChoice choice = runs.at(r, c);
            if (choice.how == Erase::rest_of_screen) {
                erase(r, c, choice.cells, caps_.clear_to_end_of_screen, wanted, columns, out);
                return true;
            }
            if (choice.how == Erase::rest_of_row) {
                erase(r, c, choice.cells, caps_.clear_to_end_of_line, wanted, columns, out);
                break;
            }
            if (choice.how == Erase::characters) {
                erase(r, c, choice.cells, with_params(caps_.erase_chars, choice.cells), wanted, columns, out);
                c += choice.cells - 1;
                continue;
            }
            draw_cell(r, c, cell, out);
        }
    }
    return true;
}

// A cell the terminal shows already, in glyph and in every part of the rendition a glyph shows.
bool Renderer::looks_same(uint16_t cell, uint16_t before) const {
    if (cell == before) {
        return true;
    }
    if (is_unknown(before)) {
        return false;
    }
    const Style wanted = pen_for(style_of(static_cast<uint8_t>(cell >> 8), display_), caps_);
    const char glyph = glyph_of(cell, style_of(static_cast<uint8_t>(cell >> 8), display_));
    const Style had = pen_for(style_of(static_cast<uint8_t>(before >> 8), display_), caps_);
    return glyph == glyph_of(before, style_of(static_cast<uint8_t>(before >> 8), display_)) &&
           pen_for_cell(wanted, glyph, had) == had;
}

// What an erase in the plain rendition leaves: a blank with the terminal's own colours.
bool Renderer::erases_to(uint16_t cell) const {
    if (is_unknown(cell)) {
        return false;
    }
    const Style style = style_of(static_cast<uint8_t>(cell >> 8), display_);
    const char glyph = glyph_of(cell, style);
    return glyph == ' ' && pen_for_cell(pen_for(style, caps_), glyph, Style{}) == Style{};
}

// Erases cells from row, column on with sequence, which leaves the cursor where it is.
void Renderer::erase(int row, int column, int cells, const std::string& sequence,
                     const std::vector<uint16_t>& wanted, int region_columns, std::string& out) {
    move_to(row, column, out);
    use_pen(Style{}, out);
    out += sequence;
    const int from = row * region_columns + column;
    for (int i = from; i < from + cells; ++i) {
        shown_[static_cast<size_t>(i / region_columns * columns_ + i % region_columns)] =
            wanted[static_cast<size_t>(i)];
    }
}

void Renderer::draw_cell(int row, int column, uint16_t cell, std::string& out) {
    const size_t at = static_cast<size_t>(row * columns_ + column);
    const uint16_t before = shown_[at];
    shown_[at] = cell;
    if (looks_same(cell, before)) {
        return;
    }
    const Style wanted = pen_for(style_of(static_cast<uint8_t>(cell >> 8), display_), caps_);
    const char glyph = glyph_of(cell, style_of(static_cast<uint8_t>(cell >> 8), display_));
    const bool last_cell = row == terminal_rows_ - 1 && column == terminal_columns_ - 1;
    if (last_cell && caps_.auto_margins && !caps_.wrap_glitch) {
        return;  // writing there would scroll the whole screen
    }
    move_to(row, column, out);
    use_pen(pen_for_cell(wanted, glyph, pen_), out);
    out += glyph;
    if (column + 1 < terminal_columns_) {
        cursor_ = {row, column + 1};
    } else {
        // At the right margin the cursor waits there or wraps, as the terminal does it.
        cursor_ = caps_.auto_margins && !caps_.wrap_glitch ? Place{row + 1, 0} : Place{row, -1};
    }
}

void Renderer::move_to(int row, int column, std::string& out) {
    move_cursor(rules_, cursor_, {row, column}, out);
    cursor_ = {row, column};
}

void Renderer::use_pen(const Style& pen, std::string& out) {
    if (pen != pen_) {
        change_pen(caps_, pen_, pen, out);
        pen_ = pen;
    }
}

void Renderer::show_cursor(const PageView& page, std::string& out) {
    if (!page.cursor_visible) {
        return;
    }
    const int row = std::clamp(page.cursor_row, 0, std::max(terminal_rows_ - 1, 0));
    const int column = std::clamp(page.cursor_column, 0, std::max(terminal_columns_ - 1, 0));
    move_to(row, column, out);
    if (!cursor_shown_) {
        out += caps_.cursor_normal;
        cursor_shown_ = true;
    }
}

}  // namespace term
