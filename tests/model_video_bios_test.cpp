// The BIOS video services: scrolling, cell writes, pages, the cursor and the teletype output DOS uses.
#include <gtest/gtest.h>

#include <string>

#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace model_video_bios_test {

using model::Adapter;

constexpr uint16_t blank_07 = 0x0720;

uint16_t cell_of(char character, uint8_t attribute) {
    return static_cast<uint16_t>(static_cast<uint8_t>(character) | attribute << 8);
}

class VideoBios : public testing::Test {
protected:
    VideoBios() {
        for (uint8_t row = 0; row < 25; ++row) {
            machine.put_text(row, 0, std::string(80, static_cast<char>('A' + row)));
        }
    }
    model::Machine machine;
};

TEST_F(VideoBios, ScrollMovesOnlyTheWindowUpAndBlanksItsLastRowInTheAttribute) {
    platform::video_scroll_up(0x1E, 2, 3, 5, 10);
    EXPECT_EQ(machine.row_text(1).substr(0, 12), "BBBBBBBBBBBB");
    EXPECT_EQ(machine.row_text(2).substr(0, 12), "CCCDDDDDDDDC") << "columns 3-10 came up from row 3";
    EXPECT_EQ(machine.row_text(4).substr(0, 12), "EEEFFFFFFFFE");
    EXPECT_EQ(machine.row_text(5).substr(0, 12), "FFF        F");
    EXPECT_EQ(machine.cell(5, 3), cell_of(' ', 0x1E));
    EXPECT_EQ(machine.cell(5, 10), cell_of(' ', 0x1E));
    EXPECT_EQ(machine.cell(5, 11), cell_of('F', 0x07));
    EXPECT_EQ(machine.row_text(6).substr(0, 12), "GGGGGGGGGGGG");
}

TEST_F(VideoBios, ScrollOfAWindowReachingPastTheScreenIsClipped) {
    platform::video_scroll_up(0x07, 0, 0, 200, 200);
    EXPECT_EQ(machine.row_text(0), std::string(80, 'B'));
    EXPECT_EQ(machine.row_text(23), std::string(80, 'Y'));
    EXPECT_EQ(machine.row_text(24), std::string(80, ' '));
}

TEST_F(VideoBios, WriteCellPutsTheCharacterAtThePagesCursorWithoutMovingIt) {
    platform::video_set_cursor(0, 7, 9);
    platform::video_set_cursor(1, 2, 3);
    platform::video_write_cell(0, 'X', 0x4F);
    platform::video_write_cell(1, 'Y', 0x1E);
    EXPECT_EQ(machine.cell(7, 9), cell_of('X', 0x4F));
    EXPECT_EQ(machine.cell_on_page(1, 2, 3), cell_of('Y', 0x1E));
    EXPECT_EQ(machine.cell(2, 3), cell_of('C', 0x07)) << "page 1 is not page 0";
    const auto cursor = platform::video_get_cursor(0);
    EXPECT_EQ(cursor.row, 7);
    EXPECT_EQ(cursor.column, 9);
    EXPECT_EQ(platform::video_get_cursor(1).row, 2);
    EXPECT_TRUE(machine.video_writes().empty()) << "BIOS writes are not the program's own stores";
}

struct PageCase {
    Adapter adapter;
    uint8_t mode;
    uint8_t page;
    uint8_t shown;         // the page active afterwards
    uint16_t page_start;   // 0040:004E afterwards
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << "adapter " << static_cast<int>(c.adapter) << " mode " << int(c.mode) << " page " << int(c.page);
}

class PageSelect : public testing::TestWithParam<PageCase> {};

