// The text display's cell rules: where the cursor's scan lines fall, how wide a cell is, which characters join across the ninth dot.
#include <gtest/gtest.h>

#include "model/adapters.h"
#include "model/machine.h"
#include "model/text_display.h"

namespace model_text_display_test {

using model::Adapter;

TEST(CursorLines, FollowTheShapeAsEachAdapterDrawsItsCells) {
    struct Case {
        const char* what;
        uint16_t shape;
        int char_height;
        bool shown;
        int first;
        int last;
    };
    const Case cases[] = {
        {"CGA 8-line cell", model::colour_cursor_shape, 8, true, 6, 7},
        {"VGA 80x50, 8-line cell", model::colour_cursor_shape, 8, true, 6, 7},
        {"EGA 14-line cell", model::colour_cursor_shape, 14, true, 11, 12},
        {"VGA 16-line cell", model::colour_cursor_shape, 16, true, 13, 14},
        {"MDA 14-line cell, its own shape", model::mono_cursor_shape, 14, true, 11, 12},
        {"full block on VGA", 0x0007, 16, true, 0, 14},
        {"upper half stays on top", 0x0002, 16, true, 0, 2},
        {"hidden by bit 5", 0x2607, 16, false, 0, 0},
        {"start below end", 0x0706, 16, false, 0, 0},
        {"end beyond the cell is cut", 0x0B1F, 14, true, 11, 13},
        {"start beyond the cell", 0x0F0F, 14, false, 0, 0},
    };
    for (const Case& c : cases) {
        const model::CursorLines lines = model::cursor_lines(c.shape, c.char_height);
        EXPECT_EQ(lines.shown, c.shown) << c.what;
        if (!c.shown) continue;
        EXPECT_EQ(lines.first, c.first) << c.what;
        EXPECT_EQ(lines.last, c.last) << c.what;
    }
}

TEST(CellDots, NineOnTheVgaAndTheMonochromeCardsEightOnCgaAndEga) {
    EXPECT_EQ(model::cell_dots(Adapter::vga), 9);
    EXPECT_EQ(model::cell_dots(Adapter::mda), 9);
    EXPECT_EQ(model::cell_dots(Adapter::hercules), 9);
    EXPECT_EQ(model::cell_dots(Adapter::cga), 8);
    EXPECT_EQ(model::cell_dots(Adapter::ega), 8);
}

TEST(NinthDot, RepeatsTheEighthForLineDrawingCharactersOnly) {
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(model::ninth_dot_repeats(static_cast<uint8_t>(code)), code >= 0xC0 && code <= 0xDF) << code;
    }
}

// The shapes that a mode set leaves are those the rule was made for.
TEST(CursorLines, OfAModeSetsShapeOnEachAdapter) {
    struct Case {
        Adapter adapter;
        uint8_t rows;
        int first;
        int last;
    };
    const Case cases[] = {{Adapter::vga, 25, 13, 14}, {Adapter::vga, 50, 6, 7}, {Adapter::ega, 25, 11, 12},
                          {Adapter::cga, 25, 6, 7},   {Adapter::mda, 25, 11, 12}};
    for (const Case& c : cases) {
        model::Machine machine({.adapter = c.adapter});
        machine.set_mode(model::start_mode(c.adapter), c.rows);
        const model::ModeInfo* mode = model::find_mode(c.adapter, model::start_mode(c.adapter), c.rows);
        ASSERT_NE(mode, nullptr);
        const model::CursorLines lines = model::cursor_lines(machine.cursor_shape(), mode->char_height);
        EXPECT_TRUE(lines.shown);
        EXPECT_EQ(lines.first, c.first) << static_cast<int>(c.adapter) << " " << int{c.rows};
        EXPECT_EQ(lines.last, c.last) << static_cast<int>(c.adapter) << " " << int{c.rows};
    }
}

}  // namespace model_text_display_test
