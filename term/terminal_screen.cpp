// Frame output: synchronized update around the renderer's bytes, and the restore string for signals.
#include "term/terminal_screen.h"

#include <algorithm>

#include "term/emergency_restore.h"
#include "term/pen.h"

namespace term {

namespace {

const char begin_synchronized_update[] = "\033[?2026h";
const char end_synchronized_update[] = "\033[?2026l";
const char cancel_sequence = '\030';  // CAN ends an escape sequence a signal may have cut short

}  // namespace

TerminalScreen::TerminalScreen(Tty& tty, const Caps& caps, const ScreenSetup& setup, const PageView& start)
    : tty_(tty),
      caps_(caps),
      setup_(setup),
      renderer_(caps, setup.display, setup.rules, setup.size.rows, setup.size.columns, setup.start_cursor, start) {
    prepare_emergency_bytes(start);
}

void TerminalScreen::frame(const PageView& page) {
    follow_resize();
    out_.clear();
    renderer_.draw(page, out_);
    send(out_);
    prepare_emergency_bytes(page);
}

void TerminalScreen::finish(const PageView& page) {
    follow_resize();
    out_.clear();
    renderer_.draw(page, out_);
    renderer_.reset_pen(out_);
    if (!renderer_.cursor_shown()) {
        out_ += caps_.cursor_normal;
    }
    send(out_);
}

void TerminalScreen::follow_resize() {
    if (take_resize()) {
        setup_.size = tty_.size();
        renderer_.resize(setup_.size.rows, setup_.size.columns);
        restore_cursor_ = {-2, -2};
    }
}

void TerminalScreen::send(std::string& bytes) {
    if (bytes.empty()) {
        return;
    }
    if (setup_.synchronized_update) {
        bytes.insert(0, begin_synchronized_update);
        bytes += end_synchronized_update;
    }
    tty_.write_all(bytes);
    bytes_ += bytes.size();
    ++writes_;
}

// What a signal leaves: attributes reset, the whole screen scrolling again, and the
// cursor shown where the console's cursor is, so the shell's prompt follows the panel.
void TerminalScreen::prepare_emergency_bytes(const PageView& page) {
    const Place cursor{std::clamp(page.cursor_row, 0, std::max(setup_.size.rows - 1, 0)),
                       std::clamp(page.cursor_column, 0, std::max(setup_.size.columns - 1, 0))};
    if (cursor == restore_cursor_) {
        return;
    }
    restore_cursor_ = cursor;
    std::string bytes(1, cancel_sequence);
    if (setup_.synchronized_update) {
        bytes += end_synchronized_update;
    }
    bytes += caps_.exit_attributes;
    if (!caps_.change_scroll_region.empty() && setup_.size.rows > 0) {
        bytes += with_params(caps_.change_scroll_region, 0, setup_.size.rows - 1);
    }
    bytes += with_params(caps_.cursor_address, cursor.row, cursor.column);
    bytes += caps_.cursor_normal;
    set_emergency_bytes(bytes);
}

}  // namespace term
