// The BIOS tick: its period, the latch while interrupts are off, the midnight reset, and polls that skip ahead.
#include <gtest/gtest.h>

#include <vector>

#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace model_timer_test {

constexpr uint32_t ticks_per_day = 0x1800B0;
constexpr uint16_t colour_status_port = 0x3DA;

int64_t tick_time_ns(int64_t k) {
    return (k * model::Machine::tick_period_num_ns + model::Machine::tick_period_den - 1) / model::Machine::tick_period_den;
}

TEST(Tick, AdvancesOncePerPeriodFromTheStartCount) {
    model::Machine machine({.start_ticks = 1000});
    EXPECT_EQ(machine.ticks(), 1000u);
    machine.advance_to(tick_time_ns(1) - 1);
    EXPECT_EQ(machine.ticks(), 1000u);
    machine.advance_to(tick_time_ns(1));
    EXPECT_EQ(machine.ticks(), 1001u);
    // Three hours, where the product of time and the tick rate no longer fits 64 bits:
    // 10800 s x 1193182 / 65536 = 196630.005 ticks.
    machine.advance_to(10'800'000'000'000);
    EXPECT_EQ(machine.ticks(), 1000u + 196'630u);
}

TEST(Tick, WhileInterruptsAreOffOneTickIsLatchedAndTakenAtTheEnable) {
    model::Machine machine;
    platform::disable_interrupts();
    machine.advance_to(tick_time_ns(5));
    EXPECT_EQ(machine.ticks(), 0u) << "no tick while interrupts are off";
    platform::enable_interrupts();
    EXPECT_EQ(machine.ticks(), 1u) << "one latched tick, the others lost";
    machine.advance_to(tick_time_ns(6));
    EXPECT_EQ(machine.ticks(), 2u);

    platform::disable_interrupts();
    machine.advance_to(tick_time_ns(6) + 1000);
    platform::enable_interrupts();
    EXPECT_EQ(machine.ticks(), 2u) << "nothing fell due, nothing latched";
}

TEST(Tick, ResetsAtMidnightAndSetsTheFlag) {
    model::Machine machine({.start_ticks = ticks_per_day - 2});
    machine.advance_to(tick_time_ns(1));
    EXPECT_EQ(machine.ticks(), ticks_per_day - 1);
    EXPECT_EQ(machine.bda_peek(bda::midnight_flag), 0);
    machine.advance_to(tick_time_ns(2));
    EXPECT_EQ(machine.ticks(), 0u);
    EXPECT_EQ(machine.bda_peek(bda::midnight_flag), 1);
}

// Reads the tick byte until it changes, as a pause loop does; answers the time of the change.
int64_t time_of_tick_change(model::Machine& machine) {
    const uint8_t sample = platform::bda_byte(bda::timer_ticks);
    int reads = 0;
    while (platform::bda_byte(bda::timer_ticks) == sample) {
        EXPECT_LT(++reads, 10) << "the poll should skip straight to the tick";
    }
    return machine.now_ns();
}

TEST(TickPoll, SkipsToTheNextTickAndKeepsEveryLaterWaitAWholePeriod) {
    model::Machine machine;
    machine.advance_to(12'345'678);
    EXPECT_EQ(time_of_tick_change(machine), tick_time_ns(1));
    for (int64_t k = 2; k < 40; ++k) {
        ASSERT_EQ(time_of_tick_change(machine), tick_time_ns(k)) << "a fresh sample after a change is not a poll";
    }
    EXPECT_EQ(machine.ticks(), 39u);
}

TEST(TickPoll, WordReadsCoveringTheCountSkipToo) {
    model::Machine machine;
    const uint16_t sample = platform::bda_word(bda::timer_ticks - 1);
    while (platform::bda_word(bda::timer_ticks - 1) == sample) {
    }
    EXPECT_EQ(machine.now_ns(), tick_time_ns(1));
}

TEST(TickPoll, NeverSkipsWhileInterruptsAreOffOrOnOtherBytes) {
    model::Machine machine;
    platform::disable_interrupts();
    for (int i = 0; i < 100; ++i) platform::bda_byte(bda::timer_ticks);
    EXPECT_LT(machine.now_ns(), 100'000);
    platform::enable_interrupts();
    for (int i = 0; i < 100; ++i) platform::bda_byte(bda::video_mode);
    EXPECT_LT(machine.now_ns(), 100'000);
}

TEST(StatusPoll, SkipsToTheNextChangeOfTheStatusByte) {
    model::Machine machine({.adapter = model::Adapter::cga});
    for (int i = 0; i < 50; ++i) {
        const uint8_t first = platform::port_in(colour_status_port);
        uint8_t now = first;
        int reads = 0;
        while ((now = platform::port_in(colour_status_port)) == first) {
            ASSERT_LT(++reads, 5);
        }
        // The change seen is the first one: one read earlier the status still held the old value.
        ASSERT_NE(now, first);
    }
    const int64_t elapsed_ns = machine.now_ns();
    EXPECT_GT(elapsed_ns, 10 * machine.line_ns()) << "the polls moved the clock on by whole line phases";
}

class Recorder : public model::Host {
public:
    void advanced(int64_t now_ns) override { times.push_back(now_ns); }
    std::vector<int64_t> times;
};

TEST(Clock, EveryCallCostsTimeAndEveryAdvanceIsReportedToTheHost) {
    model::Machine machine;
    Recorder host;
    machine.set_host(&host);
    platform::bda_byte(bda::video_mode);
    platform::port_in(colour_status_port);
    platform::disable_interrupts();
    platform::enable_interrupts();
    platform::video_store(0xB800, 0, 0x0720);
    platform::video_get_mode();
    platform::dos_version();
    machine.advance_to(machine.now_ns() + 1);
    machine.advance_to(machine.now_ns() - 5);  // time never runs back
    ASSERT_EQ(host.times.size(), 8u);
    for (size_t i = 1; i < host.times.size(); ++i) ASSERT_GT(host.times[i], host.times[i - 1]);
    EXPECT_EQ(host.times.back(), machine.now_ns());
    machine.set_host(nullptr);
}

}  // namespace model_timer_test
