// Picks the terminal's replies (cursor position report, mode report) out of the bytes read from it.
#pragma once

#include <cstddef>
#include <string>

namespace term {

class ReplyParser {
public:
    void feed(const char* bytes, size_t length);

    bool cursor_seen() const { return cursor_seen_; }
    int cursor_row() const { return cursor_row_; }  // from 0
    int cursor_column() const { return cursor_column_; }
    // The terminal reported synchronized update (mode 2026) as set or reset, so it knows it.
    bool sync_supported() const { return sync_supported_; }
    // Bytes that belonged to no reply: keys the user typed.
    const std::string& other_bytes() const { return others_; }

private:
    void finish_sequence();

    std::string pending_;  // an escape sequence being read
    std::string others_;
    bool cursor_seen_ = false;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    bool sync_supported_ = false;
};

}  // namespace term
