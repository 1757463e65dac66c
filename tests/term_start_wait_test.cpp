// The start-up wait behind a serial line, on a clock the test drives: how long it waits for the request's answers,
// and that the answers it stops waiting for never reach the shell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "term/input/startup_query.h"
#include "term/input/terminal_input.h"
#include "term_scripted_terminal.h"
#include "term_test_caps.h"

namespace term_start_wait_test {

constexpr int64_t ns_per_s = 1'000'000'000;
constexpr int64_t ns_per_ms = 1'000'000;
constexpr int start_wait_ms = 250;  // the program's own wait

// A terminal at the far end of a line that carries bytes_per_s: it takes each byte of the
// request as the line brings it and answers each question at once, when its last byte has come.
// Keys typed come at their own times. What goes back into the queue is the shell's.
class SerialTerminal final : public ScriptedPort {
public:
    SerialTerminal(const std::string& request, int64_t bytes_per_s) {
        const Question questions[] = {
            {term::status_request, "\033[0n"},      {term::extended_position_request, "\033[?5;1R"},
            {term::sync_mode_request, "\033[?2026;2$y"}, {"\r\t\033[6n", "\033[5;9R"},
            {term::cursor_position_request, "\033[5;1R"},
        };
        for (size_t at = 0; at < request.size();) {
            bool asked = false;
            for (const Question& q : questions) {
                if (request.compare(at, q.asks.size(), q.asks) == 0) {
                    at += q.asks.size();
                    arrive(q.answer, static_cast<int64_t>(at) * ns_per_s / bytes_per_s);
                    asked = true;
                    break;
                }
            }
            at += asked ? 0 : 1;
        }
    }

private:
    struct Question {
        std::string asks;
        std::string answer;
    };
};

// The wait lasts as long as the answers can still come within it: to the last answer on a
// line that brings them in time, and only to the cursor's place on one that cannot, whose other
// answers are then read as the request's during the run. The request's own questions come
// ahead of its start state, which would otherwise hold the last answer back.
TEST(StartUpWaitBehindASerialLine, LastsOnlyAsLongAsTheAnswersCanStillCome) {
    struct Case {
        const char* name;
        int64_t bytes_per_s;
        int64_t wait_ends_by_ms;  // the wait has ended by then
        bool all_answers;         // and every answer had come, tabs and synchronized update told
    };
    const Case cases[] = {
        {"1,200 baud: the cursor's place, then no more waiting", 120, 100, false},
        {"1,600 baud: the last answer just before the start state", 160, start_wait_ms, true},
        {"9,600 baud", 960, 50, true},
        {"a local terminal", 10'000'000, 1, true},
    };
    const term::Caps caps = xterm_like_caps();
    term::QueryPlan plan;
    plan.ask_sync = true;
    plan.probe_tabs = true;
    for (const Case& c : cases) {
        const term::StartupRequest request = term::startup_request(caps, plan, 25);
        SerialTerminal terminal(request.bytes, c.bytes_per_s);
        terminal.arrive("ls", 2 * ns_per_s);  // typed during the run
        term::TerminalInput reader;
        reader.attach(terminal);
        const term::ReplyParser& replies = reader.read_start_answers(plan, start_wait_ms, request.shape);
        std::string keys;
        const term::Answers answers = term::answers_from(replies, plan, caps, {25, 80}, keys);
        EXPECT_LE(terminal.now_ns(), c.wait_ends_by_ms * ns_per_ms) << c.name;
        EXPECT_TRUE(answers.cursor_known) << c.name;
        EXPECT_EQ(answers.cursor_row, 4) << c.name;
        EXPECT_EQ(answers.tabs_verified, c.all_answers) << c.name;
        EXPECT_EQ(answers.sync_known, c.all_answers) << c.name;
        EXPECT_EQ(reader.owes_start_answers(), !c.all_answers) << c.name;
        reader.settle();  // the end
        reader.give_back();
        EXPECT_EQ(terminal.shell_reads(), "ls") << c.name << ": no answer reaches the shell";
    }
}

// The soonest the last answer can come: the request's bytes between its first status request
// and its extended cursor request were carried in the time between their answers, and the rest
// come at that rate at best.
TEST(StartUpWaitBehindASerialLine, TellsTheLastAnswersSoonestTimeFromTheFirstTwo) {
    const term::RequestShape shape{4, 9, 33};  // 5 bytes between the two, 24 after
    struct Case {
        const char* name;
        int64_t status_answer_ms;
        int64_t extended_answer_ms;
        int64_t last_answer_ms;  // 0: not told
    };
    const Case cases[] = {
        {"1,200 baud", 35, 75, 75 + 24 * 40 / 5},
        {"far, but fast: both answers at once", 150, 150, 0},
        {"an extended report typed ahead of the status answer", 40, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(term::last_start_answer_ns(shape, c.status_answer_ms * ns_per_ms, c.extended_answer_ms * ns_per_ms),
                  c.last_answer_ms * ns_per_ms)
            << c.name;
    }
    EXPECT_EQ(term::last_start_answer_ns({}, 33 * ns_per_ms, 75 * ns_per_ms), 0) << "a request of unknown shape";
}

}  // namespace term_start_wait_test
