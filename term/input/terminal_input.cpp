// Reading the terminal one byte at a time while answers are due, the start-up request's answers until its last,
// the frames' status reports, and the keys among them given back in order.
#include "term/input/terminal_input.h"

#include <algorithm>

namespace term {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
// Late start-up answers are waited for at most this long after the request, in all.
constexpr int64_t longest_start_wait_ns = 3'000'000'000;
// With one answer seen, the rest are due within this many of its round trips, and some more.
constexpr int round_trips_for_the_rest = 4;
constexpr int64_t round_trip_slack_ns = 100'000'000;
// With the rate seen, the last is due within this many times the soonest it can come.
constexpr int64_t rate_bound_factor = 2;
// However late the answers were said to be due, a restore waits no longer than this for them.
constexpr int64_t longest_restore_wait_ns = 3'000'000'000;
// An answer begun at a deadline has the rest of its bytes on the way: they are waited for this long.
constexpr int64_t rest_of_answer_wait_ns = 100'000'000;
constexpr size_t everything_chunk = 256;

}  // namespace

void TerminalInput::attach(int fd, TerminalSignals* signals) {
    own_port_ = std::make_unique<TtyPort>(fd, signals, push_);
    attach(*own_port_);
}

void TerminalInput::attach(InputPort& port) {
    port_ = &port;
    run_.expect_cursor_reports(false);
}

// While the start-up request is open every byte is its parser's, which tells its answers
// from keys only once it has them all; after it, the frames' status reports are counted.
void TerminalInput::feed(char c) {
    if (start_open_) {
        const int before = start_.status_reports();
        const size_t reports_before = start_.cursor_reports().size();
        start_.feed(&c, 1);
        if (before == 0 && start_.status_reports() > 0) {
            first_answer_ns_ = port_->now_ns();
        }
        if (extended_answer_ns_ < 0 && start_.cursor_reports().size() > reports_before &&
            start_.cursor_reports().back().extended) {
            extended_answer_ns_ = port_->now_ns();
        }
        if (start_answers_complete(start_, plan_)) {
            start_last_answer_ns_ = start_.status_reports() >= status_reports_of_request ? port_->now_ns() : 0;
            close_start();
        }
        return;
    }
    run_.feed(&c, 1);
    for (; run_status_seen_ < run_.status_reports(); ++run_status_seen_) {
        ++frame_answers_in_;
    }
}

bool TerminalInput::read_one() {
    char c = 0;
    if (port_->read_some(&c, 1) != 1) {
        return false;
    }
    feed(c);
    return true;
}

// The request's typed keys go ahead of all typed later; a sequence it left unfinished is
// read on as the run's.
void TerminalInput::close_start() {
    const std::string keys = start_keys(start_, plan_);
    keys_.add(keys.data(), keys.size());
    const std::string unfinished = start_.take_pending();
    start_open_ = false;
    run_.feed(unfinished.data(), unfinished.size());
}

const ReplyParser& TerminalInput::read_start_answers(const QueryPlan& plan, int timeout_ms, const RequestShape& shape) {
    plan_ = plan;
    shape_ = shape;
    start_ = ReplyParser();
    start_open_ = true;
    start_sent_ns_ = port_->now_ns();
    start_timeout_ns_ = timeout_ms * ns_per_ms;
    first_answer_ns_ = 0;
    extended_answer_ns_ = -1;
    const int64_t deadline_ns = start_sent_ns_ + start_timeout_ns_;
    while (start_open_ && !rest_of_start_too_late() && port_->wait_readable(deadline_ns)) {
        // One at a time: what follows the last answer stays queued.
        while (start_open_ && !rest_of_start_too_late() && read_one()) {
        }
    }
    if (!start_open_ && start_.status_reports() >= status_reports_of_request) {
        start_answer_spread_ns_ = port_->now_ns() - first_answer_ns_;
    }
    return start_;
}

int64_t TerminalInput::last_start_answer_ns() const {
    if (start_.status_reports() == 0 || extended_answer_ns_ < 0) {
        return 0;
    }
    const int64_t at_ns =
        term::last_start_answer_ns(shape_, first_answer_ns_ - start_sent_ns_, extended_answer_ns_ - start_sent_ns_);
    return at_ns > 0 ? start_sent_ns_ + at_ns : 0;
}

// A line too slow to bring the rest of the answers within the wait is not waited for, once
// the cursor's place has come: the rest are read as they come, during the run.
bool TerminalInput::rest_of_start_too_late() const {
    const int64_t last_ns = last_start_answer_ns();
    return last_ns > 0 && last_ns > start_sent_ns_ + start_timeout_ns_;
}

int64_t TerminalInput::start_round_trip_ns() const {
    return start_.status_reports() > 0 ? std::max<int64_t>(first_answer_ns_ - start_sent_ns_, 1) : 0;
}

// A time the first answer's round trip bounds, never before the wait's own end; the longest
// wait while none has come, a signal in the wait too.
int64_t TerminalInput::start_due_ns() const {
    if (start_.status_reports() > 0) {
        const int64_t rate_bound_ns = std::max<int64_t>(last_start_answer_ns() - start_sent_ns_, 0) * rate_bound_factor;
        const int64_t round_trips_ns = round_trips_for_the_rest * (first_answer_ns_ - start_sent_ns_);
        const int64_t bound_ns = std::max(round_trips_ns, rate_bound_ns) + round_trip_slack_ns;
        return start_sent_ns_ + std::max(std::min(bound_ns, longest_start_wait_ns), start_timeout_ns_);
    }
    return start_sent_ns_ + longest_start_wait_ns;
}

