// The decision table from terminal size and adapter to the mode the BIOS is left in.
#include "term/start_mode.h"

#include <cstddef>

#include "model/adapters.h"
#include "platform/bios_data_area.h"

namespace term {

namespace {

constexpr uint8_t hercules_graphics = 0x08;
constexpr uint8_t graphics_40 = 0x0D;      // 320x200 in 16 colours (EGA, VGA), 40 columns of text
constexpr uint8_t graphics_80 = 0x12;      // 640x480 in 16 colours (VGA), 80 columns of text
constexpr uint8_t ega_graphics_80 = 0x10;  // 640x350 in 16 colours (EGA, VGA)
constexpr uint8_t cga_graphics_40 = 0x04;  // 320x200 in 4 colours (every colour adapter)
constexpr uint8_t cga_graphics_80 = 0x06;  // 640x200 in 2 colours (every colour adapter)
constexpr uint8_t rows_25 = 25;

struct TextSize {
    int rows;
    int columns;
    uint8_t mode;
};

// The text modes the console prints on, on each kind of adapter; an adapter offers those its fonts allow.
constexpr TextSize colour_sizes[] = {
    {25, 80, bda::colour_text_80_mode},
    {43, 80, bda::colour_text_80_mode},
    {50, 80, bda::colour_text_80_mode},
    {25, 40, bda::colour_text_40_mode}};
constexpr TextSize mono_sizes[] = {{25, 80, bda::mono_text_mode}};

// Graphics modes of each width, the first one the adapter has being taken.
constexpr uint8_t graphics_of_40[] = {graphics_40, cga_graphics_40};
constexpr uint8_t graphics_of_80[] = {graphics_80, ega_graphics_80, cga_graphics_80};

template <std::size_t N>
const TextSize* find(model::Adapter adapter, const TextSize (&sizes)[N], int rows, int columns) {
    for (const TextSize& size : sizes) {
        if (size.rows == rows && size.columns == columns &&
            model::find_mode(adapter, size.mode, static_cast<uint8_t>(size.rows)) != nullptr) {
            return &size;
        }
    }
    return nullptr;
}

template <std::size_t N>
uint8_t first_offered(model::Adapter adapter, const uint8_t (&modes)[N]) {
    for (const uint8_t mode : modes) {
        if (model::find_mode(adapter, mode, rows_25) != nullptr) {
            return mode;
        }
    }
    return modes[N - 1];
}

}  // namespace

StartMode start_mode_for(model::Adapter adapter, int terminal_rows, int terminal_columns, bool cursor_known) {
    const bool mono = model::is_monochrome(adapter);
    const TextSize* size = mono ? find(adapter, mono_sizes, terminal_rows, terminal_columns)
                                : find(adapter, colour_sizes, terminal_rows, terminal_columns);
    if (size != nullptr && cursor_known) {
        return {size->mode, static_cast<uint8_t>(size->rows), true};
    }
    if (mono) {
        return {hercules_graphics, rows_25, false};
    }
    const bool narrow = terminal_columns == bda::narrow_text_columns;
    return {narrow ? first_offered(adapter, graphics_of_40) : first_offered(adapter, graphics_of_80), rows_25, false};
}

}  // namespace term
