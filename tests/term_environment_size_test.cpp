// LINES and COLUMNS: taken only as whole numbers a terminal could answer, never wrapped around.
#include <gtest/gtest.h>

#include <string>

#include "term/input/environment_size.h"

namespace term_environment_size_test {

// One row of the table: the two strings handed to the parser and the size it must give for them. A
// refusal is 0 in both fields, so "25" with no columns expects 0 by 0, not 25 by 0.
struct EnvironmentCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // A plain pointer, so that nullptr, a missing variable, stays distinct from "", one that is
    // set but empty.
    const char* lines;
    const char* columns;
    int rows;  // 0: no size
    int width;
};

class EnvironmentSize : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentSize, IsTakenOnlyWhenBothAreNumbersATerminalCouldHave) {
    const EnvironmentCase& c = GetParam();
    const term::TerminalSize size = term::size_from_environment(c.lines, c.columns);
    EXPECT_EQ(size.rows, c.rows);
    EXPECT_EQ(size.columns, c.width);
}

// The limit sits between 9999, taken, and 10000, refused. 4294967321 is 2^32 + 25 and 4294967376
// is 2^32 + 80, so arithmetic cut to 32 bits would yield a believable 25 by 80.
INSTANTIATE_TEST_SUITE_P(
    Values, EnvironmentSize,
    testing::Values(EnvironmentCase{"Plain", "25", "80", 25, 80},
                    EnvironmentCase{"LargestOfAll", "9999", "9999", 9999, 9999},
                    EnvironmentCase{"LeadingZeros", "0025", "080", 25, 80},
                    EnvironmentCase{"OneByOne", "1", "1", 1, 1},
                    EnvironmentCase{"WrapsTo25x80In32Bits", "4294967321", "4294967376", 0, 0},
                    EnvironmentCase{"WrapsToAPositiveNumber", "25", "0000000800000008000000", 0, 0},
                    EnvironmentCase{"TwoThousandMillionRows", "2000000000", "80", 0, 0},
                    EnvironmentCase{"OneBeyondTheLargest", "10000", "80", 0, 0},
                    EnvironmentCase{"Zero", "0", "80", 0, 0},
                    EnvironmentCase{"Negative", "-25", "80", 0, 0},
                    EnvironmentCase{"Signed", "+25", "80", 0, 0},
                    EnvironmentCase{"TrailingText", "25x", "80", 0, 0},
                    EnvironmentCase{"LeadingSpace", " 25", "80", 0, 0},
                    EnvironmentCase{"Empty", "", "80", 0, 0},
                    EnvironmentCase{"LinesMissing", nullptr, "80", 0, 0},
                    EnvironmentCase{"ColumnsMissing", "25", nullptr, 0, 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_environment_size_test
