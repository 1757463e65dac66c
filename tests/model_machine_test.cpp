// The machine as a whole: which machine the program reaches, and the record of its own video stores.
#include <gtest/gtest.h>

#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace model_machine_test {

// Checks the state behind the platform functions: which Machine receives their calls, what
// video_store records and leaves in video memory, and how offsets into the BIOS data area resolve.
// The platform functions take no machine argument, so each test constructs one first, and the
// newest living one answers.
TEST(CurrentMachine, IsTheNewestLivingMachineAndFallsBackWhenItGoes) {
    model::Machine outer({.dos_major = 5});
    EXPECT_EQ(&model::Machine::current(), &outer);
    {
        model::Machine inner({.dos_major = 4});
        EXPECT_EQ(&model::Machine::current(), &inner);
        EXPECT_EQ(platform::dos_version() & 0xFF, 4);
    }
    EXPECT_EQ(&model::Machine::current(), &outer);
    EXPECT_EQ(platform::dos_version() & 0xFF, 5);
}

TEST(VideoStore, RecordsTimeFlagAndRetraceAndWritesTheWindow) {
    model::Machine machine;
    machine.advance_to(machine.next_retrace_rise(1'000'000));
    platform::disable_interrupts();
    platform::video_store(bda::colour_video_segment, 162, 0x1E41);
    const auto& w = machine.video_writes().back();
    EXPECT_EQ(w.time_ns, machine.now_ns());
    EXPECT_EQ(w.segment, bda::colour_video_segment);
    EXPECT_EQ(w.offset, 162);
    EXPECT_EQ(w.value, 0x1E41);
    EXPECT_FALSE(w.interrupts_enabled);
    EXPECT_TRUE(w.retrace) << "a store just after a rise lands in the blanking";
    // Offset 162 is one row of 80 x 2 = 160 bytes plus one cell of 2 bytes, hence row 1, column 1.
    EXPECT_EQ(machine.cell(1, 1), 0x1E41);
}

TEST(VideoStore, OnTheMonochromeSegmentShowsOnAMonochromeScreen) {
    model::Machine machine({.adapter = model::Adapter::mda});
    platform::video_store(bda::mono_video_segment, 0, 0x0758);
    EXPECT_EQ(machine.cell(0, 0), 0x0758);
    const auto& w = machine.video_writes().back();
    EXPECT_EQ(w.retrace, machine.retrace_at(w.time_ns));
}

TEST(VideoStore, BeyondTheWindowOrOutsideVideoMemoryIsRecordedButDropped) {
    model::Machine machine;
    platform::video_store(bda::colour_video_segment, 0x7FFF, 0x4142);  // the high byte would fall outside
    platform::video_store(bda::colour_video_segment, 0x8000, 0x4343);
    platform::video_store(bda::colour_video_segment, 0xFFFE, 0x4444);
    platform::video_store(0xA000, 0, 0x4545);
    EXPECT_EQ(machine.video_writes().size(), 4u);
    // The store at 7FFFh leaves its low byte, 42h, in the last byte of the window. Read as a word
    // from 7FFEh, that is the high byte above the 20h of the blank cell, giving 4220h.
    EXPECT_EQ(machine.video_word(bda::colour_video_segment, 0x7FFE), 0x4220) << "only the byte inside the window";
    EXPECT_EQ(machine.cell(0, 0), 0x0720);
    EXPECT_EQ(machine.video_writes()[3].segment, 0xA000);
}

TEST(BiosDataArea, ReadsAsPokedAndOffsetsStayInsideIt) {
    model::Machine machine;
    machine.poke_bda_word(bda::crtc_port, 0x02D4);
    EXPECT_EQ(platform::bda_byte(bda::crtc_port), 0xD4);
    EXPECT_EQ(platform::bda_word(bda::crtc_port), 0x02D4);
    // Offsets wrap inside the 256 bytes, so a word at the last byte takes its high byte from the first.
    machine.poke_bda_byte(0x1FF, 0x12);
    machine.poke_bda_byte(0x100, 0x34);
    EXPECT_EQ(machine.bda_peek(0xFF), 0x12);
    // Only the low byte of an offset counts: the pokes at 1FFh and 100h landed on bytes FFh and 0,
    // and FFFFh means byte FFh again. The word takes 12h from there as its low byte and 34h from
    // byte 0.
    EXPECT_EQ(platform::bda_word(0xFFFF), 0x3412);
    EXPECT_EQ(platform::bda_word(0x00FF), 0x3412);
}

}  // namespace model_machine_test
