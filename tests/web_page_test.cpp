// The page in headless chromium: its canvas shows the native recorder's frames, at their times, to the blank end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/adapters.h"
#include "web_support.h"

namespace {

using model::Adapter;
using web_support::Choice;

constexpr double ns_per_ms = 1e6;
constexpr uint16_t blank_07 = 0x0720;
constexpr size_t panel_frame = 1;  // the program's first change: the title panel
constexpr size_t wipe_frame = 2;   // the first frame after the pause

struct PageCase {
    const char* name;
    Choice choice;
    double speed;
};

// One run at the PC's own speed for the pause; the others faster, to keep the suite short.
const PageCase page_cases[] = {
    {"vga_80x25", {"vga", "80x25", Adapter::vga, 3, 25}, 1},
    {"cga_80x25", {"cga", "80x25", Adapter::cga, 3, 25}, 4},
    {"mda_80x25", {"mda", "80x25", Adapter::mda, 7, 25}, 4},
    {"vga_80x50", {"vga", "80x50", Adapter::vga, 3, 50}, 4},
    {"vga_40x25", {"vga", "40x25", Adapter::vga, 1, 25}, 4},
    {"ega_80x43", {"ega", "80x43", Adapter::ega, 3, 43}, 10},
};

// The scene as the page's user types it, and as the PC's codes the native run gets.
const std::string scene_text = "C:\\>dir\n\u250c\u2500\u2510 \u2588 caf\u00e9\nC:\\>vortane";
const std::string scene_bytes = "C:\\>dir\n\xDA\xC4\xBF \xDB caf\x82\nC:\\>vortane\n";

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string json_frames(const std::vector<picture::Frame>& frames) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < frames.size(); ++i) {
        const picture::Frame& f = frames[i];
        out << (i ? "," : "") << "{\"timeNs\":" << f.time_ns << ",\"rows\":" << f.rows << ",\"columns\":" << f.columns
            << ",\"cursorRow\":" << f.cursor_row << ",\"cursorColumn\":" << f.cursor_column
            << ",\"cursorVisible\":" << (f.cursor_visible ? "true" : "false") << ",\"cells\":[";
        for (size_t c = 0; c < f.cells.size(); ++c) out << (c ? "," : "") << f.cells[c];
        out << "]}";
    }
    return out.str() + "]";
}

class PageInChromium : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string cases = "[";
        for (const PageCase& c : page_cases) {
            natives.push_back(web_support::native_run(c.choice, scene_bytes));
            const model::ModeInfo* mode = model::find_mode(c.choice.model_adapter, c.choice.mode_number, c.choice.rows);
            cases += std::string(cases.size() > 1 ? "," : "") + "{\"name\":\"" + c.name + "\",\"adapter\":\"" +
                     c.choice.adapter + "\",\"mode\":\"" + c.choice.mode + "\",\"speed\":" + std::to_string(c.speed) +
                     ",\"charHeight\":" + std::to_string(mode->char_height) + ",\"scene\":" + json_string(scene_text) +
                     ",\"frames\":" + json_frames(natives.back().frames) + "}";
        }
        const auto file = web_support::write_temporary("vortane-web-cases-" + std::to_string(getpid()) + ".json",
                                                       cases + "]");
        report = shell_support::shell(web_support::node_command("web_browser_check.js") + " " +
                                      shell_support::quoted(web_support::page_dir) + " " + shell_support::quoted(file));
        std::filesystem::remove(file);
    }

    // The report's line for a case.
    static std::map<std::string, std::string> seen(const PageCase& c) {
        std::istringstream lines(report.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(std::string("case ") + c.name + " ", 0) == 0) return web_support::fields_of(line);
        }
        return {};
    }

    static std::vector<int> shown_frames(const std::map<std::string, std::string>& fields) {
        std::vector<int> shown;
        std::istringstream list(fields.at("shown"));
        for (std::string index; std::getline(list, index, ',');) shown.push_back(std::stoi(index));
        return shown;
    }

    void SetUp() override { ASSERT_EQ(report.status, 0) << report.output; }

    static inline std::vector<web::RunRecord> natives;
    static inline shell_support::Result report;
};

TEST_F(PageInChromium, RunsTheModuleToTheNativeRecordersFrames) {
    for (size_t i = 0; i < std::size(page_cases); ++i) {
        SCOPED_TRACE(page_cases[i].name);
        auto fields = seen(page_cases[i]);
        ASSERT_FALSE(fields.empty()) << report.output;
        EXPECT_EQ(fields["hash"], web_support::hex(web::frames_hash(natives[i].frames)));
        EXPECT_EQ(fields["frames"], std::to_string(natives[i].frames.size()));
        RecordProperty(std::string(page_cases[i].name) + "_first_frame_ms", fields["first_frame_ms"]);
    }
}

