// The pty runner: openpty, a child on the slave as its controlling terminal, the master fed into libvterm.
#include "term_pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pty_harness {

namespace {

int64_t last_at_ns(const std::vector<Chunk>& chunks) {
    return chunks.back().last_ns;
}

const std::string cursor_request = "\033[6n";
const std::string sync_request = "\033[?2026$p";
const std::string sync_report = "\033[?2026;2$y";  // known, and reset
const std::string frame_begin = "\033[?2026h";
const std::string frame_end = "\033[?2026l";
const std::string cursor_shown_again = "\033[?25h";
const std::string title_text = "Vortane";
// Written to the terminal after the program has ended: once it comes out of the master,
// everything the program wrote has too. Uppercase, so that no output setting changes it.
const std::string drained_mark = "\033_PTY HARNESS DRAINED\033\\";
constexpr int poll_ms = 2;  // how often the child's state is looked at while it is quiet
constexpr size_t read_size = 65536;
constexpr int64_t ns_per_s = 1'000'000'000;
const std::string status_answer = "\033[0n";

int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where to look again for a text in a string that has grown: far enough back to catch one that straddled.
size_t search_from(size_t old_size, const std::string& text) {
    return old_size >= text.size() ? old_size - text.size() + 1 : 0;
}

void on_output(const char* bytes, size_t length, void* user) {
    static_cast<Session*>(user)->emulator_replied(bytes, length);
}

int on_pushline(int columns, const VTermScreenCell* cells, void* user) {
    static_cast<Session*>(user)->pushed_line(columns, cells);
    return 1;
}

int on_popline(int columns, VTermScreenCell* cells, void* user) {
    return static_cast<Session*>(user)->popped_line(columns, cells) ? 1 : 0;
}

int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<Session*>(user)->cursor_shown(value->boolean != 0);
    }
    return 1;
}

const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, on_termprop, nullptr, nullptr, on_pushline, on_popline,
};

std::string utf8_of(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The last line of /proc/<pid>/<file> that format reads a number from.
bool proc_number(pid_t pid, const char* file, const char* format, unsigned long long& number) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), file);
    FILE* opened = std::fopen(path, "r");
    if (opened == nullptr) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, opened) != nullptr) {
        found = std::sscanf(line, format, &number) == 1 || found;
    }
    std::fclose(opened);
    return found;
}

// The syscw line of /proc/<pid>/io: how many write calls the process has made.
bool write_calls_of(pid_t pid, uint64_t& count) {
    unsigned long long value = 0;
    const bool found = proc_number(pid, "io", "syscw: %llu", value);
    count = found ? value : count;
    return found;
}

void redirect(int fd, const std::string& path, int flags) {
    const int opened = open(path.c_str(), flags, 0644);
    if (opened >= 0) {
        dup2(opened, fd);
        close(opened);
    }
}

// Whether the process is asleep in poll or ppoll, from the system call number in /proc/<pid>/syscall.
bool in_poll(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    long number = -1;
    const bool read = std::fscanf(file, "%ld", &number) == 1;
    std::fclose(file);
    return read && (number == SYS_poll || number == SYS_ppoll);
}

// Looks until the process sleeps in poll; false if it never does within bound_ms.
bool wait_until_polling(pid_t pid, int64_t bound_ms) {
    const int64_t give_up = monotonic_ns() + bound_ms * 1'000'000;
    while (!in_poll(pid)) {
        if (monotonic_ns() > give_up) return false;
        sched_yield();
    }
    return true;
}

// Whether a signal is still pending for the process, from the SigPnd and ShdPnd masks of /proc/<pid>/status.
bool pending(pid_t pid, int signal_number) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    const unsigned long long bit = 1ULL << (signal_number - 1);
    bool found = false;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long mask = 0;
        if (std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1) {
            found = found || (mask & bit) != 0;
        }
    }
    std::fclose(file);
    return found;
}

// Looks until the process has taken the signal (its handler has been entered, say), so
// that what the harness does next comes after it; bounded by bound_ms for a signal held blocked.
void wait_until_delivered(pid_t pid, int signal_number, int64_t bound_ms) {
    const int64_t give_up = monotonic_ns() + bound_ms * 1'000'000;
    while (pending(pid, signal_number) && monotonic_ns() < give_up) {
        sched_yield();
    }
}