TEST_P(PageSelect, RecordsThePageAndItsStartOrIgnoresAPageTheModeLacks) {
    model::Machine machine({.adapter = GetParam().adapter});
    machine.set_mode(GetParam().mode);
    platform::video_select_page(GetParam().page);
    EXPECT_EQ(machine.active_page(), GetParam().shown);
    EXPECT_EQ(machine.bda_peek(bda::active_page), GetParam().shown);
    EXPECT_EQ(machine.bda_peek_word(bda::page_start), GetParam().page_start);
    EXPECT_EQ(platform::video_get_mode().page, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageSelect,
                         testing::Values(PageCase{Adapter::vga, 3, 1, 1, 4096}, PageCase{Adapter::vga, 3, 7, 7, 7 * 4096},
                                         PageCase{Adapter::vga, 1, 3, 3, 3 * 2048}, PageCase{Adapter::cga, 3, 3, 3, 3 * 4096},
                                         PageCase{Adapter::cga, 3, 4, 0, 0}, PageCase{Adapter::mda, 7, 1, 0, 0}));

TEST(PageSelect, TheScreenShowsTheSelectedPagesMemory) {
    model::Machine machine;
    platform::video_select_page(2);
    machine.put_text(0, 0, "on two");
    EXPECT_EQ(machine.video_word(0xB800, 2 * 4096), cell_of('o', 0x07));
    EXPECT_EQ(machine.video_word(0xB800, 0), blank_07);
    platform::video_set_cursor(2, 4, 5);
    EXPECT_EQ(machine.cursor_row(), 4) << "the cursor shown is the active page's";
}

TEST(CursorShape, BitFiveOfTheStartLineHidesTheCursor) {
    model::Machine machine;
    EXPECT_EQ(machine.cursor_shape(), 0x0607);
    platform::video_set_cursor_shape(0x2607);
    EXPECT_FALSE(machine.cursor_visible());
    EXPECT_EQ(platform::video_get_cursor(0).shape, 0x2607);
    EXPECT_EQ(machine.bda_peek_word(bda::cursor_shape), 0x2607);
    platform::video_set_cursor_shape(0x0D0E);
    EXPECT_TRUE(machine.cursor_visible());
}

TEST(AdapterQueries, EgaAndVgaAnswerForThemselvesAndOnlyTheyLoadPalettes) {
    const uint8_t palette[17] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x09};
    struct Case {
        Adapter adapter;
        bool ega, vga;
    };
    for (const Case c : {Case{Adapter::mda, false, false}, Case{Adapter::cga, false, false},
                         Case{Adapter::ega, true, false}, Case{Adapter::vga, true, true},
                         Case{Adapter::hercules, false, false}}) {
        model::Machine machine({.adapter = c.adapter});
        EXPECT_EQ(platform::video_has_ega(), c.ega);
        EXPECT_EQ(platform::video_has_vga(), c.vga);
        platform::video_set_palette(palette);
        EXPECT_EQ(machine.palette_loads(), c.ega ? 1 : 0);
        if (c.ega) {
            EXPECT_EQ(machine.palette()[16], 0x09) << "the border register";
            EXPECT_EQ(machine.palette()[6], 0x14);
        }
    }
}

// Console output through DOS goes through the teletype routine on the active page.
class Teletype : public testing::Test {
protected:
    void type(const std::string& text) {
        platform::dos_write(1, text.data(), static_cast<uint16_t>(text.size()));
    }
    model::Machine machine;
};

TEST_F(Teletype, HandlesCarriageReturnLineFeedBackspaceAndBell) {
    machine.put_text(3, 0, "x", 0x1E);
    machine.set_cursor(3, 0);
    type("abc\rZ\n\bq\a");
    EXPECT_EQ(machine.row_text(3).substr(0, 3), "Zbc");
    EXPECT_EQ(machine.cell(3, 0), cell_of('Z', 0x1E)) << "the attribute already in the cell stays";
    EXPECT_EQ(machine.row_text(4).substr(0, 2), "q ") << "LF keeps the column, BS steps back, BEL writes nothing";
    EXPECT_EQ(machine.cursor_row(), 4);
    EXPECT_EQ(machine.cursor_column(), 1);
}

TEST_F(Teletype, WrapsAtTheLastColumnAndScrollsTheWholeScreenAtTheBottom) {
    machine.put_text(0, 0, "top line");
    machine.put_text(24, 0, "bottom");
    machine.set_cursor(24, 78);
    type("12");
    EXPECT_EQ(machine.row_text(23).substr(0, 6), "bottom") << "the screen moved up one row";
    EXPECT_EQ(machine.row_text(23).substr(78), "12");
    EXPECT_EQ(machine.row_text(0).substr(0, 8), std::string(8, ' '));
    EXPECT_EQ(machine.row_text(24), std::string(80, ' '));
    EXPECT_EQ(machine.cursor_row(), 24);
    EXPECT_EQ(machine.cursor_column(), 0);
}

TEST_F(Teletype, WritesOnTheActivePage) {
    platform::video_select_page(1);
    machine.set_cursor(0, 0);
    type("p1");
    EXPECT_EQ(machine.cell_on_page(1, 0, 1), cell_of('1', 0x07));
    EXPECT_EQ(machine.cell_on_page(0, 0, 1), blank_07);
}

}  // namespace model_video_bios_test
