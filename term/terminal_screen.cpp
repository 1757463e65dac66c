// Frame output: synchronized update around the renderer's bytes, and the pace the terminal's answers set.
#include "term/terminal_screen.h"

#include <algorithm>

#include "term/emergency_restore.h"
#include "term/reply_parser.h"
#include "term/restore_bytes.h"
#include "term/synchronized_update.h"

namespace term {

namespace {

// The longest wait at the end for answers still to come: a terminal that answered at
// start-up and then stops is not waited for longer than this.
constexpr int64_t last_answers_wait_ns = 2'000'000'000;
constexpr int64_t ns_per_ms = 1'000'000;

}  // namespace

TerminalScreen::TerminalScreen(Tty& tty, const Caps& caps, const ScreenSetup& setup, const PageView& start)
    : tty_(tty),
      caps_(caps),
      setup_(setup),
      renderer_(caps, setup.display, setup.rules, setup.size.rows, setup.size.columns, setup.start_cursor, start),
      pace_(setup.answers_status, setup.frame_ns) {
    prepare_emergency_bytes(start);
}

void TerminalScreen::frame(const PageView& page, int64_t now_ns) {
    if (lost_) {
        return;
    }
    follow_resize();
    follow_stop();
    take_answers(now_ns);
    if (!pace_.may_send()) {
        renderer_.note(page);  // the terminal has not taken the last frame yet
        prepare_emergency_bytes(page);
        return;
    }
    compose(page, pace_.budget_bytes(), held_);
    held_ = false;
    prepare_emergency_bytes(page);  // before the frame is on its way, so a signal that follows it finds them current
    send(out_, now_ns);
}

void TerminalScreen::note(const PageView& page) {
    if (lost_) {
        return;
    }
    renderer_.note(page);
    prepare_emergency_bytes(page);
    held_ = true;
}

void TerminalScreen::finish(const PageView& page, int64_t now_ns) {
    if (lost_) {
        return;
    }
    follow_resize();
    follow_stop();
    take_answers(now_ns);
    compose(page, Renderer::unlimited, held_);
    renderer_.reset_pen(out_);
    if (!renderer_.cursor_shown()) {
        out_ += caps_.cursor_normal;
    }
    send(out_, now_ns);
    if (unanswered_ > 0 && !lost_) {
        const int64_t wait_ns = std::min(pace_.time_to_answer_ns(now_ns), last_answers_wait_ns);
        unanswered_ = std::max(unanswered_ - tty_.await_status_reports(unanswered_, static_cast<int>(wait_ns / ns_per_ms)), 0);
        set_emergency_answers(unanswered_);
    }
}

// The bytes of the frame that shows page, in out_; after a stop, the whole page on a cleared screen.
// Changes held from frames not shown go out in the order they were made.
void TerminalScreen::compose(const PageView& page, size_t budget_bytes, bool in_order) {
    out_.clear();
    if (start_over_) {
        start_over_ = false;
        renderer_.start_over(out_);
        restore_cursor_.reset();
        budget_bytes = Renderer::unlimited;
    }
    renderer_.draw(page, out_, budget_bytes, in_order);
}

// Answers are read wherever the terminal gave one at start-up, also once it is taken as
// fast, so that a late answer is consumed here.
void TerminalScreen::take_answers(int64_t now_ns) {
    if (!setup_.answers_status) {
        return;
    }
    const int came = tty_.take_status_reports();
    unanswered_ = std::max(unanswered_ - came, 0);
    set_emergency_answers(unanswered_);
    pace_.look(now_ns, came);
}

// A window change that leaves the size as it was (or tells none, where it was measured) is no resize.
void TerminalScreen::follow_resize() {
    if (!take_resize()) {
        return;
    }
    const TerminalSize size = tty_.size();
    if (size.rows <= 0 || size.columns <= 0 || (size.rows == setup_.size.rows && size.columns == setup_.size.columns)) {
        return;
    }
    setup_.size = size;
    renderer_.resize(setup_.size.rows, setup_.size.columns);
    restore_cursor_.reset();
}

// Stopping, the run read the answers still to come, so that the shell would not get
// them; when none is left, the next frame goes out at once.
void TerminalScreen::follow_stop() {
    if (start_over_ && setup_.answers_status && emergency_answers() < unanswered_) {
        unanswered_ = emergency_answers();
        if (unanswered_ == 0) {
            pace_ = LinkPace(setup_.answers_status, setup_.frame_ns);
        }
    }
}

void TerminalScreen::send(std::string& bytes, int64_t now_ns) {
    if (bytes.empty()) {
        return;
    }
    if (pace_.asks()) {
        bytes += status_request;
        set_emergency_answers(++unanswered_);  // before the request is on its way
    }
    if (setup_.synchronized_update) {
        bytes.insert(0, begin_synchronized_update);
        bytes += end_synchronized_update;
    }
    lost_ = !tty_.write_all(bytes);
    pace_.sent(now_ns, bytes.size());
}

// The emergency bytes follow the console's cursor; they are rebuilt only when it moved.
void TerminalScreen::prepare_emergency_bytes(const PageView& page) {
    const Place cursor{std::clamp(page.cursor_row, 0, std::max(setup_.size.rows - 1, 0)),
                       std::clamp(page.cursor_column, 0, std::max(setup_.size.columns - 1, 0))};
    if (cursor == restore_cursor_) {
        return;
    }
    restore_cursor_ = cursor;
    set_emergency_bytes(restore_bytes(caps_, setup_.synchronized_update, setup_.size, cursor));
}

}  // namespace term
