// The text console: its start rules, line ends and scrolling, colours, and the hand-back at the end.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/text.h"
#include "model/machine.h"
#include "platform/platform.h"
#include "platform/standard_palette.h"
#include "run_support.h"

namespace console_test {

class ConsoleTest : public testing::Test {
protected:
    explicit ConsoleTest(model::Config config = {}) : machine_(config) { run_support::reset_program(); }

    void print(const std::string& s) {
        Text text = text_copy(s.data(), static_cast<uint16_t>(s.size()));
        console_print_line(text);
        text_release(text);
    }

    model::Machine machine_;
};

struct ModeCase {
    model::Adapter adapter;
    uint8_t mode;
    uint8_t rows;
    bool sets_mode;
    uint8_t mode_after;
};

class ConsoleStartMode : public testing::TestWithParam<ModeCase> {};

TEST_P(ConsoleStartMode, SetsA25RowModeOfTheSameWidthOnlyWhenTheScreenIsUnsupported) {
    const ModeCase c = GetParam();
    model::Machine machine({.adapter = c.adapter});
    machine.set_mode(c.mode, c.rows);
    machine.set_cursor(7, 3);
    run_support::reset_program();
    Text text = text_copy("hello", 5);
    console_print_line(text);

    EXPECT_EQ(machine.mode_sets(), c.sets_mode ? 1 : 0);
    EXPECT_EQ(machine.mode(), c.mode_after);
    const int row = c.sets_mode ? 0 : 7;
    const int column = c.sets_mode ? 0 : 3;
    EXPECT_EQ(machine.row_text(static_cast<uint8_t>(row)).substr(column, 5), "hello");
    if (c.sets_mode) {
        EXPECT_EQ(machine.rows(), 25);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ConsoleStartMode,
    testing::Values(ModeCase{model::Adapter::vga, 3, 25, false, 3}, ModeCase{model::Adapter::vga, 1, 25, false, 1},
                    ModeCase{model::Adapter::vga, 3, 43, false, 3}, ModeCase{model::Adapter::vga, 3, 50, false, 3},
                    ModeCase{model::Adapter::ega, 3, 43, false, 3}, ModeCase{model::Adapter::cga, 0, 25, false, 0},
                    ModeCase{model::Adapter::mda, 7, 25, false, 7}, ModeCase{model::Adapter::vga, 7, 25, false, 7},
                    ModeCase{model::Adapter::vga, 3, 28, true, 3}, ModeCase{model::Adapter::vga, 0x55, 25, true, 3},
                    ModeCase{model::Adapter::vga, 0x12, 25, true, 3}, ModeCase{model::Adapter::vga, 0x13, 25, true, 1},
                    ModeCase{model::Adapter::cga, 4, 25, true, 1}, ModeCase{model::Adapter::cga, 6, 25, true, 3},
                    ModeCase{model::Adapter::ega, 0x10, 25, true, 3}, ModeCase{model::Adapter::mda, 8, 25, true, 7},
                    ModeCase{model::Adapter::hercules, 7, 25, false, 7}, ModeCase{model::Adapter::hercules, 8, 25, true, 7}));

TEST_F(ConsoleTest, ScrollsAllRowsButTheLastAndKeepsTheLastRow) {
    machine_.put_text(24, 0, "status line");
    for (int i = 0; i < 30; ++i) {
        print("line " + std::to_string(i));
    }
    EXPECT_EQ(machine_.row_text(22).substr(0, 7), "line 29");
    EXPECT_EQ(machine_.row_text(0).substr(0, 7), "line 7 ");
    EXPECT_EQ(machine_.row_text(23), std::string(80, ' '));
    EXPECT_EQ(machine_.row_text(24).substr(0, 11), "status line");
    EXPECT_EQ(machine_.cursor_row(), 23);
    EXPECT_EQ(machine_.cursor_column(), 0);
}

TEST_F(ConsoleTest, StartsATextThatDoesNotFitTheRestOfTheRowOnTheNextRow) {
    machine_.set_cursor(2, 70);
    print("0123456789ABCDEF");
    EXPECT_EQ(machine_.row_text(2), std::string(80, ' '));
    EXPECT_EQ(machine_.row_text(3).substr(0, 17), "0123456789ABCDEF ");
    EXPECT_EQ(machine_.cursor_row(), 4);
}

TEST_F(ConsoleTest, FitsATextThatEndsInTheLastColumnWithoutABlankRow) {
    machine_.set_cursor(2, 70);
    print("0123456789");
    EXPECT_EQ(machine_.row_text(2).substr(70), "0123456789");
    EXPECT_EQ(machine_.cursor_row(), 3);
    EXPECT_EQ(machine_.cursor_column(), 0);
}

TEST_F(ConsoleTest, WrapsATextLongerThanARow) {
    print(std::string(80, 'a') + "bc");
    EXPECT_EQ(machine_.row_text(0), std::string(80, 'a'));
    EXPECT_EQ(machine_.row_text(1).substr(0, 3), "bc ");
    EXPECT_EQ(machine_.cursor_row(), 2);
}

TEST_F(ConsoleTest, WritesInTheCurrentColoursWithBlinkingForegroundsAbove15) {
    print("a");
    console_set_foreground(15);
    print("b");
    console_set_foreground(20);
    print("c");
    EXPECT_EQ(machine_.cell(0, 0), 0x0700 | 'a');
    EXPECT_EQ(machine_.cell(1, 0), 0x0F00 | 'b');
    EXPECT_EQ(machine_.cell(2, 0), 0x8400 | 'c');
}

TEST_F(ConsoleTest, SettingTheColourChangesNothingOnTheScreen) {
    machine_.put_text(0, 0, "before", 0x1E);
    console_set_foreground(15);
    EXPECT_EQ(machine_.cell(0, 0), 0x1E00 | 'b');
    EXPECT_EQ(machine_.row_text(0).substr(0, 6), "before");
}

TEST_F(ConsoleTest, HidesTheCursorFromTheFirstPrintedLine) {
    console_set_foreground(15);
    EXPECT_TRUE(machine_.cursor_visible());
    print("x");
    EXPECT_FALSE(machine_.cursor_visible());
    console_move_cursor(10, 5);
    EXPECT_FALSE(machine_.cursor_visible());
    EXPECT_EQ(machine_.cursor_row(), 9);
    EXPECT_EQ(machine_.cursor_column(), 4);
}

TEST_F(ConsoleTest, HandsBackTheCursorAtItsPositionInItsStartShape) {
    machine_.set_cursor_shape(0x0B0C);
    print("x");
    console_move_cursor(4, 9);
    console_hand_back();
    EXPECT_TRUE(machine_.cursor_visible());
    EXPECT_EQ(machine_.cursor_shape(), 0x0B0C);
    EXPECT_EQ(machine_.cursor_row(), 3);
    EXPECT_EQ(machine_.cursor_column(), 8);
}

TEST_F(ConsoleTest, PrintsOnThePageActiveAtStartAndSelectsItAgainAtTheEnd) {
    machine_.select_page(2);
    machine_.set_cursor(1, 0);
    print("on page two");
    EXPECT_EQ(machine_.cell_on_page(2, 1, 0), 0x0700 | 'o');
    EXPECT_EQ(machine_.cell_on_page(0, 1, 0), run_support::blank_07);
    console_hand_back();
    EXPECT_EQ(machine_.active_page(), 2);
}

struct PaletteCase {
    model::Adapter adapter;
    uint8_t mode;
    int loads;
};

class ConsolePalette : public testing::TestWithParam<PaletteCase> {};

// The colour palette would turn a monochrome mode's text black, so it is loaded only in colour modes.
TEST_P(ConsolePalette, LoadsTheStandardPaletteAtStartAndAtTheEndInColourModesOfEgaAndVga) {
    model::Machine machine({.adapter = GetParam().adapter});
    machine.set_mode(GetParam().mode);
    // A palette of the user's own, which only the console's loads can replace.
    uint8_t users[video::palette_bytes];
    for (uint8_t i = 0; i != video::palette_bytes; ++i) {
        users[i] = static_cast<uint8_t>(0x3F - i);
    }
    platform::video_set_palette(users);
    const int loads_before = machine.palette_loads();
    uint8_t before[video::palette_bytes];
    std::copy(machine.palette(), machine.palette() + video::palette_bytes, before);

    run_support::run_program(machine);

    EXPECT_EQ(machine.palette_loads() - loads_before, GetParam().loads);
    const uint8_t* expected = GetParam().loads != 0 ? video::standard_palette : before;
    EXPECT_TRUE(std::equal(expected, expected + video::palette_bytes, machine.palette()));
}

INSTANTIATE_TEST_SUITE_P(Adapters, ConsolePalette,
                         testing::Values(PaletteCase{model::Adapter::vga, 3, 2}, PaletteCase{model::Adapter::vga, 1, 2},
                                         PaletteCase{model::Adapter::ega, 3, 2}, PaletteCase{model::Adapter::vga, 7, 0},
                                         PaletteCase{model::Adapter::cga, 3, 0}, PaletteCase{model::Adapter::mda, 7, 0}));

TEST(ConsoleMoveCursor, OutsideTheScreenIsAnIllegalFunctionCall) {
    model::Machine machine({.stdout_stream = model::Stream::file});
    const int status = machine.run([] {
        run_support::reset_program();
        console_move_cursor(26, 1);
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(machine.output(1).starts_with("\r\nIllegal function call in module VORTANE  at address "));
}

// A BIOS cursor beyond the page (a program may leave FFh FFh at 0040:0050) stands on its last row or column.
struct BeyondPageCase {
    const char* name;
    uint8_t bios_row;
    uint8_t bios_column;
    uint8_t text_row;     // where "hello" lands, counted from 0
    uint8_t text_column;
    bool scrolled;        // the start scrolled the user's rows up
};

void PrintTo(const BeyondPageCase& c, std::ostream* out) { *out << c.name; }

class ConsoleCursorBeyondThePage : public testing::TestWithParam<BeyondPageCase> {};

TEST_P(ConsoleCursorBeyondThePage, StartsThePanelOnThePage) {
    const BeyondPageCase& c = GetParam();
    model::Machine machine;
    machine.put_text(0, 0, "top row");
    machine.poke_bda_word(0x50, static_cast<uint16_t>(c.bios_row << 8 | c.bios_column));
    run_support::reset_program();
    Text text = text_copy("hello", 5);
    console_print_line(text);
    text_release(text);
    EXPECT_EQ(machine.row_text(c.text_row).substr(c.text_column, 5), "hello");
    EXPECT_EQ(machine.row_text(0).substr(0, 7) == "top row", !c.scrolled);
    EXPECT_LT(machine.cursor_row(), 24);
    EXPECT_LT(machine.cursor_column(), 80);
}

INSTANTIATE_TEST_SUITE_P(
    Cursors, ConsoleCursorBeyondThePage,
    // On the last row the start scrolls the rows up, and the line end once more.
    testing::Values(BeyondPageCase{"RowAndColumn255", 255, 255, 22, 0, true},
                    BeyondPageCase{"Row255", 255, 10, 22, 10, true},
                    BeyondPageCase{"Column255", 3, 255, 4, 0, false},
                    BeyondPageCase{"RowJustBelowThePage", 25, 0, 22, 0, true},
                    BeyondPageCase{"LastRowLastColumn", 24, 79, 22, 0, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace console_test
