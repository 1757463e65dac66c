// build/vortane at the far end of a slow link, and on a terminal that answers no status requests, seen through libvterm.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "term_pty_harness.h"

namespace term_link_e2e_test {

using pty_harness::Picture;
using pty_harness::Script;
using pty_harness::Session;

const std::string begin_frame = "\033[?2026h";
const std::string end_frame = "\033[?2026l";
const std::string status_request = "\033[5n";
constexpr size_t display_frames_of_the_wipe = 21;  // 20 frames of the VGA, from boundary to boundary
constexpr size_t fast_wipe_bytes = 9000;            // a wipe sent frame by frame, about 4.6 bytes a cell
constexpr double display_frame_s = 0.01427;
// A frame's own bytes besides its cells: synchronized update around it, the status request,
// and the cell that may pass the budget's end.
constexpr size_t frame_overhead_bytes = 64;

Script run_with_three_user_lines() {
    Script script;
    script.user_lines = "user line 1\r\nuser line 2\r\nuser line 3\r\n";
    script.reports_sync = true;  // so that frames can be told apart
    return script;
}

// The frames after the one that shows the title: the wipe's, and the last.
std::vector<std::string> wipe_frames(const std::string& output) {
    std::vector<std::string> frames;
    bool title_seen = false;
    for (size_t begin = output.find(begin_frame); begin != std::string::npos;
         begin = output.find(begin_frame, begin + 1)) {
        const size_t end = output.find(end_frame, begin);
        const std::string frame = output.substr(begin, end - begin + end_frame.size());
        if (title_seen) {
            frames.push_back(frame);
        }
        title_seen = title_seen || frame.find("Vortane") != std::string::npos;
    }
    return frames;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

size_t total_size(const std::vector<std::string>& frames) {
    size_t bytes = 0;
    for (const std::string& frame : frames) bytes += frame.size();
    return bytes;
}

// Every cell blank in the plain rendition, the cursor home and visible, the terminal as it was,
// and nothing of the program's left in the input the shell reads next.
void expect_exact_end(Session& run, int status) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const Picture end = run.picture();
    for (size_t row = 0; row < end.cells.size(); ++row) {
        for (const pty_harness::Cell& cell : end.cells[row]) {
            ASSERT_EQ(cell.text, " ") << "row " << row;
            ASSERT_TRUE(cell.default_background && cell.default_foreground && !cell.reverse) << "row " << row;
        }
    }
    EXPECT_EQ(end.cursor_row, 0);
    EXPECT_EQ(end.cursor_column, 0);
    EXPECT_TRUE(end.cursor_visible);
    EXPECT_TRUE(run.pen_is_plain());
    EXPECT_EQ(run.scrollback_lines(), 0);
    EXPECT_EQ(run.settings_after().c_lflag, run.settings_before().c_lflag);
    EXPECT_EQ(run.settings_after().c_cc[VMIN], run.settings_before().c_cc[VMIN]);
    EXPECT_EQ(run.queued_input(), "") << "an answer reached the shell";
}

struct Link {
    const char* name;
    int64_t bytes_per_s;
};

class SlowLink : public testing::TestWithParam<Link> {};

// A frame waits for the terminal to take the one before: the wipe's changes merge into
// fewer frames, nothing piles up in the link, and the last frame clears what is left.
TEST_P(SlowLink, MergesWhatTheLinkCannotCarryYetAndEndsExact) {
    Script script = run_with_three_user_lines();
    script.link_bytes_per_s = GetParam().bytes_per_s;
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    expect_exact_end(run, status);

    const std::vector<std::string> frames = wipe_frames(run.output());
    ASSERT_GE(frames.size(), 4u) << "at least three steps of the wipe, and the last frame";
    EXPECT_LT(frames.size(), display_frames_of_the_wipe) << "frames the link could not carry merged";
    EXPECT_LT(total_size(frames), fast_wipe_bytes / 4) << "what the link could not carry was never sent";
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NE(frames[i].find(status_request), std::string::npos) << "frame " << i << " asks to be answered";
    }
    // The budget is what the link takes in about a frame; six frames' worth is a bound that
    // the wipe's first frame, some 250 bytes when sent whole, would break at these rates.
    const size_t most_bytes =
        static_cast<size_t>(6 * display_frame_s * static_cast<double>(script.link_bytes_per_s)) + frame_overhead_bytes;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_LE(frames[i].size(), most_bytes) << "frame " << i;
    }
    EXPECT_NE(frames.back().find("\033[J"), std::string::npos) << "the rest of the blank page is one clear";
    EXPECT_LT(frames.back().size(), 64u);
    // When the emulator answered a frame, only the frame's own end and, at the end, the
    // last frame (under 64 bytes) were waiting behind it in the pty.
    ASSERT_FALSE(run.queued_at_status_answers().empty());
    const size_t most_behind = end_frame.size() + 64;
    for (const int queued : run.queued_at_status_answers()) {
        EXPECT_LE(static_cast<size_t>(queued), most_behind);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SlowLink,
                         testing::Values(Link{"NineteenThousandTwoHundredBaud", 1920},
                                         Link{"NineThousandSixHundredBaud", 960}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// At 1,200 baud the start-up request alone takes half a second, and a terminal that reads
// it whole answers it whole: all its answers come after the start-up wait. It answers status
// requests all the same, and the wipe is paced at the rate those answers showed, instead of
// queueing seconds of bytes.
TEST(LineSlowerThanTheStartUpWait, IsPacedAtTheRateItsLateAnswersShowed) {
    Script script = run_with_three_user_lines();
    script.link_bytes_per_s = 120;
    script.link_read_bytes = 64;  // the whole start-up request in one read
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.queued_input(), "") << "an answer reached the shell";
    const Picture end = run.picture();
    for (size_t row = 0; row < end.cells.size(); ++row) {
        for (const pty_harness::Cell& cell : end.cells[row]) {
            ASSERT_EQ(cell.text, " ") << "row " << row;
        }
    }
    // The answers came too late to place the start or to tell synchronized update, so the
    // frames are told by nothing but their bytes: after the title, the wipe's go out at the
    // line's rate, asked for, not some 9,000 bytes that would take 75 s.
    const std::string& output = run.output();
    const size_t title = output.find("Vortane");
    ASSERT_NE(title, std::string::npos);
    const std::string wipe = output.substr(title);
    EXPECT_LE(wipe.size(), static_cast<size_t>(3 * script.link_bytes_per_s)) << "no more than three seconds of the line";
    EXPECT_NE(wipe.find(status_request), std::string::npos) << "the terminal is asked after all";
}

struct FarLink {
    const char* name;
    int64_t reply_delay_ms;
};

class FarLinkRun : public testing::TestWithParam<FarLink> {};

// A link with room to spare, far away or drawn by a slow terminal: its answers come late,
// but the bytes in flight stay well under its rate times the round trip, so the wipe still
// reaches the terminal in about as many steps as the display makes.
TEST_P(FarLinkRun, GetsTheWipeInTheDisplaysSteps) {
    Script script = run_with_three_user_lines();
    script.reply_delay_ms = GetParam().reply_delay_ms;
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    expect_exact_end(run, status);

    const std::vector<std::string> frames = wipe_frames(run.output());
    EXPECT_GE(frames.size(), 15u) << "the bands run down the screen in steps";
    EXPECT_LT(count_of(run.output(), status_request), frames.size()) << "a few requests a round trip, not one a frame";
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, FarLinkRun,
                         testing::Values(FarLink{"AnswersFiftyMillisecondsLate", 50},
                                         FarLink{"AnswersAHundredAndFiftyMillisecondsLate", 150}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A terminal that answers the cursor position but never a status request is known for
// one at start-up: it is never waited for, and the wipe goes out frame by frame as the
// display makes it, as on any fast terminal.
TEST(TerminalWithoutStatusAnswers, GetsEveryFrameAtTheDisplaysPaceAndNoRequests) {
    Script script = run_with_three_user_lines();
    script.answers_status = false;
    Session run(script);
    const int status = run.execute(VORTANE_BINARY);
    expect_exact_end(run, status);

    const std::vector<std::string> frames = wipe_frames(run.output());
    EXPECT_GE(frames.size(), display_frames_of_the_wipe);
    EXPECT_GT(total_size(frames), fast_wipe_bytes / 2) << "nothing merged";
    const std::string& output = run.output();
    const size_t first_frame = output.find(begin_frame);
    ASSERT_NE(first_frame, std::string::npos);
    EXPECT_EQ(output.find(status_request, first_frame), std::string::npos) << "no frame asks to be answered";
}

}  // namespace term_link_e2e_test
