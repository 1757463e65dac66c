// Runs a program on a pseudo-terminal whose other end is a libvterm terminal emulator, for tests and the benchmark.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pty_harness {

struct Script {
    int rows = 25;
    int columns = 80;
    std::string term = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child, besides TERM
    std::string user_lines;      // shown by the emulator before the program starts, as if typed earlier
    std::string stdout_path;     // standard output goes there instead of the terminal
    bool stdout_to_closed_pipe = false;  // standard output is a pipe nobody reads
    int64_t signal_at_ms = -1;   // when to send the signal, from the start
    int signal_number = SIGTERM;
    int64_t picture_at_ms = -1;  // when to take a picture of the screen
    int64_t resize_at_ms = -1;
    int resize_rows = 0;
    int resize_columns = 0;
    std::string typed;           // keys typed on the terminal's keyboard
    int64_t typed_at_ms = -1;
    bool answers_queries = true;  // pass the emulator's replies (cursor position and others) back
    bool reports_sync = false;   // answer a request for mode 2026 as a terminal that has it
    int64_t timeout_ms = 20000;
};

// One read from the terminal's master side, with the moment it arrived.
struct Chunk {
    int64_t at_ns;  // since the program started
    std::string bytes;
    int64_t last_ns = 0;  // in a burst, when its last read came
};

struct Cell {
    std::string text;  // the character, or " " for an empty cell
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool default_foreground = true;
    bool default_background = true;
    int foreground_index = -1;  // palette index when not the default
    int background_index = -1;
};

struct Picture {
    bool taken = false;
    std::vector<std::vector<Cell>> cells;
    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = true;

    std::string row_text(int row) const;
};

class Session {
public:
    explicit Session(Script script);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts binary and feeds the emulator until the program has ended; answers its wait status.
    int execute(const std::string& binary);

    Picture picture() const;  // the emulator's screen now
    // The emulator's current rendition is the plain one (no bold, underline, reverse, blink, colours).
    bool pen_is_plain() const;
    // Feeds more bytes to the emulator, as if another program wrote them afterwards.
    void feed(const std::string& bytes);
    const Picture& picture_during() const { return during_; }
    const std::vector<Chunk>& chunks() const { return chunks_; }
    // The chunks joined into bursts: a read less than gap_ns after the one before belongs to its burst,
    // since the terminal may hand one write over in several reads.
    std::vector<Chunk> bursts(int64_t gap_ns) const;
    int scrollback_lines() const { return scrollback_; }
    // What is left in the terminal's input queue for the next program (the shell) to read.
    std::string queued_input();
    const termios& settings_before() const { return before_; }
    const termios& settings_after() const { return after_; }
    const rusage& usage() const { return usage_; }
    // Write system calls the program had made by a moment (since its start), from /proc/<pid>/io.
    uint64_t writes_by(int64_t at_ns) const;
    int64_t wall_ns() const { return wall_ns_; }

    // Writes bytes to the program's terminal input.
    void reply(const char* bytes, size_t length);
    // Called by the emulator's callbacks.
    void emulator_replied(const char* bytes, size_t length);
    void pushed_line() { ++scrollback_; }
    void cursor_shown(bool visible) { cursor_visible_ = visible; }

private:
    Script script_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    int slave_ = -1;  // held open so the terminal outlives the program and its settings can be read
    std::vector<Chunk> chunks_;
    Picture during_;
    int scrollback_ = 0;
    bool cursor_visible_ = true;
    termios before_{};
    termios after_{};
    rusage usage_{};
    int64_t wall_ns_ = 0;
    std::vector<std::pair<int64_t, uint64_t>> write_counts_;  // (moment, write calls so far)
};

}  // namespace pty_harness
