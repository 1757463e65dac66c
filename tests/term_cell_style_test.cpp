// Attribute bytes as the terminal draws them: default colours for 07h and 0Fh, ANSI colours, the monochrome forms.
#include <gtest/gtest.h>

#include "term/draw/cell_style.h"

namespace term_cell_style_test {

using term::Display;
using term::Style;

struct Case {
    uint8_t attribute;
    Display display;
    Style expected;
};

Style colours(int8_t foreground, int8_t background) {
    Style style;
    style.foreground = foreground;
    style.background = background;
    return style;
}

Style with(Style style, bool Style::*flag) {
    style.*flag = true;
    return style;
}

class AttributeStyle : public testing::TestWithParam<Case> {};

TEST_P(AttributeStyle, FollowsTheAdaptersReading) {
    const Case& c = GetParam();
    EXPECT_EQ(term::style_of(c.attribute, c.display), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeStyle,
    testing::Values(
        // Colour: the terminal's own colours for light grey and bright white on black.
        Case{0x07, Display::colour, Style{}}, Case{0x0F, Display::colour, with(Style{}, &Style::bold)},
        Case{0x87, Display::colour, with(Style{}, &Style::blink)},
        // Blue and red, cyan and brown trade places; intensity gives the bright ANSI colours.
        Case{0x1E, Display::colour, colours(11, 4)}, Case{0x4B, Display::colour, colours(14, 1)},
        Case{0x70, Display::colour, colours(0, 7)}, Case{0x08, Display::colour, colours(8, 0)},
        Case{0x00, Display::colour, colours(0, 0)},
        Case{0xCE, Display::colour, with(colours(11, 1), &Style::blink)},
        // Monochrome: underline, reverse, invisible, bright, blink; other colours read as normal.
        Case{0x07, Display::monochrome, Style{}}, Case{0x0F, Display::monochrome, with(Style{}, &Style::bold)},
        Case{0x01, Display::monochrome, with(Style{}, &Style::underline)},
        Case{0x09, Display::monochrome, with(with(Style{}, &Style::underline), &Style::bold)},
        Case{0x70, Display::monochrome, with(Style{}, &Style::reverse)},
        Case{0x00, Display::monochrome, with(Style{}, &Style::invisible)},
        Case{0x88, Display::monochrome, with(Style{}, &Style::invisible)},
        Case{0x1E, Display::monochrome, with(Style{}, &Style::bold)},
        Case{0x87, Display::monochrome, with(Style{}, &Style::blink)}));

}  // namespace term_cell_style_test