[[noreturn]] void exec_program(const Script& script, const std::string& binary) {
    if (!script.shell_command.empty()) {
        setenv("VORTANE", binary.c_str(), 1);
        execl("/bin/sh", "sh", "-c", script.shell_command.c_str(), static_cast<char*>(nullptr));
    } else {
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& argument : script.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
    }
    _exit(127);
}

// A shell with job control, in the program's session, so that the program's process group
// is not orphaned and a stop signal stops it. It runs the program as its foreground job; when
// the job stops it takes the terminal back and tells the harness (the job's pid first, then a
// byte per stop), leaving the settings as the job left them, to be seen; a byte from the
// harness is fg, which puts the shell's own settings in force first. It ends as the job did.
[[noreturn]] void run_job_shell(const Script& script, const std::string& binary, int reports, int orders) {
    termios own{};
    tcgetattr(STDIN_FILENO, &own);
    signal(SIGTTOU, SIG_IGN);  // a shell changes the terminal from the background
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        exec_program(script, binary);
    }
    setpgid(job, job);
    if (write(reports, &job, sizeof job) != sizeof job) _exit(126);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            _exit(126);
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            char byte = 'S';
            char order = 0;
            if (write(reports, &byte, 1) != 1 || read(orders, &order, 1) != 1) _exit(126);
            // Its own settings are in force when it brings the job back: the job must take the terminal again.
            tcsetattr(STDIN_FILENO, TCSADRAIN, &own);
            tcsetpgrp(STDIN_FILENO, job);
            kill(job, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(status)) {
            signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    }
}

[[noreturn]] void start_child(const Script& script, int slave, const std::string& binary, int reports,
                              int orders) {
    setsid();
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the cases that end the program by a crash signal leave no core behind
    if (script.without_terminal) {
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, "/dev/null", O_WRONLY);
        redirect(2, "/dev/null", O_WRONLY);
    } else {
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
    }
    close(slave);
    for (const int s : script.ignored_signals) {
        signal(s, SIG_IGN);
    }
    if (!script.stderr_path.empty()) {
        redirect(2, script.stderr_path, O_WRONLY | O_CREAT | O_TRUNC);
    }
    if (!script.stdout_path.empty()) {
        const int out = open(script.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
        }
    }
    if (script.stdout_to_closed_pipe) {
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            dup2(ends[1], 1);
        }
    }
    setenv("TERM", script.term.c_str(), 1);
    unsetenv("NO_COLOR");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    for (const auto& [name, value] : script.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (script.job_control) {
        run_job_shell(script, binary, reports, orders);
    }
    exec_program(script, binary);
}

}  // namespace

std::string Picture::row_text(int row) const {
    std::string s;
    for (const Cell& cell : cells.at(static_cast<size_t>(row))) {
        s += cell.text;
    }
    return s;
}

Session::Session(Script script) : script_(std::move(script)) {
    vt_ = vterm_new(script_.rows, script_.columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    vterm_screen_reset(screen_, 1);
    feed(script_.user_lines);
}

Session::~Session() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    vterm_free(vt_);
}

void Session::pushed_line(int columns, const VTermScreenCell* cells) {
    history_.emplace_back(cells, cells + columns);
    scrollback_ = static_cast<int>(history_.size());
}

bool Session::popped_line(int columns, VTermScreenCell* cells) {
    if (history_.empty()) {
        return false;
    }
    std::vector<VTermScreenCell> line = std::move(history_.back());
    history_.pop_back();
    scrollback_ = static_cast<int>(history_.size());
    VTermScreenCell blank{};
    blank.width = 1;
    for (int c = 0; c < columns; ++c) {
        cells[c] = c < static_cast<int>(line.size()) ? line[static_cast<size_t>(c)] : blank;
    }
    return true;
}

// The emulator's answers with each cursor position report replaced by the script's.
static std::string with_cursor_reply(std::string answer, const std::string& cursor_reply) {
    for (size_t at = answer.find("\033["); !cursor_reply.empty() && at != std::string::npos;
         at = answer.find("\033[", at + 1)) {
        size_t end = at + 2;
        while (end < answer.size() && (std::isdigit(static_cast<unsigned char>(answer[end])) || answer[end] == ';' ||
                                       answer[end] == '?')) {
            ++end;
        }
        if (end < answer.size() && answer[end] == 'R') {
            answer.replace(at, end + 1 - at, cursor_reply);
            at += cursor_reply.size() - 1;
        }
    }
    return answer;
}

