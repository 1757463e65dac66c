// The string space holds texts until released, reuses freed room, and fails cleanly when full.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/text.h"
#include "model/machine.h"
#include "run_support.h"

namespace text_test {

std::string str(Text t) {
    return std::string(t.chars == nullptr ? "" : t.chars, t.length);
}

class TextSpace : public testing::Test {
protected:
    explicit TextSpace(uint16_t bytes = 64) : machine_({.string_space_bytes = bytes}) { text_space_reset(); }
    model::Machine machine_;
};

TEST_F(TextSpace, BuildsTextsWithoutChangingTheirSources) {
    Text a = text_copy("Vortane", 7);
    Text b = text_copy("version", 7);
    Text joined = text_join(a, b);
    Text left = text_left(joined, 9);
    Text spaces = text_spaces(3);
    text_overwrite(spaces, 2, a);
    EXPECT_EQ(str(joined), "Vortaneversion");
    EXPECT_EQ(str(left), "Vortaneve");
    EXPECT_EQ(str(spaces), " Vo");
    EXPECT_EQ(str(a), "Vortane");
    EXPECT_EQ(str(text_left(a, 100)), "Vortane");
}

TEST_F(TextSpace, ReusesReleasedRoomAndMergesNeighbours) {
    Text texts[4];
    for (Text& t : texts) {
        t = text_spaces(12);  // four blocks of 14 bytes fill 56 of the 64
    }
    for (Text& t : texts) {
        text_release(t);
    }
    EXPECT_EQ(text_space_used(), 0);
    Text big = text_spaces(62);  // the whole space: fits only once the free blocks are merged
    EXPECT_EQ(big.length, 62);
    EXPECT_EQ(text_space_used(), 64);
}

TEST_F(TextSpace, EmptyTextsTakeNoRoom) {
    Text empty = text_copy("", 0);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(text_space_used(), 0);
    text_release(empty);
    EXPECT_EQ(text_space_used(), 0);
}

TEST(TextSpaceFull, EndsTheRunWithOutOfStringSpaceInTheRunningModule) {
    model::Machine machine({.string_space_bytes = 32, .stdout_stream = model::Stream::file});
    const int status = machine.run([] {
        run_support::reset_program();
        text_spaces(20);
        text_spaces(20);
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(machine.output(1).starts_with("\r\nOut of string space in module VORTANE  at address "))
        << machine.output(1);
}

}  // namespace text_test
