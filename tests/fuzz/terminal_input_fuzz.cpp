// The one reader of the terminal's bytes against a scripted terminal: the start-up request's answers and the
// frames' status answers come in random chunks at random moments, keys are typed before, among and after them,
// deadlines pass, and an ending signal may come at any moment. Whatever happens, the shell gets every typed
// byte once and in order, and no byte of an answer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "term/input/input_port.h"
#include "term/input/startup_query.h"
#include "term/input/terminal_input.h"
#include "term_scripted_terminal.h"

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
constexpr int start_wait_ms = 250;
constexpr int most_keys = 10;
constexpr int most_frames = 6;
constexpr int64_t frame_gap_ns = 100 * ns_per_ms;
constexpr int end_wait_ms = 2000;  // the end's wait for the frames' answers, as the screen bounds it
// A frame's answer begins within its round trip, before the time a signal's restore waits
// for it; the rest of it may come after that time.
constexpr int longest_round_trip_ms = 50;
constexpr int64_t frame_answer_due_ns = 55 * ns_per_ms;
constexpr int longest_split_gap_ms = 40;
// The request's first two questions, and at most this many bytes after them.
constexpr size_t status_bytes = 4;
constexpr size_t extended_bytes = 5;
constexpr int most_rest_bytes = 400;

// Keys as terminals send them; the last two look like cursor reports (Shift-F3, Ctrl-Shift-F3).
const char* const typed_keys[] = {"a", "Z", " ", "\r", "\x13", "\x7f", "\033", "\033x", "\033[A", "\033[1;5C",
                                  "\033[15~", "\033OP", "\033[1", "\033[", "\xc3\xa9", "\033\033", "\033[1;2R",
                                  "\033[1;6R"};
constexpr int key_count = static_cast<int>(sizeof typed_keys / sizeof typed_keys[0]);
constexpr int report_like_keys = 2;

