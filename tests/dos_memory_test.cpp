// VORTANE.COM under DOSBox when DOS gives it little memory: the string space and the stack it needs.
#include <cstdio>

#include "dos_dosbox.h"
#include "text_pattern.h"

namespace dos_memory_test {

using namespace dos_dosbox;

constexpr uint16_t paragraph_bytes = 16;
constexpr uint16_t starved_string_bytes = 32;  // far too little for the title panel's texts

// Where the image's stack ends and its string area begins: the least memory it runs in.
uint16_t stack_top() {
    return image_symbol("stack_top");
}

class WithLittleMemory : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = stack_top();
        ASSERT_NE(top_, 0) << "no stack_top in " VORTANE_MAP;
        ASSERT_EQ(top_ % paragraph_bytes, 0);
    }
    Case case_with(uint16_t bytes) const {
        Case c{colour_80, 5, 0};
        c.redirect = true;
        c.memory_paragraphs = static_cast<uint16_t>(bytes / paragraph_bytes);
        return c;
    }
    uint16_t top_ = 0;
};

TEST_F(WithLittleMemory, TooLittleForTheTextsEndsWithOutOfStringSpaceAtTheFailingCall) {
    DosboxRun dosbox;
    const auto r = dosbox.run(vgaonly, case_with(top_ + starved_string_bytes));
    ASSERT_TRUE(r) << "no record";
    const std::string out = dosbox.output();
    const text_pattern::Groups m = text_pattern::match(
        out, "\r\nOut of string space in module VORTANE  at address ([0-9A-F]{4}):([0-9A-F]{4})\r\n");
    ASSERT_FALSE(m.empty()) << out;
    EXPECT_NE(m[1], "0000");
    // The offset is where the failing call returns to: just after a call in the image.
    const std::string before = instruction_before(static_cast<uint16_t>(std::stoul(m[2], nullptr, 16)));
    EXPECT_TRUE(calls_a_core_function(before)) << before;
    EXPECT_EQ(r->exit_status, 1);
    expect_page(r->end, filled_screen(80, colour_80), 80, "at the end");
    EXPECT_EQ(r->cursor_shape, r->start_shape);
    EXPECT_TRUE(r->break_after);
}

TEST_F(WithLittleMemory, OnTheConsoleTheReportAwaitsAKeyBelowTheCursor) {
    DosboxRun dosbox;
    Case c = case_with(top_ + starved_string_bytes);
    c.redirect = false;
    c.type_key = true;
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    ASSERT_TRUE(r->mid_taken);
    // Line end, report, line end; line end, prompt: from the cursor's row 5 on.
    EXPECT_EQ(r->mid.text(5, 0, 80, 80), std::string(80, 'F'));
    EXPECT_FALSE(text_pattern::match(r->mid.text(6, 0, 80, 80),
                                     "Out of string space in module VORTANE  at address "
                                     "[0-9A-F]{4}:[0-9A-F]{4}G*")  // the rest of the row as it was
                     .empty())
        << r->mid.text(6, 0, 80, 80);
    EXPECT_EQ(r->mid.text(8, 0, 31, 80), "Hit any key to return to system");
    EXPECT_EQ(r->exit_type, 0) << "the typed key did not end the wait";
    EXPECT_EQ(r->exit_status, 1);
    EXPECT_EQ(r->cursor_row, 9);
    EXPECT_EQ(r->cursor_column, 0);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
}

TEST_F(WithLittleMemory, TooLittleForTheStackEndsWithNotEnoughMemory) {
    DosboxRun dosbox;
    const auto r = dosbox.run(vgaonly, case_with(top_ - paragraph_bytes));
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), "\r\nNot enough memory\r\n");
    EXPECT_EQ(r->exit_status, 1);
    expect_page(r->end, filled_screen(80, colour_80), 80, "at the end");
}

TEST_F(WithLittleMemory, AKilobyteOfStringSpaceIsEnough) {
    DosboxRun dosbox;
    const auto r = dosbox.run(vgaonly, case_with(top_ + 1024));
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), title_line + "\r\n\r\n");
    EXPECT_EQ(r->exit_status, 0);
}

}  // namespace dos_memory_test
