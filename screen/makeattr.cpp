// MAKEATTR: composes an attribute byte from a foreground and a background colour number.
#include "platform/text_attribute.h"
#include "screen/screen.h"

using text_attribute::background_shift;
using text_attribute::blink_bit;
using text_attribute::colour_bits;

void MAKEATTR(uint16_t foreground, uint16_t background, uint16_t& attribute) {
    const uint8_t fg = static_cast<uint8_t>(foreground);
    const uint8_t bg = static_cast<uint8_t>(background);
    attribute = static_cast<uint16_t>((fg & colour_bits) | ((bg & colour_bits) << background_shift) |
                                      blink_bit(fg));
}
