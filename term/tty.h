// The controlling terminal: its size, its line discipline settings and the cursor position it reports.
#pragma once

#include <termios.h>

#include <string>

#include "term/reply_parser.h"

namespace term {

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

class Tty {
public:
    ~Tty();
    // Opens /dev/tty, non-blocking, waits until no other run holds the terminal, and keeps
    // its settings as the user had them; false without a controlling terminal.
    bool open();
    // Takes an already open terminal instead (a pty in the tests), making it non-blocking;
    // false if fd is no terminal.
    bool adopt(int fd);
    int fd() const { return fd_; }
    const termios& saved() const { return saved_; }

    TerminalSize size() const;
    // Sends request and reads the replies until `status_reports` status reports have come
    // or timeout_ms has passed; every byte read is in the parser. It leaves the terminal
    // without echo, signal keys or canonical input, so that a late reply is not shown either.
    ReplyParser query(const std::string& request, int status_reports, int timeout_ms);
    // Puts keys back into the terminal's input queue, for the shell, where the terminal allows it.
    void give_back(const std::string& keys);

    // During the run: signal keys, echo and output flow control off; typed keys stay queued.
    // Where the terminal's answers are read during the run, it is also non-canonical, so
    // that an answer can be read as soon as it has come.
    void enter_run_mode(bool reads_answers);
    // The status reports that have come since the last call, read without waiting. Keys
    // typed among them are kept, for read_key or, at the end, for the shell.
    int take_status_reports();
    // Waits up to timeout_ms for count status reports; answers how many came.
    int await_status_reports(int count, int timeout_ms);
    // Waiting for a key: raw, without echo, with what was typed before thrown away.
    void enter_key_mode();
    // Reads one key if one is there. An escape that is still alone at the next call is
    // the Escape key; until then it may be the start of an answer.
    bool read_key(unsigned char& key);
    // Puts the keys read during the run back in the input queue, where the terminal allows
    // it, and the user's settings back exactly.
    void restore();

    // Writes everything, waiting for room as long as it takes; false if the terminal went away.
    bool write_all(const std::string& bytes);

private:
    void apply(const termios& settings);

    int fd_ = -1;
    int lock_fd_ = -1;
    termios saved_{};
    bool changed_ = false;
    ReplyParser answers_;  // of the run
    std::string typed_;    // keys read with the answers, not yet handed on
    bool escape_waited_ = false;  // read_key found a lone escape the last time
};

}  // namespace term
