// The keyboard services: typed-ahead keys, a host that hands keys over, and a wait that gives up without one.
#include <gtest/gtest.h>

#include "model/machine.h"
#include "platform/platform.h"

namespace model_keyboard_test {

// Covers keyboard_read in three situations: keys already queued, neither key nor host, and a host
// that delivers its key late. The waits pass in simulated time, which the tests measure with
// now_ns.
TEST(Keyboard, HandsOutQueuedKeysInOrder) {
    model::Machine machine;
    EXPECT_FALSE(platform::keyboard_has_key());
    machine.push_key(0x1E61);
    machine.push_key(0x1C0D);
    EXPECT_TRUE(platform::keyboard_has_key());
    EXPECT_EQ(machine.keys_queued(), 2u);
    EXPECT_EQ(platform::keyboard_read(), 0x1E61);
    EXPECT_EQ(platform::keyboard_read(), 0x1C0D);
    EXPECT_EQ(machine.keys_queued(), 0u);
}

TEST(Keyboard, WithNoHostAndNoKeyAnswersZeroAfterASecond) {
    model::Machine machine;
    const uint32_t ticks_before = machine.ticks();
    EXPECT_EQ(platform::keyboard_read(), 0);
    EXPECT_GE(machine.now_ns(), 1'000'000'000);
    EXPECT_LT(machine.now_ns(), 1'100'000'000);
    // The PC timer ticks about 18.2 times a second, so a full second brings at least 18 ticks.
    EXPECT_GE(machine.ticks() - ticks_before, 18u) << "time passed with the timer running";
}

class SlowTypist : public model::Host {
public:
    explicit SlowTypist(model::Machine& machine) : machine_(machine) {}
    bool key_wanted(uint16_t& key) override {
        ++asked;
        // Refusing for 3 s outlasts the one second after which a read without a host gives up.
        if (machine_.now_ns() < 3'000'000'000) return false;
        key = 0x2C7A;
        return true;
    }
    int asked = 0;

private:
    model::Machine& machine_;
};

TEST(Keyboard, AsksTheHostAgainAndAgainWhileTimePasses) {
    model::Machine machine;
    SlowTypist host(machine);
    machine.set_host(&host);
    EXPECT_EQ(platform::keyboard_read(), 0x2C7A);
    EXPECT_GE(machine.now_ns(), 3'000'000'000);
    EXPECT_GT(host.asked, 50);
    EXPECT_FALSE(platform::keyboard_has_key()) << "asking for a key does not ask the host";
    // The host is declared after the machine and so destroyed before it; detaching it keeps the
    // machine from holding a dangling pointer.
    machine.set_host(nullptr);
}

}  // namespace model_keyboard_test
