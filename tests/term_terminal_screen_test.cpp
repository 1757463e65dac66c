// The screen's pace on a pty whose far end the test plays: no frame while one is unanswered, the changes made
// meanwhile merged into the next within the budget the answers showed, keys typed among the answers kept for
// the shell or the awaited key, and the pacer looking at every frame boundary while an answer is due.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "model/machine.h"
#include "term/device/clock.h"
#include "term/input/key_reader.h"
#include "term/pace/pacer.h"
#include "term/draw/page_view.h"
#include "term/pace/terminal_screen.h"
#include "term/device/tty.h"
#include "term_test_caps.h"

namespace term_terminal_screen_test {

using term::PageView;

const std::string status_request = "\033[5n";
const std::string status_answer = "\033[0n";
constexpr int event_bound_ms = 10'000;  // only reached when the awaited bytes never come

class ScreenOnAPty : public testing::Test {
protected:
    void SetUp() override {
        winsize size{25, 80, 0, 0};
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ASSERT_TRUE(tty_.adopt(slave_));
        input_.attach(slave_, nullptr);
        tty_.enter_run_mode();
        page_.rows = 25;
        page_.columns = 80;
        page_.cells.assign(25 * 80, term::blank_cell);
        page_.cursor_visible = false;
    }
    void TearDown() override { close(master_); }

    term::TerminalScreen screen(const term::Caps& caps) {
        const term::ScreenSetup setup{term::Display::colour, {&caps, true, 8}, {25, 80}, {0, 0}, false, true,
                                      frame_ns};
        PageView start = page_;
        start.cursor_visible = true;
        return term::TerminalScreen(tty_, input_, signals_, caps, setup, start);
    }
    void put(int row, const std::string& text) {
        std::transform(text.begin(), text.end(), page_.cells.begin() + row * 80,
                       [](char c) { return static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(c)); });
    }
    static int64_t at_frame(int frame) { return frame * frame_ns; }

    // What the screen wrote since the last call (the slave is non-blocking, as the Tty makes it).
    std::string sent() {
        std::string bytes;
        char buffer[4096];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return bytes;
    }
    // The terminal's side: an answer (and what the user types), there for the screen's next look.
    void answer(const std::string& typed = "") { send_from_terminal(status_answer + typed); }
    // Bytes from the terminal, waited for until they are all in the program's input queue.
    void send_from_terminal(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        int waiting = 0;
        for (int ms = 0; ms < event_bound_ms && waiting < static_cast<int>(bytes.size()); ++ms) {
            ioctl(slave_, FIONREAD, &waiting);
            if (waiting < static_cast<int>(bytes.size())) usleep(1000);
        }
    }

    static constexpr int64_t frame_ns = 14'268'000;
    int master_ = -1;
    int slave_ = -1;
    term::Tty tty_;
    term::TerminalInput input_;
    term::TerminalSignals signals_;
    term::Caps caps_ = xterm_like_caps();
    PageView page_;
};

TEST_F(ScreenOnAPty, AFrameWaitsForTheAnswerAndTheChangesMeanwhileMergeIntoTheNext) {
    term::TerminalScreen screen = this->screen(caps_);
    put(3, "Title");
    screen.frame(page_, at_frame(1));
    const std::string first = sent();
    EXPECT_NE(first.find("Title"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - status_request.size()), status_request);

    put(10, "Apple");
    screen.frame(page_, at_frame(2));
    EXPECT_EQ(sent(), "") << "the terminal has not taken the first frame yet";

    send_from_terminal("ls\r" + status_answer);  // typed while the frame was on its way: ahead of its answer
    put(11, "Berry");
    screen.frame(page_, at_frame(3));
    const std::string merged = sent();
    EXPECT_NE(merged.find("Apple"), std::string::npos);
    EXPECT_NE(merged.find("Berry"), std::string::npos);
    EXPECT_EQ(merged.find(status_request), merged.size() - status_request.size()) << "one request, at the end";

    input_.give_back();  // the keys read on the way to the answer go back to the input queue
    tty_.restore();
    char buffer[16] = {};
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(read(slave_, buffer, sizeof buffer), 0))),
              "ls\n");
}

