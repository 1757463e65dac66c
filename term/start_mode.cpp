// The decision table from terminal size and adapter to the mode the BIOS is left in.
#include "term/start_mode.h"

#include <cstddef>

namespace term {

namespace {

constexpr uint8_t colour_text_40 = 0x01;
constexpr uint8_t colour_text_80 = 0x03;
constexpr uint8_t mono_text = 0x07;
constexpr uint8_t hercules_graphics = 0x08;
constexpr uint8_t graphics_40 = 0x0D;   // 320x200 in 16 colours, 40 columns of text
constexpr uint8_t graphics_80 = 0x12;   // 640x480 in 16 colours, 80 columns of text
constexpr uint8_t rows_25 = 25;

struct TextSize {
    int rows;
    int columns;
    uint8_t mode;
};

// The text modes the console prints on, on each display.
constexpr TextSize colour_sizes[] = {
    {25, 80, colour_text_80}, {43, 80, colour_text_80}, {50, 80, colour_text_80}, {25, 40, colour_text_40}};
constexpr TextSize mono_sizes[] = {{25, 80, mono_text}};

template <std::size_t N>
const TextSize* find(const TextSize (&sizes)[N], int rows, int columns) {
    for (const TextSize& size : sizes) {
        if (size.rows == rows && size.columns == columns) {
            return &size;
        }
    }
    return nullptr;
}

}  // namespace

StartMode start_mode_for(Display display, int terminal_rows, int terminal_columns, bool cursor_known) {
    const bool colour = display == Display::colour;
    const TextSize* size = colour ? find(colour_sizes, terminal_rows, terminal_columns)
                                  : find(mono_sizes, terminal_rows, terminal_columns);
    if (size != nullptr && cursor_known) {
        return {size->mode, static_cast<uint8_t>(size->rows), true};
    }
    if (!colour) {
        return {hercules_graphics, rows_25, false};
    }
    return {terminal_columns == 40 ? graphics_40 : graphics_80, rows_25, false};
}

}  // namespace term
