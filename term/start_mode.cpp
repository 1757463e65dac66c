// The decision table from terminal size and adapter to the mode the BIOS is left in.
#include "term/start_mode.h"

#include <cstddef>

#include "platform/bios_data_area.h"

namespace term {

namespace {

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
    {25, 80, bda::colour_text_80_mode},
    {43, 80, bda::colour_text_80_mode},
    {50, 80, bda::colour_text_80_mode},
    {25, 40, bda::colour_text_40_mode}};
constexpr TextSize mono_sizes[] = {{25, 80, bda::mono_text_mode}};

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
    return {terminal_columns == bda::narrow_text_columns ? graphics_40 : graphics_80, rows_25, false};
}

}  // namespace term
