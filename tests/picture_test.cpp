// The picture's recording: frames at the display's frame boundaries, one for each change, and the run's stages in them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/runtime.h"
#include "main/vortane.h"
#include "model/machine.h"
#include "picture/recorder.h"
#include "picture/story.h"

namespace {

constexpr uint16_t blank_07 = 0x0720;

std::string row_text(const picture::Frame& frame, int row) {
    std::string text;
    for (int column = 0; column < frame.columns; ++column) {
        text += static_cast<char>(frame.at(row, column) & 0xFF);
    }
    return text;
}

class RecordedRun : public testing::Test {
protected:
    void SetUp() override {
        machine.put_text(0, 0, "C:\\>vortane");
        for (uint8_t row = 1; row < 20; ++row) {
            machine.put_text(row, 0, std::string(80, '#'));
        }
        machine.set_cursor(20, 0);
        recorder = std::make_unique<picture::Recorder>(machine);  // the first frame: the stage as set
        machine.set_host(recorder.get());
        status = machine.run([] { program_start(VORTANE, vortane_module_name); });
        recorder->finish();
        machine.set_host(nullptr);
    }

    model::Machine machine{{.adapter = model::Adapter::vga}};
    std::unique_ptr<picture::Recorder> recorder;
    int status = -1;
};

TEST_F(RecordedRun, TakesEachChangedFrameAtAFrameBoundary) {
    ASSERT_EQ(status, 0);
    const auto& frames = recorder->frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].time_ns, 0);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GT(frames[i].time_ns, frames[i - 1].time_ns);
        // Boundaries are rounded to the nanosecond, the model's timing is exact.
        EXPECT_NEAR(static_cast<double>(machine.frame_start(frames[i].time_ns + machine.frame_ns() / 2)),
                    static_cast<double>(frames[i].time_ns), 1)
            << "frame " << i;
        EXPECT_FALSE(frames[i].same_screen(frames[i - 1])) << "frame " << i << " repeats the one before";
    }
}

TEST_F(RecordedRun, ItsStagesShowTheUsersLinesThePanelThePausedWipeAndTheCleanScreen) {
    const auto& frames = recorder->frames();
    const picture::Stages stages = picture::stages_of(frames);
    EXPECT_EQ(row_text(frames[0], 0).substr(0, 11), "C:\\>vortane");
    EXPECT_TRUE(frames[0].cursor_visible);

    const picture::Frame& panel = frames[stages.panel];
    EXPECT_EQ(row_text(panel, 20).substr(0, 40), std::string(10, ' ') + "Vortane version 1.35" + std::string(10, ' '));
    EXPECT_FALSE(panel.cursor_visible);

    // 90 ticks of the pause, seen at frame boundaries.
    const int64_t pause_ns = frames[stages.wipe].time_ns - panel.time_ns;
    EXPECT_GT(pause_ns, 89 * model::Machine::tick_period_num_ns / model::Machine::tick_period_den);
    EXPECT_LE(pause_ns, 90 * model::Machine::tick_period_num_ns / model::Machine::tick_period_den +
                            2 * machine.frame_ns());

    // The VGA's wipe of 2000 cells at four lines each: 20 frames, every one of them showing progress.
    const int64_t wipe_frames = (frames[stages.clean].time_ns - frames[stages.wipe].time_ns) / machine.frame_ns();
    EXPECT_GE(wipe_frames, 19);
    EXPECT_LE(wipe_frames, 21);
    EXPECT_EQ(stages.clean - stages.wipe, static_cast<size_t>(wipe_frames));

    const picture::Frame& clean = frames[stages.clean];
    for (uint16_t cell : clean.cells) {
        ASSERT_EQ(cell, blank_07);
    }
    EXPECT_TRUE(clean.cursor_visible);
    EXPECT_EQ(clean.cursor_row, 0);
    EXPECT_EQ(clean.cursor_column, 0);
}

}  // namespace
