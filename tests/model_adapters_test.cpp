// A mode set records the mode in the BIOS data area as a BIOS does and clears the mode's video memory.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace {

using model::Adapter;

constexpr uint16_t blank_07 = 0x0720;
constexpr uint16_t colour_shape = 0x0607;
constexpr uint16_t mono_shape = 0x0B0C;

struct ModeCase {
    Adapter adapter;
    uint8_t mode;
    uint8_t rows;
    uint8_t columns;
    uint16_t page_length;
    uint16_t segment;  // 0: memory the model does not keep (A000h)
    uint16_t crtc_port;
    bool text;
    uint8_t char_height;  // 0: not recorded (CGA and MDA BIOSes keep no row count)
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "adapter " << static_cast<int>(c.adapter) << " mode " << std::hex << int(c.mode) << std::dec << " rows "
        << int(c.rows);
}

class ModeSet : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeSet, FillsTheBiosDataAreaAndClearsTheModesWindow) {
    const ModeCase& c = GetParam();
    model::Machine machine({.adapter = c.adapter});
    // Leave traces that the mode set must wipe out.
    machine.poke_bda_word(bda::cursor_positions + 2, 0x0304);
    machine.poke_bda_word(bda::page_start, 0x1000);
    machine.poke_bda_byte(bda::active_page, 2);
    if (c.segment != 0) {
        machine.video_store(c.segment, 0x7FFE, 0x4141);
    }

    machine.set_mode(c.mode, c.rows);

    EXPECT_EQ(machine.bda_peek(bda::video_mode), c.mode);
    EXPECT_EQ(machine.bda_peek_word(bda::screen_columns), c.columns);
    EXPECT_EQ(machine.bda_peek_word(bda::page_length), c.page_length);
    EXPECT_EQ(machine.bda_peek_word(bda::page_start), 0);
    for (uint16_t offset = bda::cursor_positions; offset < bda::cursor_positions + 16; offset += 2) {
        EXPECT_EQ(machine.bda_peek_word(offset), 0) << "cursor slot at " << std::hex << offset;
    }
    EXPECT_EQ(machine.bda_peek_word(bda::cursor_shape), c.crtc_port == 0x3B4 ? mono_shape : colour_shape);
    EXPECT_EQ(machine.bda_peek(bda::active_page), 0);
    EXPECT_EQ(machine.bda_peek_word(bda::crtc_port), c.crtc_port);
    if (c.char_height != 0) {
        EXPECT_EQ(machine.bda_peek(bda::screen_rows_less_1), c.rows - 1);
        EXPECT_EQ(machine.bda_peek_word(bda::char_height), c.char_height);
    }
    EXPECT_EQ(machine.mode(), c.mode);
    EXPECT_EQ(machine.text_mode(), c.text);
    EXPECT_EQ(machine.columns(), c.columns);
    if (c.text) {
        EXPECT_EQ(machine.rows(), c.rows);
    }
    if (c.segment != 0) {
        const uint16_t fill = c.text ? blank_07 : 0;
        EXPECT_EQ(machine.video_word(c.segment, 0), fill);
        EXPECT_EQ(machine.video_word(c.segment, 0x7FFE), fill) << "the whole 32 KB window is cleared";
    }
}

