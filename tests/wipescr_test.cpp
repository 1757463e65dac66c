// WIPESCR writes every cell once, in the banded order, each write paced by four rises of the retrace bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "screen/screen.h"

namespace wipescr_test {

constexpr uint16_t blank_07 = 0x0720;  // a space in light grey on black
constexpr std::array<uint16_t, 8> pass_starts = {8, 6, 10, 4, 12, 2, 14, 0};

std::vector<uint16_t> offsets_of(const std::vector<model::VideoWrite>& writes) {
    std::vector<uint16_t> offsets;
    for (const auto& w : writes) {
        offsets.push_back(w.offset);
    }
    return offsets;
}

std::vector<uint16_t> banded_offsets(uint16_t pass_length) {
    std::vector<uint16_t> offsets;
    for (uint16_t start : pass_starts) {
        for (uint16_t i = 0; i < pass_length; ++i) {
            offsets.push_back(static_cast<uint16_t>(start + 16 * i));
        }
    }
    return offsets;
}

TEST(Wipescr, BlanksAnEightyByTwentyFivePageInTheBandedOrder) {
    model::Machine machine;
    WIPESCR(0x0007);
    const auto& writes = machine.video_writes();
    ASSERT_EQ(writes.size(), 2000u);
    EXPECT_EQ(offsets_of(writes), banded_offsets(250));
    for (const auto& w : writes) {
        EXPECT_EQ(w.segment, bda::colour_video_segment);
        EXPECT_EQ(w.value, blank_07);
    }
    EXPECT_EQ(PASSLEN, 250);
    std::vector<uint16_t> sorted = offsets_of(writes);
    std::sort(sorted.begin(), sorted.end());
    for (uint16_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(sorted[i], 2 * i) << "every even offset from 0 to 3998 once";
    }
}

TEST(Wipescr, UsesOnlyTheLowByteOfItsArgument) {
    model::Machine machine;
    WIPESCR(0x1E07);
    for (const auto& w : machine.video_writes()) {
        ASSERT_EQ(w.value, blank_07);
    }
}

// Four rises of bit 0 pass before the first write and between any two writes,
// and every write lands just after a rise, during retrace, with interrupts on.
void expect_paced(const model::Machine& machine, int64_t call_ns) {
    int64_t previous_ns = call_ns;
    for (const auto& w : machine.video_writes()) {
        ASSERT_EQ(machine.retrace_rises(previous_ns, w.time_ns), 4u) << "write at offset " << w.offset;
        ASSERT_TRUE(w.retrace);
        ASSERT_TRUE(w.interrupts_enabled);
        previous_ns = w.time_ns;
    }
}

TEST(Wipescr, PacesEveryWriteByFourRisesOfTheRetraceBit) {
    model::Machine machine;
    const int64_t call_ns = machine.now_ns();
    WIPESCR(0x0007);
    expect_paced(machine, call_ns);
}

TEST(Wipescr, CalledDuringRetraceStillWaitsForFourFreshRises) {
    model::Machine machine;
    machine.advance_to(machine.next_retrace_rise(machine.now_ns()) + 100);
    ASSERT_TRUE(machine.retrace_at(machine.now_ns()));
    const int64_t call_ns = machine.now_ns();
    WIPESCR(0x0007);
    expect_paced(machine, call_ns);
}

TEST(Wipescr, HoldsInterruptsOffForLessThanAScanLineAtATime) {
    model::Machine machine;
    WIPESCR(0x0007);
    const auto& changes = machine.interrupt_changes();
    ASSERT_FALSE(changes.empty());
    for (size_t i = 0; i + 1 < changes.size(); ++i) {
        if (!changes[i].enabled) {
            ASSERT_TRUE(changes[i + 1].enabled);
            ASSERT_LT(changes[i + 1].time_ns - changes[i].time_ns, 64'000);
        }
    }
    EXPECT_TRUE(machine.interrupts_enabled());
}

TEST(Wipescr, LetsTheTimerTickOnWhileItRuns) {
    model::Machine machine;
    const uint32_t ticks_before = machine.ticks();
    const int64_t start_ns = machine.now_ns();
    WIPESCR(0x0007);
    const double periods = static_cast<double>(machine.now_ns() - start_ns) * model::Machine::tick_period_den /
                           model::Machine::tick_period_num_ns;
    EXPECT_NEAR(machine.ticks() - ticks_before, periods, 1.0);
}

TEST(Wipescr, WritesTheMonochromeSegmentThroughTheMonochromeStatusPort) {
    model::Machine machine({.adapter = model::Adapter::mda});
    const int64_t call_ns = machine.now_ns();
    WIPESCR(0x0007);
    ASSERT_EQ(machine.video_writes().size(), 2000u);
    for (const auto& w : machine.video_writes()) {
        ASSERT_EQ(w.segment, bda::mono_video_segment);
    }
    expect_paced(machine, call_ns);
}

TEST(Wipescr, TakesAnyPortWordNotEndingInD4AsMonochrome) {
    model::Machine machine;
    machine.poke_bda_word(bda::crtc_port, 0x03D5);
    WIPESCR(0x0007);
    ASSERT_EQ(machine.video_writes().size(), 2000u);
    EXPECT_EQ(machine.video_writes().front().segment, bda::mono_video_segment);
}

struct GeometryCase {
    uint8_t columns;
    uint16_t page_length;
    uint16_t pass_length;
};

class WipescrGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(WipescrGeometry, CoversTenCellsPerWholeRowOfThePage) {
    model::Machine machine;
    machine.poke_bda_word(bda::screen_columns, GetParam().columns);
    machine.poke_bda_word(bda::page_length, GetParam().page_length);
    WIPESCR(0x0007);
    EXPECT_EQ(PASSLEN, GetParam().pass_length);
    EXPECT_EQ(offsets_of(machine.video_writes()), banded_offsets(GetParam().pass_length));
}

INSTANTIATE_TEST_SUITE_P(Pages, WipescrGeometry,
                         testing::Values(GeometryCase{80, 4096, 250}, GeometryCase{40, 2048, 250},
                                         GeometryCase{80, 6880, 430}, GeometryCase{80, 7136, 440},
                                         GeometryCase{80, 8000, 500}, GeometryCase{80, 8256, 510},
                                         GeometryCase{80, 16384, 1020}, GeometryCase{132, 6600, 250}));

TEST(Wipescr, OnAFortyColumnModeWritesTheSameCellsAsOnEighty) {
    model::Machine machine;
    machine.set_mode(1);
    WIPESCR(0x0007);
    EXPECT_EQ(offsets_of(machine.video_writes()), banded_offsets(250));
}

TEST(Wipescr, WithPageOneDisplayedStillWritesOffsetsZeroTo3999) {
    model::Machine machine;
    machine.select_page(1);
    machine.put_text(0, 0, "page one", 0x1E);
    WIPESCR(0x0007);
    const auto offsets = offsets_of(machine.video_writes());
    EXPECT_EQ(*std::max_element(offsets.begin(), offsets.end()), 3998);
    EXPECT_EQ(machine.row_text(0).substr(0, 8), "page one");
    EXPECT_EQ(machine.cell(0, 0), 0x1E00 | 'p');
}

TEST(Wipescr, LeavesTheBiosDataAreaAndTheCursorAsTheyWere) {
    model::Machine machine;
    machine.set_cursor(12, 34);
    std::array<uint8_t, 256> before{};
    for (uint16_t i = 0; i < 256; ++i) {
        before[i] = machine.bda_peek(i);
    }
    WIPESCR(0x0007);
    for (uint16_t i = 0; i < 256; ++i) {
        if (i < bda::timer_ticks || i >= bda::timer_ticks + 5) {  // the timer goes on ticking
            ASSERT_EQ(machine.bda_peek(i), before[i]) << "BIOS data at " << std::hex << i;
        }
    }
    EXPECT_EQ(machine.cursor_row(), 12);
    EXPECT_EQ(machine.cursor_column(), 34);
}

struct OutOfLimitsCase {
    uint8_t columns;
    uint16_t page_length;
};

class WipescrOutOfLimits : public testing::TestWithParam<OutOfLimitsCase> {};

TEST_P(WipescrOutOfLimits, NeitherFaultsNorWritesOutsideTheVideoWindow) {
    model::Machine machine;
    machine.poke_bda_word(bda::screen_columns, GetParam().columns);
    machine.poke_bda_word(bda::page_length, GetParam().page_length);
    WIPESCR(0x0007);
    for (const auto& w : machine.video_writes()) {
        ASSERT_LT(w.offset, 0x8000);
    }
    EXPECT_LE(PASSLEN, 1270);
}

INSTANTIATE_TEST_SUITE_P(BiosData, WipescrOutOfLimits,
                         testing::Values(OutOfLimitsCase{0, 4096}, OutOfLimitsCase{40, 16384},
                                         OutOfLimitsCase{1, 0xFFFF}, OutOfLimitsCase{80, 100},
                                         OutOfLimitsCase{255, 0xFFFF}));

TEST(Wipescr, WritesNothingWhenThePageHoldsNoWholeRow) {
    model::Machine machine;
    machine.poke_bda_word(bda::page_length, 100);
    WIPESCR(0x0007);
    EXPECT_EQ(PASSLEN, 0);
    EXPECT_TRUE(machine.video_writes().empty());
}

TEST(Wipescr, GoesOnUnpacedWhenTheRetraceBitNeverChanges) {
    model::Machine machine({.retrace_stuck = true});
    const int64_t start_ns = machine.now_ns();
    WIPESCR(0x0007);
    EXPECT_EQ(machine.video_writes().size(), 2000u);
    EXPECT_GT(machine.now_ns() - start_ns, 100'000'000) << "gave up within a few frames";
    EXPECT_LT(machine.now_ns() - start_ns, 2'000'000'000) << "kept waiting after the first timeout";
    EXPECT_TRUE(machine.interrupts_enabled());
}

struct PaceCase {
    model::Adapter adapter;
    double frames;   // for the whole 80x25 wipe
    double seconds;
};

class WipescrPace : public testing::TestWithParam<PaceCase> {};

TEST_P(WipescrPace, TakesTheDisplaysOwnTime) {
    model::Machine machine({.adapter = GetParam().adapter});
    const int64_t start_ns = machine.now_ns();
    WIPESCR(0x0007);
    const double elapsed_ns = static_cast<double>(machine.now_ns() - start_ns);
    EXPECT_NEAR(elapsed_ns / static_cast<double>(machine.frame_ns()), GetParam().frames, 1.0);
    EXPECT_NEAR(elapsed_ns / 1e9, GetParam().seconds, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Displays, WipescrPace,
                         testing::Values(PaceCase{model::Adapter::cga, 40, 0.67}, PaceCase{model::Adapter::vga, 20, 0.29},
                                         PaceCase{model::Adapter::mda, 8000.0 / 370, 0.43},
                                         PaceCase{model::Adapter::hercules, 8000.0 / 370, 0.44}));

}  // namespace wipescr_test
