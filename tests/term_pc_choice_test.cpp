// The modelled adapter and the rendition of its cells, from the command line's choice and the terminal's colours.
#include <gtest/gtest.h>

#include <optional>

#include "term/pc_choice.h"

namespace term_pc_choice_test {

using model::Adapter;
using term::Display;

// One row of the table: the two arguments of choose_pc, then the two results expected. The rows
// fill it by position, so the order of the fields matters.
struct Case {
    // Empty when no adapter was asked for; the terminal then decides, vga on colour and mda on
    // monochrome.
    std::optional<Adapter> chosen;
    bool colour_terminal;
    Adapter adapter;
    Display display;
};

// Found by gtest through Case's namespace when it prints a parameter; -1 stands for no choice.
void PrintTo(const Case& c, std::ostream* os) {
    *os << (c.chosen ? static_cast<int>(*c.chosen) : -1) << (c.colour_terminal ? " on colour" : " on monochrome");
}

class PcChoiceTable : public testing::TestWithParam<Case> {};

TEST_P(PcChoiceTable, GivesTheAdapterAndShowsColourOnlyWhereBothHaveIt) {
    const term::PcChoice pc = term::choose_pc(GetParam().chosen, GetParam().colour_terminal);
    EXPECT_EQ(pc.adapter, GetParam().adapter);
    EXPECT_EQ(pc.display, GetParam().display);
}

// After the first two rows, a named adapter must come back unchanged whatever the terminal: cga on
// monochrome stays cga, and only its display falls to monochrome.
INSTANTIATE_TEST_SUITE_P(
    Table, PcChoiceTable,
    testing::Values(Case{std::nullopt, true, Adapter::vga, Display::colour},
                    Case{std::nullopt, false, Adapter::mda, Display::monochrome},
                    Case{Adapter::cga, true, Adapter::cga, Display::colour},
                    Case{Adapter::ega, true, Adapter::ega, Display::colour},
                    Case{Adapter::vga, false, Adapter::vga, Display::monochrome},
                    Case{Adapter::cga, false, Adapter::cga, Display::monochrome},
                    Case{Adapter::mda, true, Adapter::mda, Display::monochrome},
                    Case{Adapter::hercules, true, Adapter::hercules, Display::monochrome},
                    Case{Adapter::hercules, false, Adapter::hercules, Display::monochrome}));

}  // namespace term_pc_choice_test
