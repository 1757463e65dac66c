// Offsets of the BIOS data area fields (segment 0040h) and the constants that go with them.
#pragma once

#include <stdint.h>

namespace bda {

constexpr uint16_t segment = 0x0040;

constexpr uint16_t video_mode = 0x49;       // byte: current video mode
constexpr uint16_t screen_columns = 0x4A;   // word: columns on screen
constexpr uint16_t page_length = 0x4C;      // word: bytes per video page
constexpr uint16_t page_start = 0x4E;       // word: offset of the active page
constexpr uint16_t cursor_positions = 0x50; // 8 words: column (low), row (high) per page
constexpr uint16_t cursor_shape = 0x60;     // word: end line (low), start line (high)
constexpr uint16_t active_page = 0x62;      // byte
constexpr uint16_t crtc_port = 0x63;        // word: 3D4h colour, 3B4h monochrome
constexpr uint16_t timer_ticks = 0x6C;      // dword: ticks since midnight
constexpr uint16_t midnight_flag = 0x70;    // byte: set when the count passes midnight
constexpr uint16_t screen_rows_less_1 = 0x84;  // byte (EGA and VGA): rows on screen minus 1
constexpr uint16_t char_height = 0x85;      // word (EGA and VGA): scan lines per character

// Video mode numbers, as kept at video_mode.
constexpr uint8_t colour_text_40_mode = 0x01;
constexpr uint8_t colour_text_80_mode = 0x03;
constexpr uint8_t mono_text_mode = 0x07;

// The widths of the standard text modes, as kept at screen_columns.
constexpr uint8_t narrow_text_columns = 40;
constexpr uint8_t wide_text_columns = 80;

constexpr uint8_t colour_crtc_port_low = 0xD4;  // low byte of port 3D4h
constexpr uint16_t colour_video_segment = 0xB800;
constexpr uint16_t mono_video_segment = 0xB000;
constexpr uint16_t crt_status_from_crtc = 6;    // status port = CRT controller port + 6
constexpr uint8_t crt_status_not_displaying = 0x01;  // status bit 0: retrace

// The colour test: the display runs on the colour CRT controller when the low
// byte of the port word at crtc_port is D4h; any other value is monochrome.
constexpr bool is_colour_crtc(uint8_t crtc_port_low) {
    return crtc_port_low == colour_crtc_port_low;
}

}  // namespace bda
