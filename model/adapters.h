// The video modes each adapter offers and the figures a BIOS mode set records for them.
#pragma once

#include <cstdint>

namespace model {

enum class Adapter;

struct ModeInfo {
    uint8_t mode;
    uint8_t rows;          // text rows (for graphics modes, rows of the BIOS font)
    uint8_t columns;       // as reported at 0040:004A
    uint16_t page_length;  // bytes, as kept at 0040:004C
    uint8_t pages;         // display pages the adapter's memory holds
    uint16_t segment;      // where the mode's memory starts
    uint16_t crtc_port;    // 3D4h colour, 3B4h monochrome
    bool text;
    uint8_t char_height;   // scan lines per character
};

// Rows a plain mode set (AH=00h) gives; 28, 43 and 50 need the font services.
constexpr uint8_t default_text_rows = 25;

// The entry for a mode with the given number of text rows, or nullptr when the
// adapter has no such mode. Graphics modes ignore rows.
const ModeInfo* find_mode(Adapter adapter, uint8_t mode, uint8_t rows);

// MDA and Hercules: text at B000h on the controller at 3B4h, and no colours.
bool is_monochrome(Adapter adapter);

// The adapter's usual text mode, in which the machine starts: 7 on a monochrome adapter, 3 otherwise.
uint8_t start_mode(Adapter adapter);

// Cursor shape a mode set gives: lines 6-7 on colour text, 11-12 on monochrome.
constexpr uint16_t colour_cursor_shape = 0x0607;
constexpr uint16_t mono_cursor_shape = 0x0B0C;
constexpr uint16_t colour_crtc_port = 0x3D4;
constexpr uint16_t mono_crtc_port = 0x3B4;
constexpr uint16_t graphics_segment = 0xA000;  // EGA and VGA planar modes; not modelled as memory

}  // namespace model
