// PAUSESEC waits 18 changes of the tick byte per unit, whatever the count's starting value.
#include <gtest/gtest.h>

#include "model/machine.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace pausesec_test {

// Pause lengths in tick periods, from a call's first look at the tick byte to its return.
double tick_periods(int64_t ns) {
    return static_cast<double>(ns) * model::Machine::tick_period_den / model::Machine::tick_period_num_ns;
}

double pause_periods(model::Machine& machine, uint16_t count) {
    const int64_t start_ns = machine.now_ns();
    PAUSESEC(count);
    return tick_periods(machine.now_ns() - start_ns);
}

constexpr double call_slack_periods = 0.001;  // the cost of the platform calls themselves

struct BoundsCase {
    uint16_t count;
    int64_t start_offset_ns;  // where inside a tick the call begins
};

class PausesecBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(PausesecBounds, LastsMoreThan18NMinusOneAndAtMost18NTickPeriods) {
    model::Machine machine;
    machine.advance_to(GetParam().start_offset_ns);
    const double periods = pause_periods(machine, GetParam().count);
    const double units = 18.0 * GetParam().count;
    EXPECT_GT(periods, units - 1);
    EXPECT_LE(periods, units + call_slack_periods);
}

INSTANTIATE_TEST_SUITE_P(Counts, PausesecBounds,
                         testing::Values(BoundsCase{1, 0}, BoundsCase{1, 54'000'000}, BoundsCase{5, 1'000},
                                         BoundsCase{5, 27'000'000}, BoundsCase{5, 54'900'000},
                                         BoundsCase{2, 10'000'000}));

TEST(Pausesec, WithZeroReturnsAtOnceReadingNothingAndLeavesInterruptsOff) {
    model::Machine machine;
    platform::disable_interrupts();
    const int64_t before_ns = machine.now_ns();
    const size_t changes = machine.interrupt_changes().size();
    PAUSESEC(0);
    EXPECT_EQ(machine.now_ns(), before_ns) << "a platform call was made";
    EXPECT_FALSE(machine.interrupts_enabled());
    EXPECT_EQ(machine.interrupt_changes().size(), changes);
}

TEST(Pausesec, EnteredWithInterruptsOffStillCountsEighteenTicksAndLeavesThemOn) {
    model::Machine machine;
    platform::disable_interrupts();
    const uint32_t ticks_before = machine.ticks();
    PAUSESEC(1);
    EXPECT_TRUE(machine.interrupts_enabled());
    EXPECT_EQ(machine.ticks() - ticks_before, 18u);
}

// A pause across the wrap of the tick byte or across midnight lasts as long as any other.
class PausesecAcross : public testing::TestWithParam<uint32_t> {};

TEST_P(PausesecAcross, LastsAsLongAsAnyOtherPause) {
    model::Machine plain;
    const double usual = pause_periods(plain, 5);

    model::Machine machine({.start_ticks = GetParam()});
    EXPECT_NEAR(pause_periods(machine, 5), usual, call_slack_periods);
}

INSTANTIATE_TEST_SUITE_P(StartTicks, PausesecAcross,
                         testing::Values(0xF8u,          // the byte wraps from FFh to 00h
                                         0x1800B0u - 40,  // the count resets to 0 at midnight
                                         0x1800B0u - 1));

TEST(Pausesec, MidnightResetCountsAsOneChange) {
    model::Machine machine({.start_ticks = 0x1800B0u - 5});
    const double periods = pause_periods(machine, 1);
    EXPECT_GT(periods, 17);
    EXPECT_LE(periods, 18 + call_slack_periods);
    EXPECT_LT(machine.ticks(), 18u) << "the count did not pass midnight";
}

class PausesecLongCounts : public testing::TestWithParam<uint16_t> {};

TEST_P(PausesecLongCounts, TakesTheCountAsUnsigned) {
    model::Machine machine;
    const double periods = pause_periods(machine, GetParam());
    EXPECT_NEAR(periods, 18.0 * GetParam(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Counts, PausesecLongCounts,
                         testing::Values(static_cast<uint16_t>(32768), static_cast<uint16_t>(-1)));

}  // namespace pausesec_test