bool TerminalInput::owes_start_answers() {
    return start_open_ && port_ != nullptr && port_->now_ns() < start_due_ns();
}

// Reads one byte at a time, and only until every answer wanted has come: the keys typed
// after the last of them stay in the terminal's queue.
void TerminalInput::read_answers(int frame_answers) {
    while ((owes_start_answers() || frame_answers_in_ < frame_answers) && read_one()) {
    }
    const std::string typed = run_.take_other_bytes();
    keys_.add(typed.data(), typed.size());
}

int TerminalInput::take_status_reports(int wanted) {
    if (port_ == nullptr) {
        return 0;
    }
    read_answers(wanted);
    const int came = frame_answers_in_;
    frame_answers_in_ = 0;
    frame_answers_due_ = std::max(frame_answers_due_ - came, 0);  // a restore meanwhile waits for the rest only
    return came;
}

void TerminalInput::set_frame_answers(int outstanding, int64_t due_in_ns) {
    frame_answers_due_ = outstanding;
    frame_due_ns_ = port_ != nullptr ? port_->now_ns() + due_in_ns : 0;
}

int TerminalInput::take_frame_answers_read() {
    const int read = frame_answers_read_;
    frame_answers_read_ = 0;
    return read;
}

bool TerminalInput::input_waiting() const {
    return port_ != nullptr && port_->waiting() > 0;
}

int TerminalInput::await_status_reports(int count, int timeout_ms) {
    if (port_ == nullptr) {
        return 0;
    }
    const int64_t deadline_ns = port_->now_ns() + timeout_ms * ns_per_ms;
    int came = take_status_reports(count);
    while (came + frame_answers_read_ < count && port_->wait_readable(deadline_ns)) {
        came += take_status_reports(count - came - frame_answers_read_);
    }
    return came;
}

bool TerminalInput::await_start_answers(int timeout_ms) {
    if (port_ == nullptr || !owes_start_answers()) {
        return false;
    }
    const int64_t deadline_ns = std::min(port_->now_ns() + timeout_ms * ns_per_ms, start_due_ns());
    if (!port_->wait_readable(deadline_ns)) {
        return false;
    }
    read_answers(0);
    return true;
}

void TerminalInput::settle() {
    if (port_ == nullptr) {
        return;
    }
    read_answers(0);
    while (start_open_ && port_->wait_readable(start_due_ns())) {
        read_answers(0);
    }
}

void TerminalInput::forget_typed() {
    keys_.clear();
}

void TerminalInput::read_everything() {
    char buffer[everything_chunk];
    for (size_t got; (got = port_->read_some(buffer, sizeof buffer)) > 0;) {
        for (size_t i = 0; i < got; ++i) {
            feed(buffer[i]);
        }
    }
    const std::string typed = run_.take_other_bytes();
    keys_.add(typed.data(), typed.size());
}

bool TerminalInput::read_key(unsigned char& key) {
    if (port_ == nullptr) {
        return false;
    }
    read_everything();  // keys are wanted now: all of them
    if (keys_.empty() && run_.escape_pending()) {
        if (escape_waited_) {
            const std::string escape = run_.take_all_but_answers();
            keys_.add(escape.data(), escape.size());
        }
        escape_waited_ = !escape_waited_;
    } else {
        escape_waited_ = false;
    }
    if (keys_.empty()) {
        return false;
    }
    key = static_cast<unsigned char>(keys_.take_front());
    return true;
}

bool TerminalInput::answers_due() const {
    return start_open_ || frame_answers_in_ < frame_answers_due_;
}

// An escape sequence begun: an escape alone is waited on only while an answer is still due,
// so that an Escape key typed last costs no wait.
bool TerminalInput::answer_begun() const {
    const size_t pending = start_open_ ? start_.pending_size() : run_.pending_size();
    return pending > 1 || (pending == 1 && answers_due());
}

void TerminalInput::finish_answers() {
    if (port_ == nullptr) {
        return;
    }
    const int64_t now_ns = port_->now_ns();
    const int64_t due_ns = std::min(std::max(start_open_ ? start_due_ns() : now_ns, frame_due_ns_),
                                    now_ns + longest_restore_wait_ns);
    while (answers_due() && (read_one() || port_->wait_readable(due_ns))) {  // what has come is read, however late
    }
    const int64_t rest_due_ns = port_->now_ns() + rest_of_answer_wait_ns;
    while (answer_begun() && (read_one() || port_->wait_readable(rest_due_ns))) {
    }
    frame_answers_due_ = std::max(frame_answers_due_ - frame_answers_in_, 0);
    frame_answers_read_ += frame_answers_in_;
    frame_answers_in_ = 0;
    const std::string typed = run_.take_other_bytes();
    keys_.add(typed.data(), typed.size());
}

void TerminalInput::give_back() {
    if (port_ == nullptr) {
        return;
    }
    finish_answers();
    if (!keys_.empty() || start_open_ || run_.pending_size() > 0) {
        read_everything();  // what is still queued was typed later: it goes back behind these
    }
    if (start_open_) {
        start_.give_up_pending();
        close_start();
    }
    const std::string unfinished = run_.take_all_but_answers();
    keys_.add(unfinished.data(), unfinished.size());
    tell_keys_not_given_back(keys_.give_back([this](char byte) { return port_->push(byte); }));
}

}  // namespace term
