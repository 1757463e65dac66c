// build/vortane on a pty with the PC chosen on its command line: each adapter's renditions and wipe, and at a
// speed the wipe still runs in its order and its frames follow the modelled ones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/adapters.h"
#include "model/machine.h"
#include "term/pace/pacer.h"
#include "term_e2e_support.h"

namespace term_chosen_pc_e2e_test {

using namespace e2e;

const std::string begin_frame = "\033[?2026h";
const std::string end_frame = "\033[?2026l";
constexpr int wipe_rises = 8000;  // four rises of the retrace bit before each cell of an 80x25 page
constexpr int columns = 80;
constexpr int rows = 25;

// The cells of an 80x25 page in the order the banded wipe stores its blanks: eight passes,
// each taking one cell of every band of eight, from the middle of the band outwards.
std::vector<int> wipe_order() {
    constexpr int pass_cells[] = {4, 3, 5, 2, 6, 1, 7, 0};
    std::vector<int> order;
    for (const int cell : pass_cells) {
        for (int band = 0; band < rows * columns / 8; ++band) {
            order.push_back(band * 8 + cell);
        }
    }
    return order;
}

// Rows of text over all but the last three rows of the terminal, so that nearly every cell
// the wipe blanks shows what it does.
std::string full_rows(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        const std::string label = "user line " + std::to_string(i) + " ";
        lines += label + std::string(static_cast<size_t>(columns - 1) - label.size(), 'x') + "\r\n";
    }
    return lines;
}

bool blank(const Picture& picture, int cell) {
    return picture.cells[static_cast<size_t>(cell / columns)][static_cast<size_t>(cell % columns)].text == " ";
}

// How the wipe reached the terminal: the frames that blanked some of the cells, and
// whether after each frame the cells blanked so far were the first ones of the wipe's order.
struct WipeFrames {
    int frames = 0;
    bool in_order = true;
};

// Replays the run's output, frame by frame as synchronized update cuts it, onto a fresh emulator.
WipeFrames wipe_frames_of(const Script& script, const Session& run) {
    std::vector<int> watched;  // the cells that held text when the title was shown, in the wipe's order
    for (const int cell : wipe_order()) {
        if (!blank(run.picture_during(), cell)) watched.push_back(cell);
    }
    Script quiet = script;
    quiet.answers_queries = false;
    Session replay(quiet);
    WipeFrames result;
    size_t blanked_before = 0;
    size_t fed = 0;
    const std::string& output = run.output();
    for (size_t end = output.find(end_frame); end != std::string::npos; end = output.find(end_frame, fed)) {
        replay.feed(output.substr(fed, end + end_frame.size() - fed));
        fed = end + end_frame.size();
        const Picture now = replay.picture();
        size_t blanked = 0;
        while (blanked < watched.size() && blank(now, watched[blanked])) ++blanked;
        for (size_t i = blanked; i < watched.size(); ++i) {
            result.in_order = result.in_order && !blank(now, watched[i]);
        }
        result.frames += blanked > blanked_before;
        blanked_before = blanked;
    }
    result.in_order = result.in_order && blanked_before == watched.size();
    return result;
}

// The frames a wipe of a modelled display takes, shown every so many at a speed.
int modelled_wipe_frames(model::Adapter adapter, double speed) {
    const model::Machine display({.adapter = adapter});
    const bool monochrome = model::is_monochrome(adapter);
    const double frames = static_cast<double>(wipe_rises) / (monochrome ? display.lines_per_frame() : display.displayed_lines());
    return static_cast<int>(std::ceil(frames / term::frame_pace(display.frame_ns(), speed).modelled_frames));
}

Script script_for(const std::vector<std::string>& arguments) {
    Script script = script_with(rows, columns, full_rows(rows - 3));
    script.arguments = arguments;
    return script;
}

struct SpeedCase {
    const char* name;
    std::vector<std::string> arguments;
    double speed;
};

class FasterPC : public testing::TestWithParam<SpeedCase> {};