// The terminal's side, with answers that come whole and an ending signal at its moment.
class ScriptedTerminal final : public ScriptedPort {
public:
    // An answer to a request sent now: it comes at at_ns, after every answer before it, its
    // bytes from `split` on gap_ns later. A terminal sends an answer whole, so a key typed
    // meanwhile comes after it.
    void answer(const std::string& bytes, int64_t at_ns, size_t split, int64_t gap_ns) {
        at_ns = std::max({at_ns, now_ns_, last_answer_ns_ + 1});
        const int64_t end_ns = at_ns + gap_ns;
        std::vector<Byte> typed_meanwhile;
        for (size_t i = next_; i < script_.size();) {
            if (script_[i].at_ns >= at_ns && script_[i].at_ns <= end_ns) {
                typed_meanwhile.push_back(script_[i]);
                script_.erase(script_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            insert({i < split ? at_ns : end_ns, bytes[i]});
        }
        for (const Byte& key : typed_meanwhile) {
            insert({end_ns, key.byte});
        }
        last_answer_ns_ = end_ns;
    }
    void answers_end_at(int64_t at_ns) { last_answer_ns_ = at_ns; }
    void sort() {
        std::stable_sort(script_.begin(), script_.end(), [](const Byte& a, const Byte& b) { return a.at_ns < b.at_ns; });
    }
    void signal_at(int64_t at_ns, term::TerminalInput* input) {
        signal_ns_ = at_ns;
        input_ = input;
    }
    bool ended() const { return ended_; }
    int64_t last_arrival_ns() const { return script_.empty() ? 0 : script_.back().at_ns; }

    bool wait_readable(int64_t deadline_ns) override {
        if (ended_) return false;
        take_arrived();
        if (!queue_.empty()) return true;
        const int64_t next_ns = next_arrival_ns();
        if (signal_due(std::min(next_ns, deadline_ns))) {
            return false;
        }
        if (next_ns <= deadline_ns) {
            now_ns_ = std::max(now_ns_, next_ns);
            take_arrived();
            return true;
        }
        now_ns_ = std::max(now_ns_, deadline_ns);
        return false;
    }
    // The program's sleep between frames: the loop's wait too.
    void sleep_until(int64_t at_ns) {
        if (!ended_ && !signal_due(at_ns)) now_ns_ = std::max(now_ns_, at_ns);
    }
    size_t read_some(char* bytes, size_t length) override {
        return ended_ ? 0 : ScriptedPort::read_some(bytes, length);
    }

private:
    void insert(const Byte& byte) {
        auto at = std::upper_bound(script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end(), byte.at_ns,
                                   [](int64_t t, const Byte& b) { return t < b.at_ns; });
        script_.insert(at, byte);
    }
    // An ending signal due by until_ns is acted on now, as the loop's wait does: the reader
    // gives everything back, and the process is gone.
    bool signal_due(int64_t until_ns) {
        if (input_ == nullptr || signal_ns_ > until_ns) return false;
        now_ns_ = std::max(now_ns_, signal_ns_);
        term::TerminalInput* input = input_;
        input_ = nullptr;
        take_arrived();
        input->give_back();
        ended_ = true;
        return true;
    }

    int64_t signal_ns_ = never;
    int64_t last_answer_ns_ = 0;
    term::TerminalInput* input_ = nullptr;
    bool ended_ = false;
};

std::string position_report(int row, int column, bool extended) {
    return std::string(extended ? "\033[?" : "\033[") + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
}

// The request's answers in order: status, extended cursor, mode, plain cursor, the probes, status.
std::vector<std::string> start_answers(const term::QueryPlan& plan, fuzz::Input& input) {
    std::vector<std::string> answers{"\033[0n"};
    answers.push_back(position_report(4, 0, true));
    if (plan.ask_sync) answers.push_back("\033[?2026;2$y");
    answers.push_back(position_report(4, 0, false));
    if (plan.probe_tabs) answers.push_back(position_report(4, 8, false));
    if (plan.measure_size) answers.push_back(position_report(input.in_range(0, 99), input.in_range(0, 199), false));
    answers.push_back("\033[0n");
    return answers;
}

std::string key_from(fuzz::Input& input, bool may_look_like_a_report) {
    return typed_keys[input.in_range(0, key_count - 1 - (may_look_like_a_report ? 0 : report_like_keys))];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    term::QueryPlan plan;
    plan.ask_sync = input.flag();
    plan.probe_tabs = input.flag();
    plan.measure_size = input.flag();
    ScriptedTerminal terminal;
    std::string typed;
    int keys_left = input.in_range(0, most_keys);
    // Keys typed ahead, at any moment before the answers come, which may be late.
    const int64_t first_answer_ns = input.in_range(0, 2000) * ns_per_ms;
    int64_t at_ns = 0;
    while (keys_left > 0 && input.flag()) {
        const std::string key = key_from(input, true);
        at_ns = std::min(at_ns + input.in_range(0, 400) * ns_per_ms, first_answer_ns);
        terminal.arrive(key, at_ns, 0);
        typed += key;
        --keys_left;
    }
    // The answers in chunks close together, keys among them that cannot pass for an answer.
    at_ns = first_answer_ns;
    for (const std::string& answer : start_answers(plan, input)) {
        while (keys_left > 0 && input.flag()) {
            const std::string key = key_from(input, false);
            terminal.arrive(key, at_ns, 0);
            typed += key;
            --keys_left;
        }
        terminal.arrive(answer, at_ns, input.in_range(0, 1) * ns_per_ms);
        at_ns += static_cast<int64_t>(answer.size() + 1) * ns_per_ms;
    }
    const bool status_in_time = first_answer_ns <= start_wait_ms * ns_per_ms;
    terminal.answers_end_at(at_ns);
    // Frames from the end of the start-up wait: each asks, where the terminal answered in
    // time, and its answer comes within its round trip, after the start's.
    const int frames = input.in_range(0, most_frames);
    const int64_t frames_from_ns = start_wait_ms * ns_per_ms;
    struct Trip {
        int64_t round_trip_ns;
        size_t split;
        int64_t gap_ns;
    };
    std::vector<Trip> trips;
    for (int f = 0; f < frames; ++f) {
        trips.push_back({input.in_range(1, longest_round_trip_ms) * ns_per_ms, static_cast<size_t>(input.in_range(1, 4)),
                         input.in_range(0, longest_split_gap_ms) * ns_per_ms});
    }
    // Keys typed during the run and after it, any key at all once the start's answers are in.
    while (keys_left > 0) {
        const std::string key = key_from(input, true);
        terminal.arrive(key, terminal.last_arrival_ns() + input.in_range(0, 300) * ns_per_ms, 0);
        typed += key;
        --keys_left;
    }
    terminal.sort();
    term::TerminalInput reader;
    reader.attach(terminal);
    if (input.flag()) terminal.signal_at(input.in_range(0, 4000) * ns_per_ms, &reader);

    // The request's shape, for the rate its first two answers show: the wait may give up
    // on the rest, whichever way they then come.
    const size_t rest_bytes = static_cast<size_t>(input.in_range(0, most_rest_bytes));
    const term::RequestShape shape{status_bytes, status_bytes + extended_bytes, status_bytes + extended_bytes + rest_bytes};
    reader.read_start_answers(plan, start_wait_ms, shape);
    int outstanding = 0;
    for (int f = 0; f < frames && !terminal.ended(); ++f) {
        terminal.sleep_until(frames_from_ns + f * frame_gap_ns);
        if (terminal.ended()) break;
        outstanding = std::max(outstanding - reader.take_status_reports(outstanding), 0);
        if (status_in_time) {  // the frame's request
            ++outstanding;
            reader.set_frame_answers(outstanding, frame_answer_due_ns);
            const Trip& trip = trips[static_cast<size_t>(f)];
            terminal.answer("\033[0n", terminal.now_ns() + trip.round_trip_ns, trip.split, trip.gap_ns);
        }
    }
    if (!terminal.ended()) {
        outstanding -= reader.await_status_reports(outstanding, end_wait_ms);
        reader.set_frame_answers(std::max(outstanding, 0), 0);
    }
    if (!terminal.ended()) reader.settle();
    if (!terminal.ended()) reader.give_back();

    const std::string shell = terminal.shell_reads();
    fuzz::check(shell == typed, "the shell gets every typed byte once, in order, and no answer",
                "typed " + fuzz::hex(typed) + "\nshell " + fuzz::hex(shell));
    return 0;
}
