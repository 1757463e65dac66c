// Turns the frames of one run into the film of the README: a lead-in on the user's lines, the run, a hold on the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/film.h"
#include "picture/recorder.h"

namespace picture {

// The stages of a run as its frames show them. Fails (std::runtime_error) when the frames are
// not those of a run: the user's lines, the panel, a pause, then a wipe of one frame or more.
struct Stages {
    size_t panel;       // the first frame the program changed
    size_t wipe;        // the first frame after the pause
    size_t clean;       // the last frame: the wiped screen, the cursor home
};
Stages stages_of(const std::vector<Frame>& frames);

// Every frame at its modelled time, after a lead-in; captions name each stage with its measured length.
Film film_of_run(const std::vector<Frame>& frames, int64_t frame_period_ns);

}  // namespace picture
