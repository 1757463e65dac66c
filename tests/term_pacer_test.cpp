// The pacer on a pty: the awaited key is read raw and unechoed, after what was typed before is thrown away,
// and virtual time is held to the real clock frame by frame.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "model/machine.h"
#include "term/pacer.h"
#include "term/tty.h"

namespace {

class PacerOnAPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_TRUE(tty_.adopt(slave_));
    }
    void TearDown() override { close(master_); }

    void type(const char* keys) {
        ASSERT_EQ(write(master_, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
        usleep(20'000);  // the line discipline takes the bytes
    }

    int master_ = -1;
    int slave_ = -1;
    term::Tty tty_;
};

TEST_F(PacerOnAPty, AwaitsAKeyTypedAfterTheWaitBeganRawAndWithoutEcho) {
    model::Machine machine;
    term::Pacer pacer(machine, nullptr, &tty_);
    type("early");
    uint16_t key = 0;
    EXPECT_FALSE(pacer.key_wanted(key)) << "keys typed before the wait are thrown away";

    termios now{};
    tcgetattr(slave_, &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);

    type("k");
    ASSERT_TRUE(pacer.key_wanted(key));
    EXPECT_EQ(key & 0xFF, 'k');

    tty_.restore();
    tcgetattr(slave_, &now);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
}

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

TEST(Pacer, HoldsVirtualTimeToTheRealClockAtFrameBoundaries) {
    model::Machine machine;
    term::Pacer pacer(machine, nullptr, nullptr);
    machine.set_host(&pacer);
    const int64_t start = monotonic_ns();
    pacer.start();
    machine.advance_to(machine.now_ns() + 10 * machine.frame_ns() + 1);
    const int64_t took = monotonic_ns() - start;
    machine.set_host(nullptr);
    EXPECT_GE(took, 9 * machine.frame_ns());
    EXPECT_LT(took, 12 * machine.frame_ns());
}

}  // namespace
