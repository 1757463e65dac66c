// Recognises CSI row ; column R, CSI ? 2026 ; state $ y and CSI 0 n; anything else is passed on as typed keys.
#include "term/reply_parser.h"

#include <cstdio>

namespace term {

namespace {

constexpr char escape = '\033';
constexpr size_t longest_reply = 32;
constexpr int sync_mode = 2026;
constexpr int mode_set = 1;    // DECRPM states the terminal knows the mode in
constexpr int mode_reset = 2;
const std::string status_ok = "\033[0n";
const std::string status_malfunction = "\033[3n";  // still an answer: the bytes before it were taken

bool is_final(char c) {
    return c >= 0x40 && c <= 0x7E;
}

}  // namespace

void ReplyParser::feed(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (pending_.empty()) {
            if (c == escape) {
                pending_ += c;
            } else {
                others_ += c;
            }
            continue;
        }
        pending_ += c;
        if (pending_.size() == 2) {
            if (c != '[') {
                others_ += pending_;
                pending_.clear();
            }
            continue;
        }
        if (is_final(c) || pending_.size() > longest_reply) {
            finish_sequence();
        }
    }
}

std::string ReplyParser::take_other_bytes() {
    std::string taken;
    taken.swap(others_);
    return taken;
}

void ReplyParser::give_up_pending() {
    others_ += pending_;
    pending_.clear();
}

void ReplyParser::finish_sequence() {
    int row = 0;
    int column = 0;
    int mode = 0;
    int state = 0;
    char end = 0;
    const std::string& s = pending_;
    if (std::sscanf(s.c_str(), "\033[%d;%d%c", &row, &column, &end) == 3 && end == 'R' && s.back() == 'R') {
        if (!cursor_seen_) {
            cursor_seen_ = true;
            cursor_row_ = row - 1;
            cursor_column_ = column - 1;
        }
        ++reports_;
        last_column_ = column - 1;
    } else if (std::sscanf(s.c_str(), "\033[?%d;%d$%c", &mode, &state, &end) == 3 && end == 'y') {
        sync_supported_ = sync_supported_ || (mode == sync_mode && (state == mode_set || state == mode_reset));
    } else if (s == status_ok || s == status_malfunction) {
        ++status_reports_;
    } else {
        others_ += pending_;
    }
    pending_.clear();
}

}  // namespace term
