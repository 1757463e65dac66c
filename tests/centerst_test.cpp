// CENTERST centres a text in a field, keeps its arguments, and frees its working text.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/text.h"
#include "main/centerst.h"
#include "model/machine.h"
#include "run_support.h"

namespace centerst_test {

std::string str(Text t) {
    return std::string(t.chars == nullptr ? "" : t.chars, t.length);
}

class CenterstTest : public testing::Test {
protected:
    CenterstTest() { text_space_reset(); }
    Text make(const std::string& s) { return text_copy(s.data(), static_cast<uint16_t>(s.size())); }
    model::Machine machine_;
};

struct CentreCase {
    std::string text;
    int16_t width;
    std::string result;
};

class CenterstTable : public CenterstTest, public testing::WithParamInterface<CentreCase> {};

TEST_P(CenterstTable, PutsTheOddSpaceOnTheRight) {
    Text text = make(GetParam().text);
    Text result = CENTERST(text, GetParam().width);
    EXPECT_EQ("[" + str(result) + "]", "[" + GetParam().result + "]");
    EXPECT_EQ(str(text), GetParam().text) << "the argument changed";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CenterstTable,
    testing::Values(CentreCase{"abc", 8, "  abc   "},
                    CentreCase{"Vortane version 1.3", 40, std::string(10, ' ') + "Vortane version 1.3" + std::string(11, ' ')},
                    CentreCase{"Vortane version 1.35", 40,
                               std::string(10, ' ') + "Vortane version 1.35" + std::string(10, ' ')},
                    CentreCase{"", 5, "     "}, CentreCase{"exact", 5, "exact"}, CentreCase{"longer text", 6, "longer"},
                    CentreCase{"anything", 0, ""}, CentreCase{"", 0, ""}, CentreCase{"ab", 3, "ab "}));

TEST_F(CenterstTest, ReleasesItsWorkingTextBeforeReturning) {
    Text text = make("abc");
    const uint16_t before = text_space_used();
    Text result = CENTERST(text, 40);
    const uint16_t result_bytes = static_cast<uint16_t>(text_space_used() - before);
    EXPECT_LE(result_bytes, 40 + 4) << "more than the result itself is still held";
    text_release(result);
    EXPECT_EQ(text_space_used(), before);
}

TEST(Centerst, WithANegativeWidthEndsTheRunWithIllegalFunctionCallInCenterst) {
    model::Machine machine({.stdout_stream = model::Stream::file});
    const int status = machine.run([] {
        run_support::reset_program();
        Text text = text_copy("abc", 3);
        CENTERST(text, -1);
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(machine.output(1).starts_with("\r\nIllegal function call in module CENTERST at address "))
        << machine.output(1);
}

}  // namespace centerst_test