// Keys typed once the last answer has come would have to be read to reach the next one: while
// they wait in the queue the frames ask nothing, go out without waiting, and leave the keys there.
TEST_F(ScreenOnAPty, FramesAskNothingWhileKeysWaitInTheQueue) {
    term::TerminalScreen screen = this->screen(caps_);
    put(3, "Title");
    screen.frame(page_, at_frame(1));
    sent();
    const std::string pasted(3000, 'p');
    answer(pasted);
    for (const auto& [frame, text] : {std::pair{2, "Apple"}, std::pair{3, "Berry"}}) {
        put(10 + frame, text);
        screen.frame(page_, at_frame(frame));
        const std::string bytes = sent();
        EXPECT_NE(bytes.find(text), std::string::npos) << "frame " << frame << " went out";
        EXPECT_EQ(bytes.find(status_request), std::string::npos) << "frame " << frame << " asked";
    }
    int waiting = 0;
    ioctl(slave_, FIONREAD, &waiting);
    EXPECT_EQ(waiting, static_cast<int>(pasted.size())) << "the keys are still the shell's, unread";
}

// A screenful answered 12 frames late shows a link that carries a twelfth of it a frame: each frame
// that follows carries that much, the changes oldest first, while the bytes in flight stay under
// twice the screenful; the last frame carries the rest.
TEST_F(ScreenOnAPty, AFrameAnsweredLateLimitsWhatFollowsAndTheLastCarriesTheRest) {
    term::TerminalScreen screen = this->screen(caps_);
    for (int r = 0; r < 25; ++r) put(r, std::string(80, 'X'));
    screen.frame(page_, at_frame(1));
    const size_t screenful = sent().size();
    for (int frame = 2; frame <= 12; ++frame) {
        screen.frame(page_, at_frame(frame));  // looks that find no answer
        EXPECT_EQ(sent(), "") << "nothing more before the first answer, frame " << frame;
    }
    answer();
    constexpr size_t one_cell_at_most = 40;  // a move, a pen change and the cell, past the budget's end
    std::string all;
    const char letters[] = "YZWV";
    const size_t a_frame = screenful / 12;
    for (int frame = 13; frame <= 16; ++frame) {
        for (int r = 0; r < 25; ++r) put(r, std::string(80, letters[frame - 13]));
        screen.frame(page_, at_frame(frame));
        const std::string next = sent();
        EXPECT_GE(next.size(), a_frame) << "frame " << frame;
        EXPECT_LE(next.size(), a_frame + one_cell_at_most + status_request.size()) << "frame " << frame;
        all += next;
    }
    EXPECT_LE(all.size(), 2 * screenful) << "no answer came meanwhile";
    const auto requests = [](const std::string& bytes) {
        size_t count = 0;
        for (size_t at = bytes.find(status_request); at != std::string::npos; at = bytes.find(status_request, at + 1)) ++count;
        return count;
    };
    const size_t asked = requests(all);
    ASSERT_GE(asked, 1u);
    for (size_t i = 0; i < asked; ++i) answer();
    screen.frame(page_, at_frame(17));
    std::string rest = sent();
    std::thread far_end([&] {
        std::string last;
        for (int ms = 0; ms < event_bound_ms && last.empty(); ++ms) {  // the last frame, in one write
            usleep(1000);
            last += sent();
        }
        rest += last;
        std::string answers;  // the frame before's, and the last's where it asks
        for (size_t i = 0; i < requests(rest); ++i) answers += status_answer;
        EXPECT_EQ(write(master_, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    });
    screen.finish(page_, at_frame(18));
    far_end.join();
    all += rest;
    EXPECT_GE(std::count(all.begin(), all.end(), 'V'), 25 * 80) << "every cell drawn in the end";
    int unread = -1;
    ioctl(slave_, FIONREAD, &unread);
    EXPECT_EQ(unread, 0) << "every answer read before the terminal is given back";
}

// The last frame moves the cursor home; a stop in the end's wait for answers must put it
// back there, not on the row where the last frame before it left the cursor.
TEST_F(ScreenOnAPty, TheEndsFrameMakesTheRestoreBytesCurrent) {
    ASSERT_TRUE(signals_.reserve(slave_));
    term::TerminalScreen screen = this->screen(caps_);
    put(3, "Title");
    page_.cursor_row = 4;
    screen.frame(page_, at_frame(1));
    answer();
    page_.cells.assign(25 * 80, term::blank_cell);
    page_.cursor_row = 0;
    page_.cursor_column = 0;
    page_.cursor_visible = true;
    screen.finish(page_, at_frame(2));
    sent();
    signals_.write_restore_bytes();
    const std::string restore = sent();
    EXPECT_NE(restore.find("\x1b[1;1H"), std::string::npos) << "the cursor home";
    EXPECT_EQ(restore.find("\x1b[5;1H"), std::string::npos) << "not the title's row";
}

// Frames the pacer does not show (at a high speed) merge into the next one shown, which draws
// their changes in the order they were made; changes of a single frame go row by row.
TEST_F(ScreenOnAPty, ChangesOfFramesNotShownGoOutOldestFirstInTheNextFrame) {
    term::TerminalScreen screen = this->screen(caps_);
    put(20, "Older");
    screen.note(page_);
    EXPECT_EQ(sent(), "") << "a noted frame sends nothing";
    put(2, "Newer");
    screen.frame(page_, at_frame(1));
    const std::string merged = sent();
    ASSERT_NE(merged.find("Newer"), std::string::npos);
    EXPECT_LT(merged.find("Older"), merged.find("Newer"));
    answer();

    put(22, "Lower");
    put(4, "Upper");
    screen.frame(page_, at_frame(2));
    const std::string single = sent();
    ASSERT_NE(single.find("Lower"), std::string::npos);
    EXPECT_LT(single.find("Upper"), single.find("Lower"));
}

// Records every sleep and jumps straight to its end.
class FakeClock : public term::Clock {
public:
    int64_t now_ns() override { return now_; }
    void sleep_until_ns(int64_t at_ns) override {
        sleeps.push_back(at_ns);
        now_ = std::max(now_, at_ns);
    }
    bool take_resumed() override { return false; }  // never stopped
    std::vector<int64_t> sleeps;

private:
    int64_t now_ = 0;
};

// A long wait (the pause) is slept through at once, except while a frame awaits its
// answer: then each boundary is a look, so that the answer's time is known to a frame.
TEST_F(ScreenOnAPty, ThePacerLooksAtEachBoundaryOfALongWaitOnlyWhileAnAnswerIsDue) {
    model::Machine machine;
    FakeClock clock;
    term::KeyReader keys(nullptr, nullptr);
    term::TerminalScreen screen = this->screen(caps_);
    term::Pacer pacer(machine, &screen, keys, clock);
    machine.set_host(&pacer);
    pacer.start();
    const int64_t origin_ns = -machine.now_ns();
    const int64_t first_frame_ns = machine.frame_start(machine.now_ns());
    const int64_t frame = machine.frame_ns();
    const auto boundaries_slept = [&] {
        std::vector<int64_t> frames;
        for (const int64_t at : clock.sleeps) frames.push_back((at - origin_ns - first_frame_ns + frame / 2) / frame);
        clock.sleeps.clear();
        return frames;
    };
    machine.put_text(3, 0, "Title");
    machine.advance_to(machine.frame_start(machine.now_ns()) + 6 * frame + frame / 2);
    EXPECT_EQ(boundaries_slept(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6})) << "the title's frame awaits its answer";
    answer();
    machine.advance_to(machine.frame_start(machine.now_ns()) + 6 * frame + frame / 2);
    EXPECT_EQ(boundaries_slept(), (std::vector<int64_t>{7, 12})) << "answered at 7: nothing to look for after it";
    machine.set_host(nullptr);
}

// The awaited key is read among the answers: an answer is never a key, even split after its
// escape, and an escape still alone at the next look is the Escape key.
struct KeyLooks {
    const char* name;
    std::vector<std::string> typed;  // before each look, by the terminal or the user
    std::string keys;                // what the looks found, one key or none each ('-')
};

class KeysAmongAnswers : public ScreenOnAPty, public testing::WithParamInterface<KeyLooks> {};

TEST_P(KeysAmongAnswers, AreReadOneAtATimeAndTheAnswersAreNot) {
    tty_.enter_key_mode();
    std::string found;
    for (const std::string& typed : GetParam().typed) {
        send_from_terminal(typed);
        unsigned char key = 0;
        found += input_.read_key(key) ? static_cast<char>(key) : '-';
    }
    EXPECT_EQ(found, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, KeysAmongAnswers,
    testing::Values(KeyLooks{"AroundAnAnswer", {"a\033[0nb", ""}, "ab"},
                    KeyLooks{"AnAnswerSplitAfterItsEscapeIsNoKey", {"\033", "[0n", ""}, "---"},
                    KeyLooks{"ALoneEscapeIsTheEscapeKeyAtTheNextLook", {"\033", "", ""}, "-\033-"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_terminal_screen_test
