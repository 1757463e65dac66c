// The one reader of the terminal's bytes: the answers it was asked for, told from the keys typed among them,
// at start-up, during the run, at the end and when a signal takes the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "term/input/input_port.h"
#include "term/device/key_store.h"
#include "term/input/reply_parser.h"
#include "term/input/startup_query.h"

namespace term {

class TerminalSignals;

class TerminalInput {
public:
    explicit TerminalInput(PushByte push = push_with_tiocsti) : push_(push) {}

    // fd is the terminal, non-blocking; signals, where not null, is the loop whose wait the
    // reader's waits are, so that a signal meanwhile is acted on.
    void attach(int fd, TerminalSignals* signals);
    // Reads from port instead (a test's script).
    void attach(InputPort& port);

    // Reads the answers to the start-up request just sent, which plan shaped, until its last
    // status report has come or timeout_ms has passed, and answers what had come by then.
    // The answers that have not come are owed: read as they come during the run, however
    // late, until a time the round trip seen bounds, a few seconds at most, so that none
    // reaches the shell. Until the last has come, every byte is read as the request's. The
    // parser answered is the request's own, read on as later answers come.
    // shape: where the request's questions end, for the rate its answers show; the wait ends
    // early once the cursor's place has come and they show the rest coming too late.
    const ReplyParser& read_start_answers(const QueryPlan& plan, int timeout_ms, const RequestShape& shape = {});
    // Start-up answers are still due.
    bool owes_start_answers();
    // The start-up request's replies so far, and the keys among them, and the plan it was asked with.
    const ReplyParser& start_replies() const { return start_; }
    const QueryPlan& start_plan() const { return plan_; }
    // From the start-up request's first status answer to its last; -1 where they did not all come in time.
    int64_t start_answer_spread_ns() const { return start_answer_spread_ns_; }
    // From the start-up request to its first status answer, which only the request's first
    // bytes precede: the link's round trip, near enough; 0 where it has not come.
    int64_t start_round_trip_ns() const;
    // The start-up request's bytes and the time from sending it to its last status answer:
    // what the link carried at least, in that time; 0 where that answer has not come.
    size_t start_request_bytes() const { return shape_.last_end; }
    int64_t start_answers_span_ns() const { return start_last_answer_ns_ > 0 ? start_last_answer_ns_ - start_sent_ns_ : 0; }
    // Waits up to timeout_ms for more of the start-up answers still owed; answers whether any byte came.
    bool await_start_answers(int timeout_ms);

    // The status reports for the frames' requests that have come since the last call, read
    // without waiting, and no further than the last of `wanted` (and any start-up answer
    // still due). Keys typed among them are kept, for read_key or, at the end, the shell.
    int take_status_reports(int wanted);
    // The frames' requests not answered yet, and how long from now an answer stays due:
    // what a signal's restore waits for.
    void set_frame_answers(int outstanding, int64_t due_in_ns);
    // Frames' answers that a stop's restore read, for the run to take off its count.
    int take_frame_answers_read();
    // Bytes wait in the terminal's input queue, unread: keys typed, or answers not yet taken.
    // An answer asked for now would come behind them, and reading up to it would take them.
    bool input_waiting() const;
    // Waits up to timeout_ms for count status reports; answers how many came. Those a stop's
    // restore read meanwhile count for the wait's end, not in the answer: the run takes them
    // with take_frame_answers_read.
    int await_status_reports(int count, int timeout_ms);
    // At the end: waits, as long as they are due, for the start-up answers still to come.
    void settle();

    // Waiting for a key: what was typed before is no longer wanted.
    void forget_typed();
    // Reads one key if one is there. An escape that is still alone at the next call is the
    // Escape key; until then it may be the start of an answer.
    bool read_key(unsigned char& key);

    // Reads every answer still due, or gives it up once its time is over; an answer begun
    // is read to its end, so that no deadline splits it from the keys around it.
    void finish_answers();
    // Once every answer due has been read or given up: puts every key read and not handed
    // on back in the terminal's input queue, in the order typed, and says on standard error
    // exactly how many bytes could not go back.
    void give_back();

private:
    void feed(char c);
    bool read_one();
    void read_answers(int frame_answers);
    void read_everything();
    void close_start();
    bool answers_due() const;
    bool answer_begun() const;
    int64_t start_due_ns() const;
    int64_t last_start_answer_ns() const;
    bool rest_of_start_too_late() const;

    PushByte push_;
    std::unique_ptr<TtyPort> own_port_;
    InputPort* port_ = nullptr;
    ReplyParser start_;  // the start-up request's replies and the keys among them, while it is open
    bool start_open_ = false;
    QueryPlan plan_;
    int64_t start_sent_ns_ = 0;
    int64_t start_timeout_ns_ = 0;
    int64_t first_answer_ns_ = 0;
    int64_t start_answer_spread_ns_ = -1;
    int64_t start_last_answer_ns_ = 0;
    int64_t extended_answer_ns_ = -1;  // when the extended cursor report came; -1 before
    RequestShape shape_;
    ReplyParser run_;  // after it: the frames' status reports and the keys among them
    KeyStore keys_;
    int run_status_seen_ = 0;   // of run_, counted already
    int frame_answers_in_ = 0;  // status reports for the frames, not yet taken
    int frame_answers_due_ = 0;
    int64_t frame_due_ns_ = 0;
    int frame_answers_read_ = 0;  // by a restore, not yet taken
    bool escape_waited_ = false;  // read_key found a lone escape the last time
};

}  // namespace term
