// Picks the terminal's replies (cursor position report, mode report, status report) out of the bytes read from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace term {

constexpr const char* cursor_position_request = "\033[6n";   // CSI 6n, answered by CSI row ; column R
// CSI ? 6n, answered by CSI ? row ; column R (some add ; page), which no key sends.
constexpr const char* extended_position_request = "\033[?6n";
constexpr int most_position = 9999;  // a row or column beyond this is no terminal's answer
constexpr const char* sync_mode_request = "\033[?2026$p";    // DECRQM for synchronized update
// CSI 5n, answered by CSI 0n (or CSI 3n) once the terminal has taken all that came before it.
constexpr const char* status_request = "\033[5n";

// A cursor position report, counted from 0. The plain form may also be a key: xterm sends
// CSI 1 ; 2 R for Shift-F3.
struct CursorReport {
    int row = 0;
    int column = 0;
    bool extended = false;  // CSI ? row ; column R
    std::string bytes;      // as it came, to be given back if it turns out to be a key
    size_t typed_before = 0;  // how many of other_bytes() came before it, to put it back among them
    int status_before = 0;    // how many status reports came before it

    // A plain report on the first row whose column is a key modifier's code (2 to 16): F3
    // with Shift, Alt, Ctrl or Meta sends just that.
    bool may_be_key() const { return !extended && row == 0 && column >= 1 && column <= 15; }
};

class ReplyParser {
public:
    void feed(const char* bytes, size_t length);
    // Whether plain cursor reports are answers: only while the terminal owes some. Otherwise
    // one is a key (Shift-F3), and stays with the typed bytes; the extended form is always an answer.
    void expect_cursor_reports(bool expected) { cursor_reports_expected_ = expected; }

    // The cursor position reports in the order they came, plain and extended. One whose
    // row or column is 0 or beyond most_position is no answer, and is left out.
    const std::vector<CursorReport>& cursor_reports() const { return cursor_reports_; }
    // The terminal reported synchronized update (mode 2026) as set or reset, so it knows it.
    bool sync_supported() const { return sync_supported_; }
    // Status reports (CSI 0n, CSI 3n) received.
    int status_reports() const { return status_reports_; }
    // Bytes that belonged to no reply: keys the user typed.
    const std::string& other_bytes() const { return others_; }
    // The same, handed over and forgotten here.
    std::string take_other_bytes();
    // An escape that nothing has followed yet: the Escape key, or the start of a reply.
    bool escape_pending() const { return pending_.size() == 1; }
    // Bytes of the sequence being read: more than one is an answer begun, or a key sequence.
    size_t pending_size() const { return pending_.size(); }
    // Takes the unfinished sequence for typed keys.
    void give_up_pending();
    // The unfinished sequence, handed over and forgotten here.
    std::string take_pending();
    // The typed bytes and an unfinished sequence after them (a trailing Escape), handed over.
    std::string take_all_but_answers();

private:
    void finish_sequence();

    std::string pending_;  // an escape sequence being read
    std::string others_;
    std::vector<CursorReport> cursor_reports_;
    bool cursor_reports_expected_ = true;
    bool sync_supported_ = false;
    int status_reports_ = 0;
};

}  // namespace term
