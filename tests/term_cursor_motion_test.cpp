// The cursor motion planner picks the shortest of the motions the terminal offers.
#include <gtest/gtest.h>

#include "term/draw/cursor_motion.h"
#include "term_test_caps.h"

namespace term_cursor_motion_test {

using term::Place;

struct Case {
    const char* name;
    Place from;
    Place to;
    bool newline_returns;
    int tab_width;
    const char* expected;
};

class Motion : public testing::TestWithParam<Case> {};

TEST_P(Motion, IsTheShortestAvailable) {
    const term::Caps caps = xterm_like_caps();
    const Case& c = GetParam();
    std::string out;
    term::move_cursor({&caps, c.newline_returns, c.tab_width}, c.from, c.to, out);
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Motion,
    testing::Values(Case{"StayingPutSendsNothing", {3, 5}, {3, 5}, true, 8, ""},
                    Case{"UnknownPlaceIsAddressed", {-1, -1}, {4, 9}, true, 8, "\033[5;10H"},
                    Case{"HomeUsesTheHomeString", {-1, -1}, {0, 0}, true, 8, "\033[H"},
                    Case{"OneStepRight", {2, 4}, {2, 5}, true, 0, "\033[C"},
                    Case{"SevenRight", {2, 5}, {2, 12}, true, 0, "\033[7C"},
                    Case{"ATabReachesTheNextStop", {2, 1}, {2, 8}, true, 8, "\t"},
                    Case{"TabsAreNotUsedWhenForbidden", {2, 1}, {2, 8}, true, 0, "\033[9G"},
                    Case{"BackspacesForShortStepsLeft", {2, 5}, {2, 3}, true, 8, "\b\b"},
                    Case{"UnknownColumnOnAKnownRow", {2, -1}, {2, 0}, true, 8, "\r"},
                    Case{"LineFeedThatReturnsThenColumn", {2, 77}, {3, 4}, true, 0, "\n\033[5G"},
                    Case{"PlainLineFeedKeepsTheColumn", {2, 4}, {3, 4}, false, 0, "\n"},
                    Case{"LineFeedThatReturnsReachesColumnOne", {2, 40}, {3, 0}, true, 8, "\n"},
                    Case{"FarUpIsAddressed", {20, 0}, {0, 60}, true, 8, "\033[1;61H"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_cursor_motion_test
