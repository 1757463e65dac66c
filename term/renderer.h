// Brings the terminal from what it shows to what the modelled page shows, sending only the differences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "term/cell_style.h"
#include "term/cursor_motion.h"
#include "term/page_view.h"
#include "term/terminal_caps.h"

namespace term {

class Renderer {
public:
    // start is the page the model begins with (marked cells where the terminal keeps
    // the user's lines); start_cursor is where the terminal's cursor stands, if known.
    Renderer(const Caps& caps, Display display, MotionRules rules, int terminal_rows, int terminal_columns,
             Place start_cursor, const PageView& start);

    // The terminal has a new size; drawing is clipped to it from now on, and the next
    // draw clears it and draws the page again, the user's lines going to the history.
    void resize(int terminal_rows, int terminal_columns);

    // Appends the bytes that make the terminal show page; nothing when it already does.
    void draw(const PageView& page, std::string& out) { draw(page, out, unlimited); }
    // The same, but the cells stop once budget_bytes have been appended: the changes are
    // taken in the order the noted pages made them, and what is left waits for the next draw.
    // in_order takes them so also without a budget.
    void draw(const PageView& page, std::string& out, size_t budget_bytes, bool in_order = false);
    // Records the page at a moment the terminal is not drawn, for the order of the changes.
    void note(const PageView& page);

    static constexpr size_t unlimited = static_cast<size_t>(-1);

    // Appends what resets the terminal's attributes, if they are not reset already.
    void reset_pen(std::string& out) { use_pen(Style{}, out); }

    // The terminal holds what others drew meanwhile: appends what clears it, and the next
    // draw draws the whole page. The rendition and the cursor may be anything by now.
    void start_over(std::string& out);

    bool cursor_shown() const { return cursor_shown_; }

private:
    void clear_for_mode_set(const PageView& page, std::string& out);
    void scroll(int bottom, int count, std::string& out);
    void draw_in_order(const PageView& page, size_t stop_at, std::string& out);
    bool draw_cells(const PageView& page, uint32_t up_to, size_t stop_at, std::string& out);
    void draw_cell(int row, int column, uint16_t cell, std::string& out);
    void erase(int row, int column, int cells, const std::string& sequence, const std::vector<uint16_t>& wanted,
               int region_columns, std::string& out);
    bool looks_same(uint16_t cell, uint16_t before) const;
    bool erases_to(uint16_t cell) const;
    void move_to(int row, int column, std::string& out);
    void use_pen(const Style& pen, std::string& out);
    void show_cursor(const PageView& page, std::string& out);

    const Caps& caps_;
    Display display_;
    MotionRules rules_;
    int terminal_rows_;
    int terminal_columns_;
    int user_rows_;  // rows from the top that may hold the user's lines
    std::vector<uint16_t> shown_;  // what the terminal shows, laid out as the page
    int rows_;
    int columns_;
    Style pen_;
    Place cursor_;
    bool cursor_shown_ = true;
    int mode_sets_;
    bool layout_lost_ = false;  // resized since the last draw
    std::vector<uint16_t> noted_;  // the page as last drawn or noted
    std::vector<uint32_t> noted_at_;  // for each cell, the note at which it last changed
    uint32_t notes_ = 0;
};

}  // namespace term