void Session::emulator_replied(const char* bytes, size_t length) {
    if (!script_.answers_queries) {
        return;
    }
    std::string answer = with_cursor_reply(std::string(bytes, length), script_.cursor_reply);
    for (size_t at; !script_.answers_status && (at = answer.find(status_answer)) != std::string::npos;) {
        answer.erase(at, status_answer.size());
    }
    if (answer.find(status_answer) != std::string::npos) {
        int queued = 0;
        ioctl(master_, FIONREAD, &queued);
        queued_at_answers_.push_back(queued);
    }
    if (script_.reply_delay_ms > 0) {
        delayed_replies_.push_back({monotonic_ns() + script_.reply_delay_ms * 1'000'000, answer});
        return;
    }
    reply(answer.data(), answer.size());
}

// Sends the delayed answers that are due; all of them, each at its time, once the program has ended.
void Session::release_replies(bool all) {
    while (!delayed_replies_.empty()) {
        const int64_t wait_ns = delayed_replies_.front().first - monotonic_ns();
        if (wait_ns > 0 && !all) {
            return;
        }
        if (wait_ns > 0) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
        }
        const std::string answer = std::move(delayed_replies_.front().second);
        delayed_replies_.erase(delayed_replies_.begin());
        reply(answer.data(), answer.size());
    }
}

// What the link could have carried since it last fell idle, beyond what it has carried.
size_t Session::link_allows(int64_t now_ns) const {
    if (script_.link_bytes_per_s <= 0) {
        return read_size;
    }
    const int64_t credit = (now_ns - link_free_ns_) * script_.link_bytes_per_s / ns_per_s;
    const size_t allowed = static_cast<size_t>(std::clamp<int64_t>(credit, 0, read_size));
    return allowed >= std::min(script_.link_read_bytes, read_size) ? allowed : 0;
}

// A read shorter than allowed emptied the pty: the link then stands idle, and earns nothing.
void Session::link_carried(size_t bytes, size_t allowed, int64_t now_ns) {
    if (script_.link_bytes_per_s <= 0) {
        return;
    }
    link_free_ns_ += static_cast<int64_t>(bytes) * ns_per_s / script_.link_bytes_per_s;
    if (bytes < allowed) {
        link_free_ns_ = std::max(link_free_ns_, now_ns);
    }
}

// How long until the link can carry the next byte.
int64_t Session::link_wait_ns(int64_t now_ns) const {
    const int64_t next_ns = link_free_ns_ + ns_per_s / script_.link_bytes_per_s;
    return std::max<int64_t>(next_ns - now_ns, 0);
}

// Reads from the pty as much as the link has carried by read_at. When it has carried
// nothing yet, waits until it can carry the next byte and reads nothing.
Session::LinkRead Session::read_through_link(int64_t read_at, std::string& bytes) {
    const size_t allowed = link_allows(read_at);
    if (allowed == 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(link_wait_ns(read_at)));
        return LinkRead::waited;
    }
    char buffer[read_size];
    const ssize_t got = read(master_, buffer, allowed);
    if (got <= 0) {
        return LinkRead::failed;
    }
    link_carried(static_cast<size_t>(got), allowed, read_at);
    bytes.assign(buffer, static_cast<size_t>(got));
    return LinkRead::got;
}

void Session::reply(const char* bytes, size_t length) {
    if (master_ >= 0 && write(master_, bytes, length) < 0) {
        return;
    }
}

