// MAKEATTR: composes an attribute byte from a foreground and a background colour number.
#include "screen/screen.h"

namespace {
constexpr uint8_t colour_bits = 0x0F;
constexpr uint8_t foreground_blink = 0x10;  // foreground 16 to 31 blink
constexpr uint8_t background_shift = 4;
constexpr uint8_t blink_shift = 3;          // foreground bit 4 becomes attribute bit 7
}  // namespace

void MAKEATTR(uint16_t foreground, uint16_t background, uint16_t& attribute) {
    const uint8_t fg = static_cast<uint8_t>(foreground);
    const uint8_t bg = static_cast<uint8_t>(background);
    attribute = static_cast<uint16_t>((fg & colour_bits) | ((bg & colour_bits) << background_shift) |
                                      ((fg & foreground_blink) << blink_shift));
}
