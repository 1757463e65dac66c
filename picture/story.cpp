// The film's timeline and captions, measured from the recorded frames themselves.
#include "picture/story.h"

#include <cstdio>
#include <stdexcept>

namespace picture {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
constexpr int64_t lead_in_ns = 1'500 * ns_per_ms;  // the user's lines, before the program starts
constexpr int64_t hold_ns = 3'000 * ns_per_ms;     // the clean screen, before the film starts again

std::string seconds(int64_t ns) {
    char text[32];
    const int64_t ms = (ns + ns_per_ms / 2) / ns_per_ms;
    std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

}  // namespace

Stages stages_of(const std::vector<Frame>& frames) {
    constexpr size_t fewest_frames = 4;  // before, panel, one wipe frame, clean
    if (frames.size() < fewest_frames) {
        throw std::runtime_error("the run changed the screen in too few frames for a panel, a pause and a wipe");
    }
    return {1, 2, frames.size() - 1};
}

Film film_of_run(const std::vector<Frame>& frames, int64_t frame_period_ns) {
    const Stages stages = stages_of(frames);
    Film film;
    film.frames = frames;
    for (size_t i = 1; i < film.frames.size(); ++i) {
        film.frames[i].time_ns += lead_in_ns;
    }
    const Frame& last = film.frames[stages.clean];
    film.loop_ns = last.time_ns + hold_ns;

    const int64_t panel_ns = film.frames[stages.panel].time_ns;
    const int64_t wipe_ns = film.frames[stages.wipe].time_ns;
    const int64_t wipe_frames = (last.time_ns - wipe_ns) / frame_period_ns + 1;
    const std::string period = std::to_string((frame_period_ns * 100 + ns_per_ms / 2) / ns_per_ms);
    film.captions = {
        {0, panel_ns, "The user's lines; vortane starts on a modelled VGA, 80\u00d725 colour"},
        {panel_ns, wipe_ns, "The title panel, held " + seconds(wipe_ns - panel_ns) + ": the pause at its real length"},
        {wipe_ns, last.time_ns,
         "The banded wipe at its real pace: " + std::to_string(wipe_frames) + " frames of " +
             period.substr(0, period.size() - 2) + "." + period.substr(period.size() - 2) + " ms, " +
             seconds(last.time_ns - wipe_ns)},
        {last.time_ns, film.loop_ns, "The clean screen, the cursor at the top left"},
    };
    return film;
}

}  // namespace picture
