// VORTANE.COM under DOSBox on each machine type: the panel, the pause, the wipe and the hand-back.
#include <regex>

#include "console/help.h"
#include "dos_dosbox.h"
#include "text_pattern.h"

namespace dos_dosbox_test {

using namespace dos_dosbox;

// The 80-column screen after the console scrolled its area, every row but the last, up by scrolls rows;
// the rows left at its foot keep what they held, for the test to fill in.
std::vector<uint16_t> scrolled_up(const std::vector<uint16_t>& start, int scrolls, int row_count = rows) {
    std::vector<uint16_t> screen = start;
    for (int row = 0; row != row_count - 1 - scrolls; ++row) {
        std::copy_n(start.begin() + (row + scrolls) * 80, 80, screen.begin() + row * 80);
    }
    return screen;
}

void expect_normal_end(const Record& r, uint8_t mode, int columns, int row_count = rows) {
    EXPECT_FALSE(r.exec_failed) << "DOS error " << r.exec_error;
    EXPECT_EQ(r.exit_type, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mode, mode);
    EXPECT_EQ(r.columns, columns);
    EXPECT_EQ(r.page, 0);
    EXPECT_TRUE(r.mid_taken);
    EXPECT_EQ(r.mid_shape & cursor_off, cursor_off) << "the cursor shows during the pause";
    EXPECT_EQ(r.cursor_row, 0);
    EXPECT_EQ(r.cursor_column, 0);
    EXPECT_EQ(r.cursor_shape, r.start_shape) << "the cursor is not back in its start shape";
    EXPECT_EQ(r.break_after, r.break_set);
    expect_page(r.end, std::vector<uint16_t>(row_count * columns, blank_07), columns, "at the end");
}

class OnEachMachine : public ::testing::TestWithParam<Machine> {
protected:
    uint8_t panel_attribute() const { return GetParam().colour ? bright_white : light_grey; }
    uint8_t mode() const { return GetParam().text_mode; }
};

TEST_P(OnEachMachine, PrintsThePanelAtTheCursorThenBlanksThePageAndHomesTheCursor) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{mode(), 5, 0});
    ASSERT_TRUE(r) << "no record";
    std::vector<uint16_t> mid = filled_screen(80, mode());
    put_text(mid, 80, 5, title_line, panel_attribute());  // the empty line writes nothing
    expect_page(r->mid, mid, 80, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 7);
    EXPECT_EQ(r->mid_cursor_column, 0);
    expect_normal_end(*r, mode(), 80);
    EXPECT_TRUE(r->break_after) << "break checking was not put back on";
}

TEST_P(OnEachMachine, StartedOnTheLastRowScrollsAllRowsButTheLast) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{mode(), 24, 0});
    ASSERT_TRUE(r) << "no record";
    const std::vector<uint16_t> start = filled_screen(80, mode());
    // Three scrolls of rows 0-23: one at the start and one for each line end.
    std::vector<uint16_t> mid = scrolled_up(start, 3);
    // The title went onto the row that the first scroll blanked, before the colour was set.
    blank_row(mid, 80, 21, light_grey);
    put_text(mid, 80, 21, title_line, panel_attribute());
    blank_row(mid, 80, 22, panel_attribute());
    blank_row(mid, 80, 23, panel_attribute());
    expect_page(r->mid, mid, 80, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 23);
    expect_normal_end(*r, mode(), 80);
}

TEST_P(OnEachMachine, RedirectedOutputGetsTheLinesAndTheScreenNone) {
    DosboxRun dosbox;
    Case c{mode(), 5, 0};
    c.redirect = true;
    const auto r = dosbox.run(GetParam(), c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), title_line + "\r\n\r\n");
    expect_page(r->mid, filled_screen(80, mode()), 80, "in the pause");
    expect_normal_end(*r, mode(), 80);
}

TEST_P(OnEachMachine, RefusesDos20WithItsLineEndsAndStatus1) {
    DosboxRun dosbox;
    Case c{mode(), 5, 0};
    c.redirect = true;
    c.before = "ver set 2 0";
    const auto r = dosbox.run(GetParam(), c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), "\r\nRequires DOS 2.10 or later\r\n");
    EXPECT_EQ(r->exit_type, 0);
    EXPECT_EQ(r->exit_status, 1);
    expect_page(r->end, filled_screen(80, mode()), 80, "at the end");
    EXPECT_EQ(r->cursor_row, 5);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
    EXPECT_TRUE(r->break_after);
}