// Frames of the faster PC merge, as on a slow link, but the bands still run down the
// screen, and the run ends wiped as at the PC's own speed.
TEST_P(FasterPC, WipesInTheBandsOrderInFewerFramesAndEndsAsUsual) {
    const Script script = script_for(GetParam().arguments);
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    ASSERT_TRUE(run.picture_during().taken);
    EXPECT_EQ(run.picture_during().row_text(rows - 4), padded(title_line, columns)) << "the console scrolled once";

    const WipeFrames wipe = wipe_frames_of(script, run);
    EXPECT_TRUE(wipe.in_order);
    // The wipe starts within a frame, so its changes reach one boundary more than its length in frames.
    const int modelled = modelled_wipe_frames(model::Adapter::vga, GetParam().speed);
    EXPECT_GE(wipe.frames, modelled);
    EXPECT_LE(wipe.frames, modelled + 1);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(Speeds, FasterPC,
                         testing::Values(SpeedCase{"TenTimes", {"--speed=10"}, 10.0},
                                         SpeedCase{"FourTimesShortForm", {"-s", "4"}, 4.0},
                                         SpeedCase{"OwnSpeed", {}, 1.0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct AdapterCase {
    const char* name;     // of the case
    const char* option;   // the adapter's name on the command line
    model::Adapter adapter;
    bool bold_title;  // a colour adapter prints the title in bright white (0Fh), the terminal's bold
    const char* no_colour = nullptr;
};

class ChosenAdapter : public testing::TestWithParam<AdapterCase> {};

// The title's rendition tells the colour adapters from the monochrome ones; the wipe takes
// the frames of the adapter's own raster, in its order, and the run ends wiped.
TEST_P(ChosenAdapter, ShowsItsRenditionsAndWipesInItsOwnFrames) {
    Script script = script_for({std::string("--adapter=") + GetParam().option});
    if (GetParam().no_colour != nullptr) {
        script.environment.push_back({"NO_COLOR", GetParam().no_colour});
    }
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    const int title_row = rows - 4;
    EXPECT_EQ(mid.row_text(title_row), padded(title_line, columns));
    for (int column = 10; column < 30; ++column) {
        const pty_harness::Cell& cell = mid.cells[title_row][static_cast<size_t>(column)];
        EXPECT_EQ(cell.bold, GetParam().bold_title) << "column " << column;
        EXPECT_TRUE(cell.default_foreground && cell.default_background) << "column " << column;
        EXPECT_FALSE(cell.underline || cell.reverse || cell.blink) << "column " << column;
    }

    const WipeFrames wipe = wipe_frames_of(script, run);
    EXPECT_TRUE(wipe.in_order);
    const int modelled = modelled_wipe_frames(GetParam().adapter, 1.0);
    EXPECT_GE(wipe.frames, modelled);
    EXPECT_LE(wipe.frames, modelled + 1);
    expect_wiped(run.picture());
    EXPECT_TRUE(run.pen_is_plain());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(Adapters, ChosenAdapter,
                         testing::Values(AdapterCase{"Vga", "vga", model::Adapter::vga, true},
                                         AdapterCase{"Ega", "ega", model::Adapter::ega, true},
                                         AdapterCase{"Cga", "cga", model::Adapter::cga, true},
                                         AdapterCase{"Mda", "mda", model::Adapter::mda, false},
                                         AdapterCase{"Hercules", "hercules", model::Adapter::hercules, false},
                                         // Without colours 0Fh is still the intense, bold, form; the
                                         // frames tell that the adapter chosen is kept.
                                         AdapterCase{"CgaUnderNoColor", "cga", model::Adapter::cga, true, "1"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A CGA has no 43-row font: the terminal's size is laid over its 80x25 page, with the rows
// below it beyond the page, and the panel comes under the user's lines as on any adapter.
TEST(ChosenAdapterOnATallTerminal, LaysItsOwnPageUnderTheUserLines) {
    Script script = script_with(43, columns, user_lines(3));
    script.arguments = {"-a", "cga", "--speed=10"};
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    EXPECT_EQ(run.scrollback_lines(), 0);
    const Picture& mid = run.picture_during();
    ASSERT_TRUE(mid.taken);
    EXPECT_EQ(mid.row_text(2), padded("user line 3", columns));
    EXPECT_EQ(mid.row_text(3), padded(title_line, columns));
    EXPECT_EQ(mid.row_text(4), blank_row(columns));
    expect_wiped(run.picture());
}

}  // namespace term_chosen_pc_e2e_test
