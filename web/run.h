// One run of the program on the PC model, set up as the page asks and recorded frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/machine.h"
#include "picture/recorder.h"

namespace web {

// The PC and the screen the program starts on.
struct RunSetup {
    model::Adapter adapter = model::Adapter::vga;
    uint8_t mode = 3;   // a text mode of the adapter
    uint8_t rows = 25;  // 25, 43 or 50, as the adapter's fonts allow
    // The user's lines, already on the screen when the program starts, in the PC's
    // character set; the cursor waits on the line after the last.
    std::vector<std::string> scene;
};

// What the display showed, and how the program ended.
struct RunRecord {
    std::vector<picture::Frame> frames;  // the first at time 0, one per changed display frame
    int64_t frame_period_ns = 0;
    int exit_status = -1;
    bool valid = false;  // false when the adapter has no such text mode
};

// The lines of a scene given as one text, each line ended by a line feed (the last may lack it).
std::vector<std::string> scene_lines(std::string_view text);

// The lines of the scene that stay on a page of rows rows, the cursor's line
// kept free, as the console's scrolling would have left them.
std::vector<std::string> visible_scene(const std::vector<std::string>& scene, int rows);

RunRecord record_run(const RunSetup& setup);

// FNV-1a over every frame's time, size, cells and cursor, each number little-endian.
uint64_t frames_hash(const std::vector<picture::Frame>& frames);

}  // namespace web