void Session::feed(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

int Session::execute(const std::string& binary) {
    winsize size{static_cast<unsigned short>(script_.reported_rows >= 0 ? script_.reported_rows : script_.rows),
                 static_cast<unsigned short>(script_.reported_columns >= 0 ? script_.reported_columns : script_.columns),
                 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        return -1;
    }
    tcgetattr(slave_, &before_);
    const int64_t start = monotonic_ns();
    start_ns_ = start;
    int reports[2] = {-1, -1};
    int orders[2] = {-1, -1};
    if (script_.job_control && (pipe2(reports, O_CLOEXEC) != 0 || pipe2(orders, O_CLOEXEC) != 0)) {
        return -1;
    }
    child_ = fork();
    if (child_ == 0) {
        close(master_);
        start_child(script_, slave_, binary, reports[1], orders[0]);
    }
    program_ = child_;
    if (script_.job_control) {
        close(reports[1]);
        close(orders[0]);
        job_reports_ = reports[0];
        job_orders_ = orders[1];
        if (read(job_reports_, &program_, sizeof program_) != sizeof program_) {
            program_ = -1;
        }
    }
    int status = -1;
    bool ended = false;
    do_steps();
    while (!ended) {
        release_replies(false);
        if (storm_signal_ != 0) {
            kill(program_, storm_signal_);
        }
        if (typed_ && !input_read_) {
            int waiting = 0;
            input_read_ = ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
            if (input_read_) do_steps();
        }
        const int64_t now = monotonic_ns() - start;
        // Sampled before reaping, so the last sample holds the ended program's figures too.
        uint64_t count = 0;
        if (write_calls_of(program_, count)) write_counts_.push_back({now, count});
        // The last sample, not the largest: the first may come before the exec, from the fork of this process.
        unsigned long long peak_kib = 0;
        if (proc_number(program_, "status", "VmHWM: %llu kB", peak_kib)) {
            peak_resident_kib_ = static_cast<int64_t>(peak_kib);
        }
        int got_status = 0;
        const pid_t changed = wait4(child_, &got_status, WNOHANG | WUNTRACED | WCONTINUED, &usage_);
        if (changed == child_ && (WIFEXITED(got_status) || WIFSIGNALED(got_status))) {
            status = got_status;
            wall_ns_ = now;
            ended = true;
        } else if (changed == child_) {
            stopped_ = WIFSTOPPED(got_status);
            continued_ = continued_ || WIFCONTINUED(got_status);
            do_steps();
        }
        if (!ended && now / 1'000'000 > script_.timeout_ms) {
            kill(child_, SIGKILL);
            waitpid(child_, &status, 0);
            ended = true;
        }
        pollfd p[2] = {{master_, POLLIN, 0}, {job_reports_, POLLIN, 0}};  // a closed one is passed over
        const bool ready = !ended && poll(p, 2, poll_ms) > 0;
        if (ready && (p[1].revents & (POLLIN | POLLHUP))) {
            hear_job_shell();
        }
        if (ready && (p[0].revents & POLLIN)) {
            const int64_t read_at = monotonic_ns() - start;
            std::string bytes;
            if (read_through_link(read_at, bytes) == LinkRead::got) {
                take_output(bytes, read_at);
            }
        } else {
            link_free_ns_ = std::max(link_free_ns_, monotonic_ns() - start);  // nothing to carry
        }
    }
    release_replies(true);
    drain();
    tcgetattr(slave_, &after_);
    for (const int fd : {job_reports_, job_orders_}) {
        if (fd >= 0) close(fd);
    }
    return status;
}

void Session::hear_job_shell() {
    char byte = 0;
    if (read(job_reports_, &byte, 1) != 1) {
        close(job_reports_);
        job_reports_ = -1;
        return;
    }
    drain();  // what the program wrote before it stopped, its restore included
    stopped_ = true;
    do_steps();
}

// Reads what the program left in the pty (once it has ended or stopped), up to the mark written after it. On a
// slow link it comes at the link's rate, each piece taken at the moment it arrived.
void Session::drain() {
    if (master_ < 0 || write(slave_, drained_mark.data(), drained_mark.size()) != static_cast<ssize_t>(drained_mark.size())) {
        return;
    }
    std::vector<Chunk> pieces;
    std::string rest;
    while (rest.find(drained_mark) == std::string::npos) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(script_.timeout_ms)) <= 0) {
            break;
        }
        const int64_t read_at = monotonic_ns() - start_ns_;
        std::string bytes;
        const LinkRead read = read_through_link(read_at, bytes);
        if (read == LinkRead::waited) {
            continue;
        }
        if (read == LinkRead::failed) {
            break;
        }
        pieces.push_back({script_.link_bytes_per_s > 0 ? read_at : wall_ns_, std::move(bytes)});
        rest += pieces.back().bytes;
    }
    size_t left = std::min(rest.find(drained_mark), rest.size());
    for (const Chunk& piece : pieces) {
        take_output(piece.bytes.substr(0, left), piece.at_ns);
        left -= std::min(left, piece.bytes.size());
    }
}

