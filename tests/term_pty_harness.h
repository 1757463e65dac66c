// Runs a program on a pseudo-terminal whose other end is a libvterm terminal emulator, for tests and the benchmark.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <vterm.h>

namespace pty_harness {

// Moments of a run that a step waits for. Each is an event in the run, never a time.
enum class Moment {
    started,      // the program has been started
    query_sent,   // the cursor position request has come, and the emulator has not answered it yet
    query_awaited,  // besides, the program is asleep in poll, waiting for the answer
    title_shown,  // the frame that holds the title has been drawn (its synchronized update has ended)
    stopped,      // the program is stopped (job control)
    title_redrawn,  // a frame holding the title has been drawn since the program was continued or resized
    wipe_begun,   // a frame without the title has been drawn after the first that held it: the wipe's
                  // first, as the pause draws nothing
    input_read,   // the program has read every byte the last type step put in its input queue
    end_awaited,  // the run's last frame (it shows the cursor again) has been drawn, and the program is
                  // asleep in poll, waiting for its answers: on a terminal whose answers are late
};

enum class Act {
    picture,  // takes a picture of the emulator's screen
    signal,   // sends signal_number to the program
    type,     // types keys on the terminal's keyboard
    resize,   // gives the terminal rows x columns, as a window manager would
    say,      // writes keys (text) to the terminal as another program, the shell, would
    hang_up,  // closes the terminal's master side: the terminal is gone
    resume,   // brings the stopped program back to the foreground and continues it, as fg does
    storm,    // sends signal_number again and again, at every look, until the program has ended
    linger,   // does nothing for ms milliseconds, as a user who takes that long before the next step
};

struct Step {
    Moment moment;
    Act act;
    int signal_number = 0;
    std::string keys;
    int rows = 0;
    int columns = 0;
    int ms = 0;
};

inline Step picture_at(Moment moment) { return {moment, Act::picture, 0, {}, 0, 0}; }
inline Step signal_at(Moment moment, int signal_number) { return {moment, Act::signal, signal_number, {}, 0, 0}; }
inline Step type_at(Moment moment, std::string keys) { return {moment, Act::type, 0, std::move(keys), 0, 0}; }
inline Step resize_at(Moment moment, int rows, int columns) { return {moment, Act::resize, 0, {}, rows, columns}; }
inline Step say_at(Moment moment, std::string text) { return {moment, Act::say, 0, std::move(text), 0, 0}; }
inline Step hang_up_at(Moment moment) { return {moment, Act::hang_up, 0, {}, 0, 0}; }
inline Step resume_at(Moment moment) { return {moment, Act::resume, 0, {}, 0, 0}; }
inline Step storm_at(Moment moment, int signal_number) { return {moment, Act::storm, signal_number, {}, 0, 0}; }
inline Step linger_at(Moment moment, int ms) { return {moment, Act::linger, 0, {}, 0, 0, ms}; }

struct Picture;

struct Script {
    int rows = 25;
    int columns = 80;
    int reported_rows = -1;     // the size the pty tells, where it is not the emulator's (0 x 0, say)
    int reported_columns = -1;
    std::string cursor_reply;   // sent instead of each cursor position report the emulator makes
    std::string term = "xterm-256color";
    std::vector<std::string> arguments;  // given to the binary (not to a shell command)
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child, besides TERM
    std::string user_lines;      // shown by the emulator before the program starts, as if typed earlier
    std::string stdout_path;     // standard output goes there instead of the terminal
    bool stdout_to_closed_pipe = false;  // standard output is a pipe nobody reads
    std::string stderr_path;     // standard error goes there instead of the terminal
    bool without_terminal = false;  // no controlling terminal, and standard input from /dev/null
    std::vector<int> ignored_signals;  // ignored when the program starts, as nohup leaves SIGHUP
    std::string shell_command;   // run by /bin/sh -c instead of the binary, which it finds in $VORTANE
    bool job_control = false;    // run as the foreground job of a shell with job control, so that it can be stopped
    std::vector<Step> steps;     // done in order, each once its moment has come
    bool answers_queries = true;  // pass the emulator's replies (cursor position and others) back
    bool answers_status = true;   // among them, the answer to a status request (CSI 5n)
    // 0: the program's output is read as soon as it is there. Otherwise the pty is drained
    // at this many bytes a second, as a serial line carries it, and the emulator answers
    // each query when it reaches it, in order.
    int64_t link_bytes_per_s = 0;
    // On such a link, the emulator takes the bytes only once this many have come (or all
    // there are): a terminal that reads a whole request in one go, behind a slow line.
    size_t link_read_bytes = 1;
    bool reports_sync = false;   // answer a request for mode 2026 as a terminal that has it
    // The emulator's answers reach the program this much later: the round trip of a remote
    // link, or a terminal slow to answer. Those still on their way when the program ends
    // arrive all the same, for the shell.
    int64_t reply_delay_ms = 0;
    bool extended_answered_plainly = false;  // answers CSI ? 6 n with a plain report, as st does
    int64_t timeout_ms = 20000;  // a bound for a run that hangs, never reached by a sound one
    // Called with the emulator's screen at the end of each frame (synchronized update), once
    // the emulator has taken all of it.
    std::function<void(const Picture&)> after_frame;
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
    termios settings{};  // the terminal's, when the picture was taken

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
    // The pictures the script's steps took, in order; the first of them, or an untaken one.
    const std::vector<Picture>& pictures() const { return pictures_; }
    const Picture& picture_during() const;
    // Everything the program wrote to the terminal, in order.
    const std::string& output() const { return output_; }
    const std::vector<Chunk>& chunks() const { return chunks_; }
    // The chunks joined into bursts: a read less than gap_ns after the one before belongs to its burst,
    // since the terminal may hand one write over in several reads.
    std::vector<Chunk> bursts(int64_t gap_ns) const;
    int scrollback_lines() const { return scrollback_; }
    // For each status request the emulator answered, the program's bytes then still in the
    // pty, written after the request and not yet read.
    const std::vector<int>& queued_at_status_answers() const { return queued_at_answers_; }
    // What is left in the terminal's input queue for the next program (the shell) to read.
    std::string queued_input();
    // The same, unfinished lines included, waiting (within the script's bound) for at least
    // `expected` bytes, since a long input is handed over in parts.
    std::string queued_bytes(size_t expected = 0);
    const termios& settings_before() const { return before_; }
    const termios& settings_after() const { return after_; }
    const rusage& usage() const { return usage_; }
    // Write system calls the program had made by a moment (since its start), from /proc/<pid>/io.
    // A hang-up step records its moment in hung_up_ns().
    uint64_t writes_by(int64_t at_ns) const;
    int64_t wall_ns() const { return wall_ns_; }
    // The program's largest resident set since it started (exec), as last sampled before it ended.
    int64_t peak_resident_kib() const { return peak_resident_kib_; }
    int64_t hung_up_ns() const { return hung_up_ns_; }

