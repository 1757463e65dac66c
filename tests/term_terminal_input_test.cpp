// The terminal's input on a pty whose far end the test plays: late start-up answers swallowed, reads that stop at
// the last answer due, and keys given back, with what the kernel refuses counted and told on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "term/device/clock.h"
#include "term/device/key_store.h"
#include "term/input/terminal_input.h"
#include "term/terminal_session.h"
#include "term/device/terminal_signals.h"
#include "term_scripted_terminal.h"

namespace term_terminal_input_test {

constexpr int event_bound_ms = 10'000;  // only reached when the awaited bytes never come

bool refuse(int, char) {
    return false;
}

std::string read_all(int fd, int wait_ms) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0) {
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        wait_ms = 0;
    }
    return got;
}

// Standard error into a pipe for the length of a test.
class CapturedErrors {
public:
    CapturedErrors() {
        EXPECT_EQ(pipe(ends_), 0);
        saved_ = dup(STDERR_FILENO);
        dup2(ends_[1], STDERR_FILENO);
    }
    ~CapturedErrors() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(ends_[0]);
        close(ends_[1]);
    }
    std::string text() { return read_all(ends_[0], 0); }

private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

class InputOnAPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave_, &raw);
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave_, TCSANOW, &raw);
        fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        close(master_);
        close(slave_);
    }
    // Bytes from the terminal, waited for until they are all in the input queue.
    void from_terminal(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        int waiting = 0;
        for (int ms = 0; ms < event_bound_ms && waiting < static_cast<int>(bytes.size()); ++ms) {
            ioctl(slave_, FIONREAD, &waiting);
            if (waiting < static_cast<int>(bytes.size())) usleep(1000);
        }
    }
    std::string queued() { return read_all(slave_, 0); }

    int master_ = -1;
    int slave_ = -1;
};

// Answers to the start-up request that come after its wait are still the terminal's:
// taken during the run, with the positions among them, and never counted for a frame.
TEST_F(InputOnAPty, LateStartUpAnswersAreSwallowedAndTheKeysAfterThemKept) {
    term::TerminalInput input;
    input.attach(slave_, nullptr);
    input.read_start_answers(term::QueryPlan{}, 1);
    EXPECT_TRUE(input.owes_start_answers());
    from_terminal("\x1b[0n\x1b[?4;1R\x1b[4;1R\x1b[0n");
    EXPECT_EQ(input.take_status_reports(0), 0);
    EXPECT_FALSE(input.owes_start_answers());
    from_terminal("\x1b[1;2R");
    EXPECT_EQ(input.take_status_reports(0), 0) << "nothing is due: nothing is read";
    EXPECT_EQ(queued(), "\x1b[1;2R") << "and so the key is still in the queue";
}

// The answers come in order, so a terminal whose cursor reports have all come while the
// status request ahead of them has no answer (st) owes nothing more: the wait ends with
// its last report, not at the deadline, and no answer is owed during the run. One that
// answers the status request is waited for to the end of its request as before, and so is one
// whose reports a modified F3 may have sent.
TEST_F(InputOnAPty, TheStartUpWaitEndsWhenTheAnswersSayNothingMoreIsComing) {
    struct Case {
        const char* name;
        term::QueryPlan plan;
        std::string answers;
        bool owed;  // still owed once the reports have come
    };
    const Case cases[] = {
        {"st", {}, "\x1b[4;1R\x1b[4;1R", false},
        {"st, with the tab probe", {false, true, false}, "\x1b[4;1R\x1b[4;1R\x1b[4;9R", false},
        {"st, the tab probe not answered yet", {false, true, false}, "\x1b[4;1R\x1b[4;1R", true},
        {"status answered, the last not yet", {}, "\x1b[0n\x1b[?4;1R\x1b[4;1R", true},
        // Ahead of answers still to come, which an ending wait would hand to the shell.
        {"Shift-F3 and Ctrl-Shift-F3 typed ahead", {}, "\x1b[1;2R\x1b[1;6R", true},
    };
    for (const Case& c : cases) {
        term::TerminalInput input;
        input.attach(slave_, nullptr);
        from_terminal(c.answers);
        // A wait that ran to a 2 s deadline would still owe answers, due 3 s after the request.
        const int deadline_ms = c.owed ? 1 : 2'000;
        const term::ReplyParser& replies = input.read_start_answers(c.plan, deadline_ms);
        EXPECT_EQ(input.owes_start_answers(), c.owed) << c.name;
        EXPECT_EQ(replies.cursor_reports().size(), std::count(c.answers.begin(), c.answers.end(), 'R')) << c.name;
        EXPECT_EQ(queued(), "") << c.name;
    }
}

