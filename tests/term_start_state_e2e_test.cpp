// build/vortane on a terminal left as the user had it: flow control on, origin mode, a scroll region, the
// line-drawing set, a paste before the answers. The run starts from a known state and ends as after clear.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "term_e2e_support.h"

namespace term_start_state_e2e_test {

using namespace e2e;
using pty_harness::type_at;

constexpr int rows = 25;
constexpr int columns = 80;

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Ctrl-S typed while the start-up query waits is a key like any other: it stops no output,
// and the shell gets it back with the key after it.
TEST(StartState, ACtrlSAtTheQueryIsAKeyAndComesBack) {
    Script script = script_with(rows, columns, user_lines(3));
    script.steps.insert(script.steps.begin(), type_at(Moment::query_sent, "\x13q"));
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_EQ(run.queued_bytes(2), "\x13q");
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

// Modes the user left on: the title is drawn where the cursor stood, in plain letters, the
// whole screen is wiped, and afterwards the screen is the shell's as after clear: rows
// counted from the top, every row scrolling, G0 shown as ASCII.
struct LeftOn {
    const char* name;
    std::string user_bytes;
};

class ModesLeftOn : public testing::TestWithParam<LeftOn> {};

TEST_P(ModesLeftOn, AreResetAndTheRunEndsAsAfterClear) {
    Script script = script_with(rows, columns, user_lines(3) + GetParam().user_bytes);
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const Picture& during = run.picture_during();
    ASSERT_TRUE(during.taken);
    bool title_seen = false;
    for (int row = 0; row < rows; ++row) {
        title_seen = title_seen || during.row_text(row).find("Vortane version 1.35") != std::string::npos;
    }
    EXPECT_TRUE(title_seen) << "the title in plain letters";
    expect_wiped(run.picture());
    // What the shell prints next: a line at the top, then enough lines to scroll the whole screen.
    std::string after = "\x1b[1;1Htop";
    for (int line = 0; line < rows; ++line) after += "\r\nline " + std::to_string(line);
    run.feed(after);
    const Picture shell = run.picture();
    EXPECT_EQ(shell.row_text(rows - 1).substr(0, 8), "line 24 ") << "the last row scrolled with the rest";
    EXPECT_EQ(shell.row_text(0).substr(0, 7), "line 0 ") << "the first row scrolled away the top line";
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    UserModes, ModesLeftOn,
    testing::Values(LeftOn{"OriginModeInARegion", "\x1b[5;20r\x1b[?6h\x1b[16;1H"},
                    LeftOn{"AScrollRegion", "\x1b[5;20r\x1b[20;1H"}, LeftOn{"LineDrawingSetAsG0", "\x1b(0"},
                    LeftOn{"LineDrawingSetShiftedOut", "\x1b)0\x0e"}, LeftOn{"AutowrapOff", "\x1b[?7l"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A paste of 64 KiB that comes before late answers: the run reads through it to the answers,
// and gives back what the kernel's input queue can hold, in order; the number of bytes it
// could not hold is said exactly.
TEST(StartState, APasteBeforeLateAnswersComesBackOrIsCountedExactly) {
    const std::string pasted = [] {
        std::string text;
        for (int i = 0; text.size() < 65536; ++i) text += static_cast<char>('a' + i % 26);
        return text;
    }();
    Script script = script_with(rows, columns, user_lines(3));
    script.reply_delay_ms = 50;
    script.stderr_path = testing::TempDir() + "vortane_paste" + std::to_string(getpid());
    script.steps.insert(script.steps.begin(), type_at(Moment::query_sent, pasted));
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const std::string queued = run.queued_bytes();
    const std::string report = text_of(script.stderr_path);
    std::remove(script.stderr_path.c_str());
    EXPECT_EQ(queued, pasted.substr(0, queued.size())) << "given back in order, with no answer among them";
    const size_t lost = pasted.size() - queued.size();
    const std::string told =
        lost == 0 ? "" : "vortane: " + std::to_string(lost) + " typed bytes could not be given back to the terminal\n";
    EXPECT_EQ(report, told);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

}  // namespace term_start_state_e2e_test