// A program may leave the BIOS cursor at FFh FFh: the console takes it as the last row's last column, so the
// start scrolls, the title goes to the next row, which scrolls again, and the panel stands on the screen.
TEST_P(OnEachMachine, ACursorAtRowAndColumn255StartsThePanelOnTheLastRows) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{mode(), 255, 255});
    ASSERT_TRUE(r) << "no record";
    const std::vector<uint16_t> start = filled_screen(80, mode());
    // Four scrolls of rows 0-23: at the start, before the title and for each line end.
    std::vector<uint16_t> mid = scrolled_up(start, 4);
    blank_row(mid, 80, 20, light_grey);  // the start's scroll, before the colour was set
    blank_row(mid, 80, 21, panel_attribute());
    put_text(mid, 80, 21, title_line, panel_attribute());
    blank_row(mid, 80, 22, panel_attribute());
    blank_row(mid, 80, 23, panel_attribute());
    expect_page(r->mid, mid, 80, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 23);
    EXPECT_EQ(r->mid_cursor_column, 0);
    expect_normal_end(*r, mode(), 80);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OnEachMachine, ::testing::Values(vgaonly, ega, cga, hercules),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class OnColourMachine : public ::testing::TestWithParam<Machine> {};

TEST_P(OnColourMachine, FortyColumnsTitleFillsItsRowWithNoExtraBlankRow) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{colour_40, 3, 0});
    ASSERT_TRUE(r) << "no record";
    std::vector<uint16_t> mid = filled_screen(40, colour_40);
    put_text(mid, 40, 3, title_line, bright_white);
    expect_page(r->mid, mid, 40, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 5);
    expect_normal_end(*r, colour_40, 40);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OnColourMachine, ::testing::Values(vgaonly, ega, cga),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The 8x8 font gives 43 rows on an EGA and 50 on a VGA: all rows but the last
// scroll, and the wipe covers the rows that the page length holds.
struct TallScreen {
    Machine machine;
    int rows;
};

void PrintTo(const TallScreen& screen, std::ostream* out) {
    *out << screen.machine.name << ' ' << screen.rows << " rows";
}

class OnTallScreen : public ::testing::TestWithParam<TallScreen> {};

TEST_P(OnTallScreen, StartedOnTheLastRowScrollsAllRowsButTheLast) {
    const int tall = GetParam().rows;
    DosboxRun dosbox;
    Case c{colour_80, static_cast<uint8_t>(tall - 1), 0};
    c.small_font = true;
    const auto r = dosbox.run(GetParam().machine, c);
    ASSERT_TRUE(r) << "no record";
    ASSERT_EQ(r->rows_less_1, tall - 1);
    const std::vector<uint16_t> start = filled_screen(80, colour_80, tall);
    std::vector<uint16_t> mid = scrolled_up(start, 3, tall);
    blank_row(mid, 80, tall - 4, light_grey);
    put_text(mid, 80, tall - 4, title_line, bright_white);
    blank_row(mid, 80, tall - 3, bright_white);
    blank_row(mid, 80, tall - 2, bright_white);
    expect_page(r->mid, mid, 80, "in the pause");
    // DOSBox keeps the page length of 25 rows after a font load, so the rows
    // below stay as they were.
    const int wiped_rows = std::min<int>(tall, r->page_length / (2 * 80));
    EXPECT_GE(wiped_rows, rows);
    std::vector<uint16_t> end = mid;
    std::fill_n(end.begin(), wiped_rows * 80, blank_07);
    expect_page(r->end, end, 80, "at the end");
    EXPECT_EQ(r->exit_status, 0);
    EXPECT_EQ(r->cursor_row, 0);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OnTallScreen,
                         ::testing::Values(TallScreen{ega, 43}, TallScreen{vgaonly, 50}),
                         [](const auto& test_case) { return std::string(test_case.param.machine.name); });

TEST(DosboxVga, PutsTheStandardPaletteAndABlackBorderBack) {
    constexpr uint8_t standard_brown = 0x14;
    DosboxRun dosbox;
    const auto r = dosbox.run(vgaonly, Case{colour_80, 5, 0});
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(r->brown_after, standard_brown);
    EXPECT_EQ(r->border_after, 0);
}