void Session::take_output(const std::string& bytes, int64_t at_ns) {
    if (bytes.empty()) {
        return;
    }
    chunks_.push_back({at_ns, bytes});
    const size_t old_size = output_.size();
    output_ += bytes;
    if (!query_sent_ && output_.find(cursor_request, search_from(old_size, cursor_request)) != std::string::npos) {
        query_sent_ = true;
        do_steps();  // before the emulator sees the request, and so before it answers
        if (next_step_ < script_.steps.size() && script_.steps[next_step_].moment == Moment::query_awaited) {
            query_awaited_ = wait_until_polling(program_, script_.timeout_ms);
            do_steps();
        }
    }
    if (script_.reports_sync && !sync_answered_ &&
        output_.find(sync_request, search_from(old_size, sync_request)) != std::string::npos) {
        sync_answered_ = true;
        reply(sync_report.data(), sync_report.size());
    }
    for (size_t end = output_.find(frame_end, search_from(old_size, frame_end)); end != std::string::npos;
         end = output_.find(frame_end, end + frame_end.size())) {
        const size_t after = end + frame_end.size();
        feed_output_to(after);
        if (script_.after_frame) {
            script_.after_frame(picture());
        }
        if (output_.find(title_text, frame_begin_) < end) {
            title_shown_ = true;
            title_redrawn_ = title_redrawn_ || continued_;
            do_steps();
        } else if (title_shown_ && !wipe_begun_) {
            wipe_begun_ = true;
            do_steps();
        }
        look_for_the_end(end);
        frame_begin_ = after;
    }
    feed_output_to(output_.size());
}

// The frame that ends the run shows the cursor again; a restore (which shows it too) is no frame.
// A step at end_awaited comes once the program waits for that frame's answers, which, late,
// are still the harness's to send.
void Session::look_for_the_end(size_t frame_end_at) {
    if (!title_shown_ || end_drawn_) {
        return;
    }
    const std::string frame = output_.substr(frame_begin_, frame_end_at - frame_begin_);
    if (frame.find(frame_begin) == std::string::npos || frame.find(cursor_shown_again) == std::string::npos) {
        return;
    }
    end_drawn_ = true;
    if (next_step_ < script_.steps.size() && script_.steps[next_step_].moment == Moment::end_awaited) {
        end_awaited_ = wait_until_polling(program_, script_.timeout_ms);
        do_steps();
    }
}

// A terminal that knows only the plain position report takes the extended request for the plain one.
void Session::feed_output_to(size_t end) {
    if (end > fed_) {
        std::string bytes = output_.substr(fed_, end - fed_);
        for (size_t at; script_.extended_answered_plainly && (at = bytes.find("\033[?6n")) != std::string::npos;) {
            bytes.erase(at + 2, 1);
        }
        feed(bytes);
        fed_ = end;
    }
}

bool Session::reached(Moment moment) const {
    switch (moment) {
    case Moment::started: return true;
    case Moment::query_sent: return query_sent_;
    case Moment::query_awaited: return query_awaited_;
    case Moment::title_shown: return title_shown_;
    case Moment::stopped: return stopped_;
    case Moment::title_redrawn: return title_redrawn_;
    case Moment::wipe_begun: return wipe_begun_;
    case Moment::input_read: return input_read_;
    case Moment::end_awaited: return end_awaited_;
    }
    return false;
}

void Session::do_steps() {
    while (next_step_ < script_.steps.size() && reached(script_.steps[next_step_].moment)) {
        act(script_.steps[next_step_++]);
    }
}