// A frame's answer is read up to its end: the keys typed after it stay queued.
TEST_F(InputOnAPty, ReadsNoFurtherThanTheLastAnswerDue) {
    term::TerminalInput input;
    input.attach(slave_, nullptr);
    from_terminal("ab\x1b[0ncd\x1b[0nef");
    EXPECT_EQ(input.take_status_reports(1), 1);
    EXPECT_EQ(queued(), "cd\x1b[0nef");
    input.give_back();
    EXPECT_EQ(queued(), "ab") << "the keys read before the answer go back";
}

// Where the kernel refuses TIOCSTI (as it does to users on many current systems), the keys
// read are lost, and the user is told how many.
TEST_F(InputOnAPty, ToldOnStandardErrorHowManyKeysCouldNotGoBack) {
    CapturedErrors errors;
    term::TerminalInput input(refuse);
    input.attach(slave_, nullptr);
    from_terminal("ls -l\x1b[0n");
    EXPECT_EQ(input.take_status_reports(1), 1);
    input.give_back();
    EXPECT_EQ(errors.text(), "vortane: 5 typed bytes could not be given back to the terminal\n");
}

// Keys read go back behind the ones still queued only after those are read too, so that
// the shell gets every key in the order typed; an Escape at the very end is kept.
TEST_F(InputOnAPty, GivesKeysBackInTheOrderTypedAndSaysNothingWhenAllWentBack) {
    CapturedErrors errors;
    term::TerminalInput input;
    input.attach(slave_, nullptr);
    from_terminal("ls\x1b[0n -l\x1b");
    EXPECT_EQ(input.take_status_reports(1), 1);
    input.give_back();
    EXPECT_EQ(errors.text(), "");
    EXPECT_EQ(queued(), "ls -l\x1b");
}

// The store keeps a paste whole; what the kernel's queue cannot take back is counted
// exactly, byte by byte, where a full queue drops a byte it was given without saying so.
TEST(KeyStore, CountsExactlyWhatCouldNotGoBack) {
    struct Case {
        size_t added;
        term::PushByte push;
        size_t refused;
    };
    for (const Case& c : {Case{100, term::push_with_tiocsti, 0}, Case{5000, term::push_with_tiocsti, 5000 - 4095},
                          Case{65536, term::push_with_tiocsti, 65536 - 4095}, Case{100, refuse, 100},
                          Case{5000, refuse, 5000}}) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave, &raw);
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        tcsetattr(slave, TCSANOW, &raw);
        term::KeyStore keys;
        const std::string bytes(c.added, 'k');
        keys.add(bytes.data(), bytes.size());
        EXPECT_EQ(keys.give_back(slave, c.push), c.refused) << c.added << " bytes";
        EXPECT_TRUE(keys.empty());
        close(master);
        close(slave);
    }
}

// A signal that ends the run is acted on in the loop's next wait: it gives back the keys
// that were read, and says on standard error how many it could not.
TEST_F(InputOnAPty, AnEndingSignalToldHowManyKeysCouldNotGoBack) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(errors[1], STDERR_FILENO);
        static term::TerminalSession session(refuse);
        session.adopt(slave_);
        while (session.input().take_status_reports(1) == 0) usleep(1000);
        raise(SIGTERM);
        session.signals().wait(-1, 0, term::steady_now_ns() + event_bound_ms * 1'000'000LL);
        _exit(0);
    }
    close(errors[1]);
    const std::string typed = "echo\r\x1b[0n";
    ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_all(errors[0], event_bound_ms), "vortane: 5 typed bytes could not be given back to the terminal\n");
    close(errors[0]);
}