    // Writes bytes to the program's terminal input.
    void reply(const char* bytes, size_t length);
    // Called by the emulator's callbacks.
    void emulator_replied(const char* bytes, size_t length);
    void pushed_line(int columns, const VTermScreenCell* cells);
    // A taller screen takes lines back from the history, as many terminals do; false when it is empty.
    bool popped_line(int columns, VTermScreenCell* cells);
    void cursor_shown(bool visible) { cursor_visible_ = visible; }

private:
    void take_output(const std::string& bytes, int64_t at_ns);
    void feed_output_to(size_t end);
    void do_steps();
    bool reached(Moment moment) const;
    void act(const Step& step);
    void drain();
    size_t link_allows(int64_t now_ns) const;
    void link_carried(size_t bytes, size_t allowed, int64_t now_ns);
    int64_t link_wait_ns(int64_t now_ns) const;
    enum class LinkRead { got, waited, failed };
    LinkRead read_through_link(int64_t read_at, std::string& bytes);
    void hear_job_shell();
    void look_for_the_end(size_t frame_end_at);
    void release_replies(bool all);

    Script script_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    int slave_ = -1;  // held open so the terminal outlives the program and its settings can be read
    pid_t child_ = -1;
    pid_t program_ = -1;  // the program: the child, or the job shell's job
    int job_reports_ = -1;  // from the job shell: the job's pid, then a byte per stop
    int job_orders_ = -1;   // to the job shell: a byte brings the job back
    std::vector<Chunk> chunks_;
    std::string output_;
    size_t fed_ = 0;          // bytes of output_ the emulator has been given
    size_t frame_begin_ = 0;  // where the frame being read began in output_
    size_t next_step_ = 0;
    bool query_sent_ = false;
    bool query_awaited_ = false;
    bool sync_answered_ = false;
    bool title_shown_ = false;
    bool stopped_ = false;
    bool continued_ = false;
    bool title_redrawn_ = false;
    bool wipe_begun_ = false;
    bool end_drawn_ = false;
    bool end_awaited_ = false;
    std::vector<Picture> pictures_;
    int scrollback_ = 0;
    std::vector<std::vector<VTermScreenCell>> history_;
    bool cursor_visible_ = true;
    termios before_{};
    termios after_{};
    rusage usage_{};
    int64_t wall_ns_ = 0;
    int64_t peak_resident_kib_ = 0;
    int64_t start_ns_ = 0;
    int64_t link_free_ns_ = 0;  // when the link has carried what was read so far
    std::vector<int> queued_at_answers_;
    int64_t hung_up_ns_ = -1;
    std::vector<std::pair<int64_t, uint64_t>> write_counts_;  // (moment, write calls so far)
    std::vector<std::pair<int64_t, std::string>> delayed_replies_;  // (when due, bytes), in order
    bool typed_ = false;     // a type step has put keys in the input queue
    bool input_read_ = false;
    int storm_signal_ = 0;
};

}  // namespace pty_harness