constexpr uint16_t B800 = 0xB800, B000 = 0xB000, CLR = 0x3D4, MON = 0x3B4;

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeSet,
    testing::Values(
        ModeCase{Adapter::mda, 0x07, 25, 80, 4096, B000, MON, true, 0},
        ModeCase{Adapter::mda, 0x08, 25, 90, 32768, B000, MON, false, 0},
        ModeCase{Adapter::cga, 0x00, 25, 40, 2048, B800, CLR, true, 0},
        ModeCase{Adapter::cga, 0x01, 25, 40, 2048, B800, CLR, true, 0},
        ModeCase{Adapter::cga, 0x02, 25, 80, 4096, B800, CLR, true, 0},
        ModeCase{Adapter::cga, 0x03, 25, 80, 4096, B800, CLR, true, 0},
        ModeCase{Adapter::cga, 0x04, 25, 40, 16384, B800, CLR, false, 0},
        ModeCase{Adapter::cga, 0x06, 25, 80, 16384, B800, CLR, false, 0},
        ModeCase{Adapter::ega, 0x01, 25, 40, 2048, B800, CLR, true, 14},
        ModeCase{Adapter::ega, 0x03, 25, 80, 4096, B800, CLR, true, 14},
        ModeCase{Adapter::ega, 0x03, 43, 80, 6880, B800, CLR, true, 8},
        ModeCase{Adapter::ega, 0x10, 25, 80, 32768, 0, CLR, false, 14},
        ModeCase{Adapter::vga, 0x01, 25, 40, 2048, B800, CLR, true, 16},
        ModeCase{Adapter::vga, 0x03, 25, 80, 4096, B800, CLR, true, 16},
        ModeCase{Adapter::vga, 0x03, 28, 80, 4480, B800, CLR, true, 14},
        ModeCase{Adapter::vga, 0x02, 43, 80, 6880, B800, CLR, true, 8},
        ModeCase{Adapter::vga, 0x03, 50, 80, 8000, B800, CLR, true, 8},
        ModeCase{Adapter::vga, 0x07, 25, 80, 4096, B000, MON, true, 16},
        ModeCase{Adapter::vga, 0x12, 30, 80, 38400, 0, CLR, false, 16},
        ModeCase{Adapter::vga, 0x13, 25, 40, 64000, 0, CLR, false, 8},
        ModeCase{Adapter::vga, 0x55, 25, 132, 6600, B800, CLR, true, 16}));

struct StartCase {
    Adapter adapter;
    uint8_t mode;
};

class StartMode : public testing::TestWithParam<StartCase> {};

TEST_P(StartMode, MachineStartsInTheUsualTextModeClearedWithTheCursorHome) {
    model::Machine machine({.adapter = GetParam().adapter});
    EXPECT_EQ(machine.mode(), GetParam().mode);
    EXPECT_EQ(machine.cell(24, 79), blank_07);
    EXPECT_EQ(machine.cursor_row(), 0);
    EXPECT_EQ(machine.cursor_column(), 0);
    EXPECT_TRUE(machine.cursor_visible());
    EXPECT_TRUE(machine.interrupts_enabled());
    EXPECT_EQ(machine.mode_sets(), 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, StartMode,
                         testing::Values(StartCase{Adapter::mda, 7}, StartCase{Adapter::cga, 3},
                                         StartCase{Adapter::ega, 3}, StartCase{Adapter::vga, 3}));

TEST(ModeSet, OnlyTheProgramsOwnModeSetsAreCountedAndAlwaysGiveTwentyFiveRows) {
    model::Machine machine({.adapter = Adapter::vga});
    machine.set_mode(3, 50);
    EXPECT_EQ(machine.mode_sets(), 0);
    platform::video_set_mode(3);
    EXPECT_EQ(machine.mode_sets(), 1);
    EXPECT_EQ(machine.rows(), 25);
    EXPECT_EQ(machine.bda_peek_word(bda::page_length), 4096);
}

TEST(ModeSet, AModeTheAdapterLacksIsRefusedOnStageAndIgnoredByTheBios) {
    model::Machine machine({.adapter = Adapter::cga});
    EXPECT_THROW(machine.set_mode(0x12), std::invalid_argument);
    EXPECT_THROW(machine.set_mode(3, 43), std::invalid_argument) << "a CGA has no 43-row font";
    machine.put_text(0, 0, "kept");
    platform::video_set_mode(0x12);
    EXPECT_EQ(machine.mode(), 3);
    EXPECT_EQ(machine.row_text(0).substr(0, 4), "kept");
}

}  // namespace
