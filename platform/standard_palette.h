// The standard 16-colour text palette of EGA and VGA, as a mode set loads it, with a black border.
#pragma once

#include <stdint.h>

namespace video {

constexpr uint8_t palette_bytes = 17;  // the 16 palette registers, then the border (overscan) register

// Brown at 6 is the one colour outside the plain 0-5, 38h-3Fh run.
inline constexpr uint8_t standard_palette[palette_bytes] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

}  // namespace video