// A signal while a frame's answer is due reads it with the run's own reader: Alt-[ and a
// digit typed just before it are a key, the answer after them is no key.
TEST_F(InputOnAPty, AnEndingSignalReadsTheAnswerDueWithTheRunsReader) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        static term::TerminalSession session;
        session.adopt(slave_);
        session.tty().enter_run_mode();
        session.input().set_frame_answers(1, event_bound_ms * 1'000'000LL);
        raise(SIGTERM);
        session.signals().wait(-1, 0, term::steady_now_ns() + event_bound_ms * 1'000'000LL);
        _exit(0);
    }
    const std::string typed = "\x1b[1\x1b[0n";
    ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    termios settings{};
    tcgetattr(slave_, &settings);
    settings.c_lflag &= static_cast<tcflag_t>(~ICANON);  // to read what is queued, line or not
    tcsetattr(slave_, TCSANOW, &settings);
    EXPECT_EQ(queued(), "\x1b[1");
}

// A stop's restore reads the frames' answers then due, and counts them apart, once, for the
// run to take off its own count however often it tells it again.
TEST_F(InputOnAPty, AnswersARestoreReadAreTakenOnce) {
    term::TerminalInput input;
    input.attach(slave_, nullptr);
    input.set_frame_answers(1, 10'000'000'000);  // before the frame's request is on its way
    from_terminal("\x1b[0n");
    input.finish_answers();  // the restore, at a stop just after the write
    input.set_frame_answers(1, 10'000'000'000);  // the run, on again, tells the count it had
    EXPECT_EQ(input.take_frame_answers_read(), 1);
    EXPECT_EQ(input.take_frame_answers_read(), 0);
    EXPECT_EQ(input.take_status_reports(1), 0) << "and the answer is not counted again";
}

// A terminal whose run is stopped once, at stop_ns, in the middle of a wait: the stop's
// give-back reads the answers then due, as the loop does, and the wait ends there.
class StoppedInAWait final : public ScriptedPort {
public:
    StoppedInAWait(int64_t stop_ns, term::TerminalInput& input) : stop_ns_(stop_ns), input_(&input) {}
    bool wait_readable(int64_t deadline_ns) override {
        if (input_ != nullptr && queue_.empty() && std::min(next_arrival_ns(), deadline_ns) >= stop_ns_) {
            now_ns_ = std::max(now_ns_, stop_ns_);
            term::TerminalInput* input = input_;
            input_ = nullptr;
            input->finish_answers();
            return true;
        }
        return ScriptedPort::wait_readable(deadline_ns);
    }

private:
    int64_t stop_ns_;
    term::TerminalInput* input_;
};

// The end's wait for the frames' answers counts those a stop during it read: it ends once
// every answer has come, and does not wait out its bound for answers read already; nor does
// it end before the rest, which would reach the shell.
TEST(AnswersAwaitedAtTheEnd, CountThoseAStopReadMeanwhile) {
    constexpr int64_t ms = 1'000'000;
    constexpr int wait_ms = 3'000;
    struct Case {
        const char* name;
        int64_t first_answer_ms;
        int64_t second_answer_ms;
        int64_t stop_reads_until_ms;  // the answers' due time, as the run told it
        int came_in_the_wait;         // besides those the stop read
        int64_t wait_over_by_ms;
    };
    const Case cases[] = {
        {"the stop read both answers", 70, 100, 1'000, 0, 100},
        {"the stop read the second", 50, 100, 1'000, 1, 100},
        {"the second came after the stop", 50, 2'000, 500, 2, 2'000},
    };
    for (const Case& c : cases) {
        term::TerminalInput input;
        StoppedInAWait terminal(60 * ms, input);
        input.attach(terminal);
        terminal.arrive("\x1b[0n", c.first_answer_ms * ms);
        terminal.arrive("\x1b[0n", c.second_answer_ms * ms);
        terminal.arrive("ls", 2'500 * ms);  // typed after the answers: the shell's
        input.set_frame_answers(2, c.stop_reads_until_ms * ms);
        EXPECT_EQ(input.await_status_reports(2, wait_ms), c.came_in_the_wait) << c.name;
        EXPECT_LE(terminal.now_ns(), c.wait_over_by_ms * ms) << c.name;
        input.give_back();
        EXPECT_EQ(terminal.shell_reads(), "ls") << c.name << ": no answer reaches the shell";
    }
}

}  // namespace term_terminal_input_test