// Each browser frame shows the latest model frame, so frames come in order, none twice, from the
// user's lines through the panel to the last; faster than the browser's frames, some are passed over.
TEST_F(PageInChromium, ShowsTheModelsFramesInOrderFromTheUsersLinesToTheEnd) {
    for (size_t i = 0; i < std::size(page_cases); ++i) {
        SCOPED_TRACE(page_cases[i].name);
        auto fields = seen(page_cases[i]);
        ASSERT_FALSE(fields.empty()) << report.output;
        const std::vector<int> shown = shown_frames(fields);
        const int last = static_cast<int>(natives[i].frames.size()) - 1;
        ASSERT_GE(shown.size(), 3U);
        EXPECT_EQ(shown.front(), 0);
        EXPECT_EQ(shown[1], static_cast<int>(panel_frame));
        EXPECT_EQ(shown.back(), last);
        for (size_t k = 1; k < shown.size(); ++k) EXPECT_LT(shown[k - 1], shown[k]);
    }
}

// Measured on the page's own clock: the times of the browser frames that first showed the panel, the
// first wiped frame and the end. A change can only appear at a browser frame, so each end of a
// span may be late by one of them.
TEST_F(PageInChromium, HoldsThePauseAndTheWipeForTheirModelledLengths) {
    for (size_t i = 0; i < std::size(page_cases); ++i) {
        SCOPED_TRACE(page_cases[i].name);
        auto fields = seen(page_cases[i]);
        ASSERT_FALSE(fields.empty()) << report.output;
        const auto& frames = natives[i].frames;
        const double speed = page_cases[i].speed;
        const double pause_ms = static_cast<double>(frames[wipe_frame].time_ns - frames[panel_frame].time_ns) / ns_per_ms;
        const double wipe_ms = static_cast<double>(frames.back().time_ns - frames[wipe_frame].time_ns) / ns_per_ms;
        const double tolerance_ms = 2 * std::stod(fields["tick_ms"]);
        EXPECT_NEAR(std::stod(fields["pause_ms"]), pause_ms / speed, tolerance_ms);
        EXPECT_NEAR(std::stod(fields["wipe_ms"]), wipe_ms / speed, tolerance_ms);
        if (speed == 1) {
            EXPECT_NEAR(pause_ms, 4937, 1);  // the figure the terminal and the picture show
        }
    }
}

// The canvas's own pixels, read as each frame was put up, against pictures drawn with the page's
// drawing code and glyphs from the native frames: the panel, mid-wipe, and the blank end.
TEST_F(PageInChromium, CanvasMatchesPicturesDrawnFromTheNativeFrames) {
    for (size_t i = 0; i < std::size(page_cases); ++i) {
        SCOPED_TRACE(page_cases[i].name);
        auto fields = seen(page_cases[i]);
        ASSERT_FALSE(fields.empty()) << report.output;
        const int mid = std::stoi(fields["mid_frame"]);
        EXPECT_GE(mid, static_cast<int>(wipe_frame));
        EXPECT_LT(mid, static_cast<int>(natives[i].frames.size()) - 1);
        EXPECT_EQ(fields["picture_pause"], "0");
        EXPECT_EQ(fields["picture_mid"], "0");
        EXPECT_EQ(fields["picture_end"], "0");
    }
}

TEST_F(PageInChromium, EndsOnABlankPageWithTheCursorHome) {
    for (size_t i = 0; i < std::size(page_cases); ++i) {
        SCOPED_TRACE(page_cases[i].name);
        const picture::Frame& end = natives[i].frames.back();
        for (uint16_t cell : end.cells) ASSERT_EQ(cell, blank_07);
        EXPECT_TRUE(end.cursor_visible);
        EXPECT_EQ(end.cursor_row, 0);
        EXPECT_EQ(end.cursor_column, 0);
        auto fields = seen(page_cases[i]);
        ASSERT_FALSE(fields.empty()) << report.output;
        EXPECT_EQ(fields["picture_end"], "0");
        EXPECT_GT(std::stoi(fields["end_lit"]), 0);  // the cursor, and nothing else (the picture above)
    }
}

// The adapter is chosen from the keyboard and runs at once with its own frame rate and modes; R runs
// again, also once the page has lost the network.
TEST_F(PageInChromium, ControlsWorkFromTheKeyboardAndOffline) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(report.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("controls ", 0) == 0) fields = web_support::fields_of(line);
    }
    ASSERT_FALSE(fields.empty()) << report.output;
    model::Machine mda({.adapter = Adapter::mda});
    EXPECT_EQ(fields["mda_modes"], "80x25");
    EXPECT_EQ(fields["mda_period_ns"], std::to_string(mda.frame_ns()));
    EXPECT_EQ(fields["reruns"], "2");
}

}  // namespace
