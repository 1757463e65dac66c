// Builds the start-up request from terminfo and the ANSI queries, and matches the replies to its questions.
#include "term/input/startup_query.h"

#include <algorithm>
#include <vector>

namespace term {

namespace {

constexpr int far_away = most_position - 1;  // from 0: a cup there leaves the cursor in the last cell

constexpr const char* origin_mode_off = "\033[?6l";     // DECOM reset: rows count from the screen's top
constexpr const char* whole_scroll_region = "\033[r";   // DECSTBM without bounds
constexpr const char* g0_as_ascii = "\033(B";           // G0 designated US ASCII
constexpr const char* shift_in = "\017";                // SI: G0 into GL
constexpr const char* autowrap_on = "\033[?7h";         // DECAWM
constexpr const char* autowrap_off = "\033[?7l";

bool inside(const CursorReport& report, TerminalSize size) {
    return size.rows <= 0 || size.columns <= 0 || (report.row < size.rows && report.column < size.columns);
}

// A terminal that knows only the plain report answers the extended request with one: the
// same position as the plain request's answer right after it, and no extended report.
bool answered_plainly(const CursorReport* extended, const CursorReport& before, const CursorReport& first) {
    return extended == nullptr && before.row == first.row && before.column == first.column;
}

}  // namespace

std::string start_state(const Caps& caps, int rows) {
    std::string bytes = caps.exit_attributes;
    if (caps.ansi()) {
        bytes += origin_mode_off;
    }
    if (!caps.change_scroll_region.empty() && rows > 0) {
        bytes += with_params(caps.change_scroll_region, 0, rows - 1);
    } else if (caps.ansi()) {
        bytes += whole_scroll_region;
    }
    bytes += !caps.exit_alt_charset.empty() ? caps.exit_alt_charset : caps.ansi() ? g0_as_ascii : "";
    if (caps.ansi()) {
        bytes += shift_in;
    }
    const std::string& autowrap = caps.auto_margins ? caps.enter_am_mode : caps.exit_am_mode;
    bytes += !autowrap.empty() ? autowrap : !caps.ansi() ? "" : caps.auto_margins ? autowrap_on : autowrap_off;
    return bytes;
}

int cursor_requests_of(const QueryPlan& plan) {
    constexpr int position_requests = 2;  // extended and plain
    return position_requests + (plan.probe_tabs ? 1 : 0) + (plan.measure_size ? 1 : 0);
}

bool start_answers_complete(const ReplyParser& replies, const QueryPlan& plan) {
    if (replies.status_reports() >= status_reports_of_request) {
        return true;
    }
    const std::vector<CursorReport>& reports = replies.cursor_reports();
    const auto answers =
        std::count_if(reports.begin(), reports.end(), [](const CursorReport& r) { return !r.may_be_key(); });
    return replies.status_reports() == 0 && answers >= cursor_requests_of(plan);
}

StartupRequest startup_request(const Caps& caps, const QueryPlan& plan, int rows) {
    StartupRequest request;
    std::string& bytes = request.bytes;
    bytes = status_request;
    request.shape.status_end = bytes.size();
    bytes += extended_position_request;
    request.shape.extended_end = bytes.size();
    if (plan.ask_sync) {
        bytes += sync_mode_request;
    }
    bytes += cursor_position_request;
    if (plan.probe_tabs) {
        bytes += caps.carriage_return + caps.tab + cursor_position_request;
    }
    const std::string reset = start_state(caps, rows);
    if (plan.measure_size) {
        bytes += reset + with_params(caps.cursor_address, far_away, far_away) + cursor_position_request;
    }
    bytes += status_request;
    request.shape.last_end = bytes.size();
    if (!plan.measure_size) {
        bytes += reset;
    }
    return request;
}

int64_t last_start_answer_ns(const RequestShape& shape, int64_t status_answer_ns, int64_t extended_answer_ns) {
    const int64_t between_ns = extended_answer_ns - status_answer_ns;
    if (shape.last_end <= shape.extended_end || shape.extended_end <= shape.status_end || between_ns <= 0) {
        return 0;
    }
    const auto between_bytes = static_cast<int64_t>(shape.extended_end - shape.status_end);
    const auto rest_bytes = static_cast<int64_t>(shape.last_end - shape.extended_end);
    return extended_answer_ns + rest_bytes * between_ns / between_bytes;
}

namespace {

struct Reports {
    std::vector<const CursorReport*> plain;
    const CursorReport* extended = nullptr;
    size_t ahead = 0;      // plain reports typed ahead of the request's first answer
    bool complete = false;  // every plain report the request asks for has come
    size_t first = 0;      // the request's first plain report
    size_t typed = 0;      // plain reports taken for keys: those before this
};

Reports reports_of(const ReplyParser& replies, const QueryPlan& plan) {
    Reports r;
    for (const CursorReport& report : replies.cursor_reports()) {
        if (report.extended) {
            r.extended = &report;
        } else {
            r.plain.push_back(&report);
        }
    }
    // The request begins with a status request and a terminal answers in order: reports before
    // its first status report were typed ahead.
    while (replies.status_reports() > 0 && r.ahead < r.plain.size() && r.plain[r.ahead]->status_before == 0) {
        ++r.ahead;
    }
    const size_t wanted = 1 + (plan.probe_tabs ? 1 : 0) + (plan.measure_size ? 1 : 0);
    r.complete = r.plain.size() - r.ahead >= wanted;
    r.first = r.complete ? r.plain.size() - wanted : r.plain.size();
    r.typed = r.complete && r.first > r.ahead && answered_plainly(r.extended, *r.plain[r.first - 1], *r.plain[r.first])
                  ? r.first - 1
                  : r.first;
    return r;
}

}  // namespace

std::string start_keys(const ReplyParser& replies, const QueryPlan& plan) {
    const Reports r = reports_of(replies, plan);
    // The reports taken for keys go back among the other typed bytes where they came.
    const std::string& others = replies.other_bytes();
    std::string keys;
    size_t taken = 0;
    for (size_t i = 0; i < r.typed; ++i) {
        const size_t at = std::min(r.plain[i]->typed_before, others.size());
        keys.append(others, taken, at - std::min(at, taken));
        taken = std::max(taken, at);
        keys += r.plain[i]->bytes;
    }
    keys.append(others, std::min(taken, others.size()));
    return keys;
}

Answers answers_from(const ReplyParser& replies, const QueryPlan& plan, const Caps& caps, TerminalSize size,
                     std::string& keys) {
    keys += start_keys(replies, plan);
    const Reports r = reports_of(replies, plan);
    const std::vector<const CursorReport*>& plain = r.plain;
    const bool complete = r.complete;
    const size_t first = r.first;
    const CursorReport* extended = r.extended;

    Answers answers;
    answers.sync_known = replies.sync_supported();
    answers.status_known = replies.status_reports() > 0;
    answers.size = size;
    if (complete && plan.measure_size) {
        answers.size = {plain.back()->row + 1, plain.back()->column + 1};
    }
    const CursorReport* cursor = extended != nullptr ? extended : complete ? plain[first] : nullptr;
    if (cursor != nullptr && inside(*cursor, answers.size)) {
        answers.cursor_known = true;
        answers.cursor_row = cursor->row;
        answers.cursor_column = cursor->column;
    }
    answers.tabs_verified = complete && plan.probe_tabs && plain[first + 1]->column == caps.tab_width;
    return answers;
}

}  // namespace term