void Session::act(const Step& step) {
    switch (step.act) {
    case Act::picture:
        pictures_.push_back(picture());
        tcgetattr(slave_, &pictures_.back().settings);
        break;
    case Act::say:
        if (write(slave_, step.keys.data(), step.keys.size()) < 0) {
            break;
        }
        break;
    case Act::hang_up:
        close(master_);
        master_ = -1;
        hung_up_ns_ = monotonic_ns() - start_ns_;
        if (uint64_t count = 0; write_calls_of(program_, count)) {
            write_counts_.push_back({hung_up_ns_, count});  // what was written before the terminal went
        }
        break;
    case Act::signal:
        kill(program_, step.signal_number);
        wait_until_delivered(program_, step.signal_number, script_.timeout_ms);
        break;
    case Act::resume: {
        const char order = 'C';
        if (job_orders_ >= 0 && write(job_orders_, &order, 1) == 1) {
            stopped_ = false;
            continued_ = true;
        }
        break;
    }
    case Act::type:
        reply(step.keys.data(), step.keys.size());
        typed_ = true;
        input_read_ = false;
        break;
    case Act::storm:
        storm_signal_ = step.signal_number;
        break;
    case Act::linger:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        break;
    case Act::resize: {
        const winsize new_size{static_cast<unsigned short>(step.rows), static_cast<unsigned short>(step.columns),
                               0, 0};
        vterm_set_size(vt_, step.rows, step.columns);
        ioctl(master_, TIOCSWINSZ, &new_size);
        continued_ = true;  // the program draws the page again
        break;
    }
    }
}

const Picture& Session::picture_during() const {
    static const Picture untaken;
    return pictures_.empty() ? untaken : pictures_.front();
}

uint64_t Session::writes_by(int64_t at_ns) const {
    uint64_t count = 0;
    for (const auto& [moment, calls] : write_counts_) {
        if (moment <= at_ns) count = calls;
    }
    return count;
}

std::vector<Chunk> Session::bursts(int64_t gap_ns) const {
    std::vector<Chunk> joined;
    for (const Chunk& chunk : chunks_) {
        if (!joined.empty() && chunk.at_ns - last_at_ns(joined) < gap_ns) {
            joined.back().bytes += chunk.bytes;
        } else {
            joined.push_back(chunk);
        }
        joined.back().last_ns = chunk.at_ns;
    }
    return joined;
}

std::string Session::queued_input() {
    std::string queued;
    fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
    char buffer[256];
    for (ssize_t got; (got = read(slave_, buffer, sizeof buffer)) > 0;) {
        queued.append(buffer, static_cast<size_t>(got));
    }
    return queued;
}

std::string Session::queued_bytes(size_t expected) {
    termios raw{};
    tcgetattr(slave_, &raw);
    const termios kept = raw;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string queued;
    const int64_t give_up = monotonic_ns() + script_.timeout_ms * 1'000'000;
    for (;;) {
        pollfd p{slave_, POLLIN, 0};
        char buffer[4096];
        const ssize_t got = poll(&p, 1, queued.size() < expected ? poll_ms : 0) > 0 ? read(slave_, buffer, sizeof buffer) : 0;
        if (got > 0) {
            queued.append(buffer, static_cast<size_t>(got));
        } else if (queued.size() >= expected || monotonic_ns() > give_up) {
            break;
        }
    }
    tcsetattr(slave_, TCSANOW, &kept);
    return queued;
}

bool Session::pen_is_plain() const {
    VTermState* state = vterm_obtain_state(vt_);
    for (const VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_REVERSE, VTERM_ATTR_BLINK}) {
        VTermValue value{};
        vterm_state_get_penattr(state, attr, &value);
        if (value.number != 0) return false;
    }
    VTermValue foreground{}, background{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) && VTERM_COLOR_IS_DEFAULT_BG(&background.color);
}

Picture Session::picture() const {
    Picture picture;
    picture.taken = true;
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    for (int r = 0; r < rows; ++r) {
        std::vector<Cell> line;
        for (int c = 0; c < columns; ++c) {
            VTermScreenCell raw{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &raw);
            Cell cell;
            cell.text = raw.chars[0] == 0 ? " " : utf8_of(raw.chars[0]);
            cell.bold = raw.attrs.bold;
            cell.underline = raw.attrs.underline != 0;
            cell.reverse = raw.attrs.reverse;
            cell.blink = raw.attrs.blink;
            cell.default_foreground = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg);
            cell.default_background = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg);
            cell.foreground_index = VTERM_COLOR_IS_INDEXED(&raw.fg) ? raw.fg.indexed.idx : -1;
            cell.background_index = VTERM_COLOR_IS_INDEXED(&raw.bg) ? raw.bg.indexed.idx : -1;
            line.push_back(cell);
        }
        picture.cells.push_back(line);
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    picture.cursor_row = cursor.row;
    picture.cursor_column = cursor.col;
    picture.cursor_visible = cursor_visible_;
    return picture;
}

}  // namespace pty_harness
