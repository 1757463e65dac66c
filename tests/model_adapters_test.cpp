// A mode set records the mode in the BIOS data area as a BIOS does and clears the mode's video memory.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/adapters.h"
#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace model_adapters_test {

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

// Named modes with their published geometry: a text page is rows x columns
// cells of two bytes, rounded up to the BIOS's page size; a graphics mode's
// length is its plane or its bitmap, pixels over pixels per byte.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeSet,
    testing::Values(
        // MDA 80x25 in 4 KiB of monochrome memory, 9x14 cells on 350 lines.
        ModeCase{Adapter::mda, 0x07, 25, 80, 4096, B000, MON, true, 0},
        // Hercules 720x348: 720 / 8 = 90 columns, one 32 KiB page; its text mode is the MDA's.
        ModeCase{Adapter::mda, 0x08, 25, 90, 32768, B000, MON, false, 0},
        ModeCase{Adapter::hercules, 0x08, 25, 90, 32768, B000, MON, false, 0},
        ModeCase{Adapter::hercules, 0x07, 25, 80, 4096, B000, MON, true, 0},
        // CGA 40x25 (2,000 bytes in a 2 KiB page) and 80x25 (4,000 bytes in 4 KiB).
        ModeCase{Adapter::cga, 0x01, 25, 40, 2048, B800, CLR, true, 0},
        ModeCase{Adapter::cga, 0x03, 25, 80, 4096, B800, CLR, true, 0},
        // CGA 640x200 at one bit a pixel: 16,000 bytes in its 16 KiB.
        ModeCase{Adapter::cga, 0x06, 25, 80, 16384, B800, CLR, false, 0},
        // EGA 80x43 with the 8x8 font on 350 lines: 80 x 43 x 2 = 6,880.
        ModeCase{Adapter::ega, 0x03, 43, 80, 6880, B800, CLR, true, 8},
        // VGA 80x25 with the 9x16 font on 400 lines, and 80x50 with 8x8: 80 x 50 x 2 = 8,000.
        ModeCase{Adapter::vga, 0x03, 25, 80, 4096, B800, CLR, true, 16},
        ModeCase{Adapter::vga, 0x03, 50, 80, 8000, B800, CLR, true, 8},
        // VGA monochrome text on the monochrome controller and window.
        ModeCase{Adapter::vga, 0x07, 25, 80, 4096, B000, MON, true, 16},
        // VGA 640x480 in 16 colours: 640 x 480 / 8 = 38,400 bytes a plane, 30 rows of 16 lines.
        ModeCase{Adapter::vga, 0x12, 30, 80, 38400, 0, CLR, false, 16},
        // VGA 320x200 in 256 colours: a byte a pixel, 64,000 bytes.
        ModeCase{Adapter::vga, 0x13, 25, 40, 64000, 0, CLR, false, 8}));

// Facts every mode of the table must agree with, whatever its figures.
TEST(ModeTable, EveryModeAgreesWithItsAdapterAndItsPage) {
    struct AdapterFacts {
        Adapter adapter;
        int displayed_lines;  // of its text modes' raster
        bool has_colour_controller;
        bool has_mono_controller;
    };
    const AdapterFacts adapters[] = {
        {Adapter::mda, 350, false, true}, {Adapter::cga, 200, true, false},
        {Adapter::ega, 350, true, false}, {Adapter::vga, 400, true, true},
        {Adapter::hercules, 350, false, true}};
    constexpr uint8_t row_counts[] = {25, 28, 30, 43, 50};
    constexpr uint32_t window_bytes = 0x8000;
    int modes_seen = 0;
    for (const AdapterFacts& a : adapters) {
        for (int number = 0; number <= 0xFF; ++number) {
            for (uint8_t rows : row_counts) {
                const model::ModeInfo* m = model::find_mode(a.adapter, static_cast<uint8_t>(number), rows);
                if (m == nullptr || (!m->text && rows != row_counts[0])) {
                    continue;
                }
                ++modes_seen;
                const bool mono = m->crtc_port == MON;
                SCOPED_TRACE(testing::Message() << "adapter " << static_cast<int>(a.adapter) << " mode " << std::hex
                                                << number << std::dec << " rows " << int(m->rows));
                EXPECT_EQ(m->mode, number);
                EXPECT_TRUE(m->crtc_port == CLR || m->crtc_port == MON);
                EXPECT_EQ(mono, number == 0x07 || number == 0x08) << "only modes 7 and 8 are monochrome";
                EXPECT_TRUE(mono ? a.has_mono_controller : a.has_colour_controller);
                EXPECT_GE(m->pages, 1);
                if (m->text) {
                    EXPECT_EQ(m->rows, rows);
                    EXPECT_GE(m->page_length, m->rows * m->columns * 2) << "a page holds every cell";
                    EXPECT_LE(uint32_t{m->page_length} * m->pages, window_bytes) << "the pages fit the window";
                    EXPECT_EQ(m->segment, mono ? B000 : B800);
                    EXPECT_LE(m->rows * m->char_height, a.displayed_lines) << "the rows fit the raster";
                    const bool extended = a.adapter == Adapter::vga && m->columns == 132;
                    EXPECT_TRUE(m->columns == 40 || m->columns == 80 || extended);
                } else {
                    // CGA's graphics stay in its window; the EGA and VGA planes start at A000h.
                    EXPECT_EQ(m->segment, mono ? B000 : (number <= 0x06 ? B800 : 0xA000));
                }
            }
        }
    }
    EXPECT_GE(modes_seen, 40);
}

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
                                         StartCase{Adapter::ega, 3}, StartCase{Adapter::vga, 3},
                                         StartCase{Adapter::hercules, 7}));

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

}  // namespace model_adapters_test
