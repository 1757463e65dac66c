// An animated SVG of recorded frames: each frame's changed cells appear at its time, with captions below the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/recorder.h"

namespace picture {

struct Caption {
    int64_t from_ns;  // animation time, from the start of one loop
    int64_t to_ns;
    std::string text;
};

// What the picture shows, on the animation's own clock.
struct Film {
    std::vector<Frame> frames;  // times already on the animation's clock; the first shows from 0
    std::vector<Caption> captions;
    int64_t loop_ns = 0;        // the whole animation, after which it starts again
};

// The SVG text, the same bytes for the same film. All frames must have the first one's size.
std::string svg_of(const Film& film);

}  // namespace picture
