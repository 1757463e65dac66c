// Capability strings with parameters: numbers are put in, and anything tiparm would read as a pointer is refused.
#include <gtest/gtest.h>

#include <string>

#include "term/input/capability_params.h"
#include "term/input/terminal_caps.h"

namespace term_capability_params_test {

// The expected verdict concerns the string alone; no parameter values are involved in deciding
// whether it is usable.
struct ParamCase {
    const char* name;
    const char* capability;
    bool usable;
};

class CapabilityParams : public testing::TestWithParam<ParamCase> {};

TEST_P(CapabilityParams, AreUsableOnlyWhenEveryOperationIsNumeric) {
    EXPECT_EQ(term::numeric_parameters_only(GetParam().capability), GetParam().usable);
}

// The refused strings ask for a string (%s, %l), name a parameter outside 1 to 9, break off inside
// an operation, carry an outsized width or precision, or use an unknown operation. "100%%s" is
// accepted because %% prints a percent sign, which leaves the s as ordinary text. In "%:-3d" the
// colon makes the minus a flag instead of a subtraction.
INSTANTIATE_TEST_SUITE_P(
    Strings, CapabilityParams,
    testing::Values(
        ParamCase{"XtermCup", "\033[%i%p1%d;%p2%dH", true},
        ParamCase{"XtermSetaf", "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", true},
        ParamCase{"CharacterAddressing", "\033=%p1%' '%+%c%p2%' '%+%c", true},
        ParamCase{"WidthsAndFlags", "%p1%02d%p2%3x%p1%:-3d%p2% d%p1%#o%p2%2.2X", true},
        ParamCase{"VariablesAndLogic", "%p1%Pa%ga%p2%&%!%~%p1%p2%m%|%^%>%A%O%d", true},
        ParamCase{"LiteralPercent", "100%%s", true},
        ParamCase{"NoParameters", "\033[H", true},
        ParamCase{"NinthParameter", "%p9%d", true},
        ParamCase{"StringParameter", "\033[%i%p1%s;%p2%dH", false},
        ParamCase{"StringWithWidth", "%p1%5s", false},
        ParamCase{"StringWithFlags", "%p1%:-5s", false},
        ParamCase{"StringLength", "%p1%l%d", false},
        ParamCase{"ParameterZero", "%p0%d", false},
        ParamCase{"ParameterBeyondNine", "%pa%d", false},
        ParamCase{"CutOffAtThePercent", "\033[%", false},
        ParamCase{"CutOffParameter", "%p", false},
        ParamCase{"CutOffCharacter", "%'a", false},
        ParamCase{"CutOffConstant", "%{12", false},
        ParamCase{"EmptyConstant", "%{}", false},
        ParamCase{"OutsizedWidth", "%p1%999999d", false},
        ParamCase{"OutsizedPrecision", "%p1%.999999d", false},
        ParamCase{"UnknownOperation", "%p1%z", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(CapabilityWithParams, PutsNumbersInAndRefusesAStringParameter) {
    // %i adds one to the first two parameters, turning the zero-based 4 and 9 into the one-based 5
    // and 10 that the cursor sequence needs.
    EXPECT_EQ(term::with_params("\033[%i%p1%d;%p2%dH", 4, 9), "\033[5;10H");
    // A refused string comes back empty, not partly filled in, so no half-made sequence can reach
    // the terminal from it.
    EXPECT_EQ(term::with_params("\033[%i%p1%s;%p2%dH", 4, 9), "");
    EXPECT_EQ(term::with_params("%p3%d%p9%d", 4, 9), "00") << "parameters beyond the two given are zeros";
    EXPECT_EQ(term::with_params("", 4, 9), "");
}

}  // namespace term_capability_params_test