TEST(DosboxOutput, AFailingStandardOutputGetsTheReportOnStandardError) {
    DosboxRun dosbox;
    Case c{colour_80, 5, 0};
    c.redirect = true;
    c.read_only_output = true;
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), "");
    // Written by DOS at the cursor, row 5: a line end, the report, a line end.
    const std::string report = r->end.text(6, 0, 80, 80);
    const text_pattern::Groups m =
        text_pattern::match(report, "Device I/O error in module VORTANE  at address [0-9A-F]{4}:([0-9A-F]{4})G*");
    ASSERT_FALSE(m.empty()) << report;
    const std::string before = instruction_before(static_cast<uint16_t>(std::stoul(m[1], nullptr, 16)));
    EXPECT_TRUE(calls_a_core_function(before)) << before;
    EXPECT_EQ(r->exit_status, 1);
    EXPECT_EQ(r->cursor_row, 7);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
    EXPECT_TRUE(r->break_after);
}

TEST(DosboxDosVersion, Dos210IsNewEnough) {
    DosboxRun dosbox;
    Case c{colour_80, 5, 0};
    c.redirect = true;
    c.before = "ver set 2 10";
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), title_line + "\r\n\r\n");
    EXPECT_EQ(r->exit_status, 0);
}

TEST(DosboxBreakChecking, StaysOffWhenItWasOffAtTheStart) {
    DosboxRun dosbox;
    Case c{colour_80, 5, 0};
    c.break_on = false;
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_FALSE(r->break_set);
    EXPECT_FALSE(r->break_after);
    EXPECT_EQ(r->exit_status, 0);
}

// VORTANE /? prints the help and ends at once: no panel, no pause, no wipe.
TEST(DosboxHelp, RedirectedGoesToStandardOutputAndTheScreenStaysAsItWas) {
    DosboxRun dosbox;
    Case c{colour_80, 5, 0};
    c.redirect = true;
    c.tail = " /?";
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_FALSE(r->exec_failed) << "DOS error " << r->exec_error;
    EXPECT_EQ(dosbox.output(), help_text);
    EXPECT_EQ(r->exit_type, 0);
    EXPECT_EQ(r->exit_status, 0);
    expect_page(r->end, filled_screen(80, colour_80), 80, "at the end");
    EXPECT_EQ(r->cursor_row, 5);
    EXPECT_EQ(r->cursor_column, 0);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
    EXPECT_EQ(r->break_after, r->break_set);
    EXPECT_EQ(r->brown_after, 0x06) << "the help loaded a palette";
}

TEST(DosboxHelp, AFailingStandardOutputGetsTheReportOnStandardErrorAndStatus1) {
    DosboxRun dosbox;
    Case c{colour_80, 5, 0};
    c.redirect = true;
    c.read_only_output = true;
    c.tail = " /?";
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), "");
    const std::string report = r->end.text(6, 0, 80, 80);
    EXPECT_TRUE(std::regex_match(report, std::regex("Device I/O error in module VORTANE  at address "
                                                    "[0-9A-F]{4}:[0-9A-F]{4}G*")))
        << report;
    EXPECT_EQ(r->exit_status, 1);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
    EXPECT_EQ(r->break_after, r->break_set);
}

TEST(DosboxHelp, OnTheConsoleDosShowsItAtTheCursorAndNothingIsWiped) {
    DosboxRun dosbox;
    Case c{mono_mode, 5, 0};
    c.tail = " /h";
    const auto r = dosbox.run(hercules, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(r->exit_status, 0);
    const std::vector<uint16_t> start = filled_screen(80, mono_mode);
    const std::string text = help_text;
    int row = 5;
    for (std::size_t at = 0; at < text.size(); ++row) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(r->end.text(row, 0, static_cast<int>(line.size()), 80), line) << "row " << row;
        at = end + 2;
    }
    for (int above = 0; above != 5; ++above) {
        EXPECT_EQ(r->end.text(above, 0, 80, 80), std::string(80, static_cast<char>('A' + above)));
    }
    EXPECT_EQ(r->end.text(row, 0, 80, 80), std::string(80, static_cast<char>('A' + row))) << "below the help";
    EXPECT_EQ(r->cursor_row, row);
    EXPECT_EQ(r->cursor_column, 0);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
}

}  // namespace dos_dosbox_test
