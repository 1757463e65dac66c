// The questions put to the terminal at start-up, in one request, and what its answers are taken to mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "term/device/geometry.h"
#include "term/input/reply_parser.h"
#include "term/input/terminal_caps.h"

namespace term {

struct QueryPlan {
    bool ask_sync = false;      // whether it has synchronized update (DECRQM 2026)
    bool probe_tabs = false;    // where a tab sent from column 1 lands
    bool measure_size = false;  // how far down-right the cursor can go: the terminal's size
};

// What the terminal answered, checked.
struct Answers {
    bool cursor_known = false;
    int cursor_row = 0;  // from 0
    int cursor_column = 0;
    bool sync_known = false;     // it reported synchronized update as a mode it knows
    bool status_known = false;   // it answered a status request
    bool tabs_verified = false;  // a tab from column 1 reached the first standard tab stop
    TerminalSize size;           // as measured, where it was; otherwise as the terminal told it
};

// The replies to startup_request have all come once this many status reports have: the
// request begins and ends with one, and a terminal answers in order.
constexpr int status_reports_of_request = 2;

// Cursor position requests in the request that plan shapes: the extended and the plain one, and each probe's.
int cursor_requests_of(const QueryPlan& plan);

// Whether no more answers to the request are coming: both status reports have come, or
// every cursor request has been answered while the first status request, ahead of them
// all, has not: a terminal that answers in order and ignores status requests (st). A report
// that a modified F3 also sends does not count for that: typed ahead, it would end the wait
// before the answers.
bool start_answers_complete(const ReplyParser& replies, const QueryPlan& plan);

// What resets the modes a user may have left on, so that the run starts from a known state:
// attributes off, origin mode off, the whole screen scrolling, G0 as ASCII and shifted in,
// autowrap as the entry says (the renderer counts on it). The entry's own strings where it
// has them; the plain ECMA-48 and DEC ones only on an ANSI terminal. rows, where known,
// bounds the scroll region. It moves the cursor home on most terminals.
std::string start_state(const Caps& caps, int rows);

// Where in the start-up request the questions end whose answers time the link, in bytes from its start.
struct RequestShape {
    size_t status_end = 0;    // its first status request
    size_t extended_end = 0;  // its extended cursor request
    size_t last_end = 0;      // its last status request, whose answer is the last; 0 where unknown
};

struct StartupRequest {
    std::string bytes;
    RequestShape shape;
};

// Status request, the cursor asked in the extended form, mode request, the cursor asked in
// the plain form, the tab probe, a status request again, and the start state last, so that its
// bytes hold no answer back. Where the size is measured, the start state goes before that probe
// instead: a cursor sent far away stays inside a scroll region. The cursor is left home or where
// a probe took it.
StartupRequest startup_request(const Caps& caps, const QueryPlan& plan, int rows);

// When the start-up request's last answer can come at the soonest, in ns after the request,
// from when its first status answer and its extended cursor report came: the request's bytes
// between those two questions reached the terminal in that time, and the rest of them reach it
// no sooner at that rate. 0 where the answers do not tell (both came at once, or the shape is unknown).
int64_t last_start_answer_ns(const RequestShape& shape, int64_t status_answer_ns, int64_t extended_answer_ns);

// The terminal's own answers are the last plain reports (keys typed ahead came before
// them), or, for the cursor, the extended report, which no key sends; where the terminal
// answers the extended request with a plain report of the same position, that is no key. A position is only
// an answer inside the terminal. Reports taken for keys are added to keys, with the other
// bytes typed, to be given back.
// The keys typed among the replies, in order: every byte of them that is no answer of the
// request's, the reports taken for keys among them.
std::string start_keys(const ReplyParser& replies, const QueryPlan& plan);

Answers answers_from(const ReplyParser& replies, const QueryPlan& plan, const Caps& caps, TerminalSize size,
                     std::string& keys);

}  // namespace term
