// Picks the terminal's replies (cursor position report, mode report, status report) out of the bytes read from it.
#pragma once

#include <cstddef>
#include <string>

namespace term {

constexpr const char* cursor_position_request = "\033[6n";   // CSI 6n, answered by CSI row ; column R
constexpr const char* sync_mode_request = "\033[?2026$p";    // DECRQM for synchronized update
// CSI 5n, answered by CSI 0n (or CSI 3n) once the terminal has taken all that came before it.
constexpr const char* status_request = "\033[5n";

class ReplyParser {
public:
    void feed(const char* bytes, size_t length);

    // The first cursor position report, counted from 0.
    bool cursor_seen() const { return cursor_seen_; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    int cursor_reports() const { return reports_; }
    int last_cursor_column() const { return last_column_; }  // of the latest report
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
    // Takes the unfinished sequence for typed keys.
    void give_up_pending();

private:
    void finish_sequence();

    std::string pending_;  // an escape sequence being read
    std::string others_;
    bool cursor_seen_ = false;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    int reports_ = 0;
    int last_column_ = 0;
    bool sync_supported_ = false;
    int status_reports_ = 0;
};

}  // namespace term
