// One run per terminal: the lock is taken when free, waited for while another run holds it, given up after a
// minute on a clock the test drives, and let go when the run's terminal is closed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "term/device/clock.h"
#include "term/device/terminal_lock.h"
#include "term/device/tty.h"

namespace term_terminal_lock_test {

constexpr int64_t ns_per_s = 1'000'000'000;
constexpr int64_t never = -1;
const std::string waiting_message = "vortane: waiting for another run on this terminal to end\n";
const std::string giving_up_message =
    "vortane: another run has held this terminal for 60 s; going on without waiting for it\n";

// Another run's hold on the terminal's node: a descriptor of its own, as flock locks are per open file.
class OtherRun {
public:
    explicit OtherRun(const std::string& node) : fd_(open(node.c_str(), O_RDONLY | O_NOCTTY)) {}
    ~OtherRun() { end(); }
    bool holds() { return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void end() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Time passes only in the sleeps, which jump to their end; the other run ends once it is past `ends_at_ns`.
class WaitingClock final : public term::Clock {
public:
    WaitingClock(OtherRun& other, int64_t ends_at_ns) : other_(other), ends_at_ns_(ends_at_ns) {}
    int64_t now_ns() override { return now_ns_; }
    void sleep_until_ns(int64_t at_ns) override {
        ++sleeps;
        now_ns_ = std::max(now_ns_, at_ns);
        if (ends_at_ns_ != never && now_ns_ >= ends_at_ns_) other_.end();
    }
    bool take_resumed() override { return false; }
    int sleeps = 0;

private:
    OtherRun& other_;
    int64_t ends_at_ns_;
    int64_t now_ns_ = 0;
};

class TerminalLock : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, node_, nullptr, nullptr), 0); }
    void TearDown() override {
        close(slave_);
        close(master_);
    }
    // Whether a run starting now would find the lock free.
    bool free_now() {
        OtherRun probe(node_);
        return probe.holds();
    }

    int master_ = -1;
    int slave_ = -1;
    char node_[128] = {};
};

struct Holder {
    const char* name;
    bool holding;
    int64_t ends_at_ns;  // never: not within the wait
    bool locked;         // the waiting run ends up holding the lock
    std::string told;    // on standard error
};

class WhileAnotherRun : public TerminalLock, public testing::WithParamInterface<Holder> {};

TEST_P(WhileAnotherRun, TheLockIsWaitedForAtMostAMinuteAndTheWaitIsTold) {
    OtherRun other(node_);
    if (GetParam().holding) {
        ASSERT_TRUE(other.holds());
    }
    WaitingClock clock(other, GetParam().ends_at_ns);
    testing::internal::CaptureStderr();
    const int lock = term::wait_for_terminal_lock(slave_, clock);
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(told, GetParam().told);
    EXPECT_EQ(lock >= 0, GetParam().locked);
    if (lock >= 0) {
        EXPECT_FALSE(free_now()) << "the lock is held";
        close(lock);
        EXPECT_TRUE(free_now()) << "and let go with its descriptor";
    }
    if (!GetParam().holding) {
        EXPECT_EQ(clock.sleeps, 0) << "a free lock is taken at once";
    } else if (GetParam().ends_at_ns == never) {
        EXPECT_EQ(clock.now_ns(), term::longest_lock_wait_ns) << "given up at the minute, not before or long after";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, WhileAnotherRun,
    testing::Values(Holder{"NoneTakesItAtOnce", false, never, true, ""},
                    Holder{"OneEndingWithinASecondIsWaitedForSilently", true, ns_per_s / 2, true, ""},
                    Holder{"OneEndingLaterIsWaitedForAndSaidOnce", true, 30 * ns_per_s, true, waiting_message},
                    Holder{"OneThatNeverEndsIsGivenUpAfterAMinute", true, never, false,
                           waiting_message + giving_up_message}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A run holds the lock from the moment it opens its terminal until the terminal is closed, and
// not beyond: while its process still lives, the next run takes the lock at once.
TEST_F(TerminalLock, IsHeldWhileTheRunHasItsTerminalAndFreeOnceItIsClosed) {
    int to_parent[2], to_child[2];
    ASSERT_EQ(pipe(to_parent), 0);
    ASSERT_EQ(pipe(to_child), 0);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        char order = 0;
        {
            term::Tty tty;
            const char opened = tty.open() && tty.lock_fd() >= 0 ? 'L' : 'x';
            if (write(to_parent[1], &opened, 1) != 1 || read(to_child[0], &order, 1) != 1) _exit(1);
        }
        const char closed = 'C';
        if (write(to_parent[1], &closed, 1) != 1 || read(to_child[0], &order, 1) != 1) _exit(1);
        _exit(0);
    }
    char said = 0;
    ASSERT_EQ(read(to_parent[0], &said, 1), 1);
    EXPECT_EQ(said, 'L') << "the run opened its terminal and took the lock";
    EXPECT_FALSE(free_now()) << "held while the run has its terminal";
    const char go_on = 'G';
    ASSERT_EQ(write(to_child[1], &go_on, 1), 1);
    ASSERT_EQ(read(to_parent[0], &said, 1), 1);
    EXPECT_EQ(said, 'C');

    OtherRun nobody(node_);
    WaitingClock clock(nobody, never);
    const int next = term::wait_for_terminal_lock(slave_, clock);
    EXPECT_GE(next, 0);
    EXPECT_EQ(clock.sleeps, 0) << "the next run takes it at once, though the first still lives";
    if (next >= 0) close(next);

    ASSERT_EQ(write(to_child[1], &go_on, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

}  // namespace term_terminal_lock_test
