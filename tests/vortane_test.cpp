// The whole run: the title panel at the cursor, the pause, the wiped page and the cursor at home.
#include <gtest/gtest.h>

#include <string>

#include "model/machine.h"
#include "run_support.h"

namespace vortane_test {

using run_support::blank_07;
using run_support::Photographer;
using run_support::title_line;

void put_shell_lines(model::Machine& machine, int count) {
    for (int row = 0; row < count; ++row) {
        machine.put_text(static_cast<uint8_t>(row), 0, "C:\\> line " + std::to_string(row));
    }
}

struct AdapterCase {
    model::Adapter adapter;
    uint8_t title_attribute;
};

class WholeRun : public testing::TestWithParam<AdapterCase> {};

TEST_P(WholeRun, ShowsThePanelAtTheCursorThenLeavesABlankPageWithTheCursorHome) {
    model::Machine machine({.adapter = GetParam().adapter});
    put_shell_lines(machine, 3);
    machine.set_cursor(3, 0);
    const uint16_t start_shape = machine.cursor_shape();
    Photographer photographer(machine);

    EXPECT_EQ(run_support::run_program(machine), 0);

    const auto& picture = photographer.picture;
    ASSERT_TRUE(picture.taken);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(picture.text(row).substr(0, 12), "C:\\> line " + std::to_string(row) + " ");
    }
    EXPECT_EQ(picture.text(3).substr(0, 40), title_line);
    for (int column = 0; column < 40; ++column) {
        ASSERT_EQ(picture.attribute(3, column), GetParam().title_attribute) << "column " << column;
    }
    EXPECT_EQ(picture.cells[3][40], blank_07) << "the panel went beyond its 40 columns";
    EXPECT_EQ(picture.text(4), std::string(80, ' '));
    EXPECT_EQ(picture.cursor_row, 5);
    EXPECT_FALSE(picture.cursor_visible);
    EXPECT_FALSE(picture.break_checking);

    EXPECT_TRUE(run_support::page_is_blank(machine));
    EXPECT_EQ(machine.cursor_row(), 0);
    EXPECT_EQ(machine.cursor_column(), 0);
    EXPECT_TRUE(machine.cursor_visible());
    EXPECT_EQ(machine.cursor_shape(), start_shape);
    EXPECT_EQ(machine.mode_sets(), 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, WholeRun,
                         testing::Values(AdapterCase{model::Adapter::vga, 0x0F}, AdapterCase{model::Adapter::ega, 0x0F},
                                         AdapterCase{model::Adapter::cga, 0x0F},
                                         AdapterCase{model::Adapter::mda, 0x07},
                                         AdapterCase{model::Adapter::hercules, 0x07}));

TEST(WholeRunTiming, PausesAboutFiveSecondsBeforeTheWipe) {
    model::Machine machine;
    run_support::run_program(machine);
    const auto& writes = machine.video_writes();
    ASSERT_EQ(writes.size(), 2000u);
    const double tick_ns = static_cast<double>(model::Machine::tick_period_num_ns) / model::Machine::tick_period_den;
    EXPECT_GT(writes.front().time_ns, 89 * tick_ns);
    EXPECT_LT(writes.front().time_ns, 90 * tick_ns + 50'000'000) << "more than the pause and a frame";
}

TEST(WholeRunStart, OnTheLastRowScrollsBeforeAndAfterAndKeepsTheLastRow) {
    model::Machine machine;
    put_shell_lines(machine, 25);
    machine.set_cursor(24, 0);
    Photographer photographer(machine);
    run_support::run_program(machine);

    const auto& picture = photographer.picture;
    ASSERT_TRUE(picture.taken);
    EXPECT_EQ(picture.text(0).substr(0, 12), "C:\\> line 3 ");
    EXPECT_EQ(picture.text(20).substr(0, 13), "C:\\> line 23 ");
    EXPECT_EQ(picture.text(21).substr(0, 40), title_line);
    EXPECT_EQ(picture.text(22), std::string(80, ' '));
    EXPECT_EQ(picture.text(23), std::string(80, ' '));
    EXPECT_EQ(picture.text(24).substr(0, 13), "C:\\> line 24 ");
    EXPECT_EQ(picture.cursor_row, 23);
}

TEST(WholeRunStart, OnFortyColumnsTheTitleFillsItsRowWithNoExtraBlankRow) {
    model::Machine machine({.adapter = model::Adapter::cga});
    machine.set_mode(1);
    machine.set_cursor(5, 0);
    Photographer photographer(machine);
    EXPECT_EQ(run_support::run_program(machine), 0);

    const auto& picture = photographer.picture;
    ASSERT_TRUE(picture.taken);
    EXPECT_EQ(picture.text(5), title_line);
    EXPECT_EQ(picture.text(6), std::string(40, ' '));
    EXPECT_EQ(picture.cursor_row, 7);
    EXPECT_TRUE(run_support::page_is_blank(machine));
    EXPECT_EQ(machine.mode_sets(), 0);
}

TEST(WholeRunRedirected, SendsThePanelToStandardOutputAndStillWipesTheScreen) {
    model::Machine machine({.stdout_stream = model::Stream::file});
    put_shell_lines(machine, 3);
    machine.set_cursor(3, 0);
    Photographer photographer(machine);
    EXPECT_EQ(run_support::run_program(machine), 0);

    EXPECT_EQ(machine.output(1), title_line + "\r\n\r\n");
    ASSERT_TRUE(photographer.picture.taken);
    EXPECT_EQ(photographer.picture.text(3), std::string(80, ' ')) << "the panel reached the screen";
    EXPECT_EQ(photographer.picture.text(0).substr(0, 12), "C:\\> line 0 ");
    EXPECT_TRUE(run_support::page_is_blank(machine));
    EXPECT_EQ(machine.cursor_row(), 0);
    EXPECT_EQ(machine.cursor_column(), 0);
    EXPECT_TRUE(machine.cursor_visible());
}

class BreakSetting : public testing::TestWithParam<bool> {};

TEST_P(BreakSetting, IsOffDuringTheRunAndPutBackAtTheEnd) {
    model::Machine machine({.break_checking = GetParam()});
    Photographer photographer(machine);
    run_support::run_program(machine);
    EXPECT_FALSE(photographer.picture.break_checking);
    EXPECT_EQ(machine.break_checking(), GetParam());
    EXPECT_EQ(machine.break_settings(), (std::vector<bool>{false, GetParam()}));
}

INSTANTIATE_TEST_SUITE_P(UserSettings, BreakSetting, testing::Bool());

TEST(WholeRunKeys, ReadsNoKeys) {
    model::Machine machine;
    machine.push_key(0x1C0D);
    run_support::run_program(machine);
    EXPECT_EQ(machine.keys_queued(), 1u);
}

}  // namespace vortane_test
