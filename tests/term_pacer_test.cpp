// The pacer against a clock the test drives: virtual time waits for the real clock at frame boundaries
// only, and stands still while the process is stopped.
// And the awaited key on a pty: read raw and unechoed, after what was typed before is thrown away.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "model/machine.h"
#include "term/input/key_reader.h"
#include "term/input/terminal_input.h"
#include "term/pace/pacer.h"
#include "term/device/tty.h"

namespace term_pacer_test {

constexpr int event_bound_ms = 10'000;  // only reached when the awaited event never comes

constexpr int64_t stopped_ns = 3'000'000'000;  // how long a stopped run stays stopped

// Records every sleep and jumps straight to its end; one of the sleeps may be a stop
// (job control) that lasts stopped_ns longer.
class FakeClock : public term::Clock {
public:
    explicit FakeClock(int stopped_in_sleep) : stopped_in_sleep_(stopped_in_sleep) {}
    int64_t now_ns() override { return now_; }
    void sleep_until_ns(int64_t at_ns) override {
        now_ = std::max(now_, at_ns);
        if (static_cast<int>(sleeps.size()) == stopped_in_sleep_) {
            now_ += stopped_ns;
            resumed_ = true;
        }
        sleeps.push_back(at_ns);
    }
    bool take_resumed() override { return std::exchange(resumed_, false); }
    std::vector<int64_t> sleeps;

private:
    int stopped_in_sleep_;
    bool resumed_ = false;
    int64_t now_ = 5'000'000'017;
};

struct PacingCase {
    const char* name;
    std::vector<double> advances;      // virtual moments, in frames from the start
    std::vector<int> sleeps_to_frame;  // the frame boundaries slept to, the last by finish()
    int stopped_in_sleep = -1;         // the run is stopped during this sleep; later ones come that much later
};

class PacerFrames : public testing::TestWithParam<PacingCase> {};

TEST_P(PacerFrames, SleepsToTheFrameBoundariesTheVirtualClockCrossesAndNoOthers) {
    model::Machine machine;
    FakeClock clock(GetParam().stopped_in_sleep);
    term::KeyReader keys(nullptr, nullptr);
    term::Pacer pacer(machine, nullptr, keys, clock);
    machine.set_host(&pacer);
    const int64_t start_ns = machine.now_ns();
    const int64_t origin_ns = clock.now_ns() - start_ns;
    pacer.start();
    const double frame_ns = static_cast<double>(machine.frame_ns());
    for (const double frames : GetParam().advances) {
        machine.advance_to(start_ns + static_cast<int64_t>(frames * frame_ns));
    }
    pacer.finish();
    machine.set_host(nullptr);

    const auto boundary_ns = [&](int frame) {
        return origin_ns + machine.frame_start(start_ns + static_cast<int64_t>((frame + 0.5) * frame_ns));
    };
    ASSERT_EQ(clock.sleeps.size(), GetParam().sleeps_to_frame.size());
    for (size_t i = 0; i < clock.sleeps.size(); ++i) {
        const bool after_stop = GetParam().stopped_in_sleep >= 0 && static_cast<int>(i) > GetParam().stopped_in_sleep;
        const int64_t late_ns = after_stop ? stopped_ns : 0;
        EXPECT_EQ(clock.sleeps[i], boundary_ns(GetParam().sleeps_to_frame[i]) + late_ns) << "sleep " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacerFrames,
    testing::Values(PacingCase{"WithinTheFirstFrame", {0.5, 0.9}, {1}},
                    PacingCase{"AcrossOneBoundary", {1.2}, {1, 2}},
                    PacingCase{"FrameByFrame", {1.5, 2.5, 3.5}, {1, 2, 3, 4}},
                    PacingCase{"TenFramesAtOnceShowsTheFirstThenWaitsToTheTenth", {10.3}, {1, 10, 11}},
                    PacingCase{"ALongWaitThenSmallSteps", {5.5, 5.7, 6.1}, {1, 5, 6, 7}},
                    PacingCase{"AStopHoldsVirtualTimeWhereItWas", {1.5, 2.5, 3.5}, {1, 2, 3, 4}, 1},
                    PacingCase{"AStopDuringALongWaitHoldsItToo", {5.5, 6.1}, {1, 5, 6, 7}, 1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// At a speed, a span of virtual time takes the span divided by the speed; where the frames would
// come faster than 75 a second, only every so many is shown, the first of the run included.
struct SpeedCase {
    const char* name;
    double speed;
    std::vector<int> shown_frames;  // the frame boundaries slept to, the last by finish()
};

class PacerAtASpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(PacerAtASpeed, SleepsToTheFramesShownAtTheirScaledTimes) {
    model::Machine machine;
    FakeClock clock(-1);
    term::KeyReader keys(nullptr, nullptr);
    term::Pacer pacer(machine, nullptr, keys, clock, GetParam().speed);
    machine.set_host(&pacer);
    const int64_t start_ns = machine.now_ns();
    const int64_t origin_ns = clock.now_ns() - std::llround(static_cast<double>(start_ns) / GetParam().speed);
    pacer.start();
    const double frame_ns = static_cast<double>(machine.frame_ns());
    for (int frame = 0; frame < 12; ++frame) {
        machine.advance_to(start_ns + static_cast<int64_t>((frame + 0.5) * frame_ns));
    }
    pacer.finish();
    machine.set_host(nullptr);

    std::vector<int64_t> expected;
    for (const int frame : GetParam().shown_frames) {
        const int64_t boundary = machine.frame_start(start_ns + static_cast<int64_t>((frame + 0.5) * frame_ns));
        expected.push_back(origin_ns + std::llround(static_cast<double>(boundary) / GetParam().speed));
    }
    EXPECT_EQ(clock.sleeps, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PacerAtASpeed,
    testing::Values(SpeedCase{"OwnSpeedShowsEveryFrame", 1.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                    SpeedCase{"HalfSpeedShowsEveryFrameAtTwiceItsTime", 0.5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                    SpeedCase{"FourTimesShowsEveryFourthFrame", 4.0, {1, 5, 9, 13}},
                    SpeedCase{"TenTimesShowsEveryTenth", 10.0, {1, 11, 21}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct FramePaceCase {
    model::Adapter adapter;
    double speed;
    int modelled_frames;
};

void PrintTo(const FramePaceCase& c, std::ostream* os) {
    *os << "adapter " << static_cast<int>(c.adapter) << " at speed " << c.speed;
}

class TerminalFrames : public testing::TestWithParam<FramePaceCase> {};

TEST_P(TerminalFrames, NeverComeMoreThanSeventyFiveASecondAndFollowTheModelledFrames) {
    const model::Machine machine({.adapter = GetParam().adapter});
    const term::FramePace pace = term::frame_pace(machine.frame_ns(), GetParam().speed);
    EXPECT_EQ(pace.modelled_frames, GetParam().modelled_frames);
    const double real_frame_ns = static_cast<double>(machine.frame_ns()) / GetParam().speed;
    EXPECT_NEAR(static_cast<double>(pace.real_ns), pace.modelled_frames * real_frame_ns, 1.0);
    EXPECT_GE(pace.real_ns, 1'000'000'000 / 75);
    EXPECT_LT(static_cast<double>(pace.real_ns) - real_frame_ns, 1e9 / 75) << "no more frames merged than needed";
}

INSTANTIATE_TEST_SUITE_P(Paces, TerminalFrames,
                         testing::Values(FramePaceCase{model::Adapter::vga, 1.0, 1},
                                         FramePaceCase{model::Adapter::mda, 1.0, 1},
                                         FramePaceCase{model::Adapter::cga, 1.0, 1},
                                         FramePaceCase{model::Adapter::vga, 0.1, 1},
                                         FramePaceCase{model::Adapter::vga, 1.05, 1},
                                         FramePaceCase{model::Adapter::vga, 1.1, 2},
                                         FramePaceCase{model::Adapter::vga, 4.0, 4},
                                         FramePaceCase{model::Adapter::mda, 4.0, 3},
                                         FramePaceCase{model::Adapter::vga, 100.0, 94}));

class KeysOnAPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_TRUE(tty_.adopt(slave_));
        input_.attach(slave_, nullptr);
    }
    void TearDown() override { close(master_); }

    // Types keys while the terminal echoes, and waits for the echo: the line discipline then has them.
    void type_echoed(const char* keys) {
        ASSERT_EQ(write(master_, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
        std::string echoed;
        while (echoed.size() < strlen(keys)) {
            pollfd p{master_, POLLIN, 0};
            ASSERT_GT(poll(&p, 1, event_bound_ms), 0) << "no echo";
            char buffer[64];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            ASSERT_GT(got, 0);
            echoed.append(buffer, static_cast<size_t>(got));
        }
    }
    // Types keys while nothing echoes, and waits until the terminal has them to read.
    void type_unechoed(const char* keys) {
        ASSERT_EQ(write(master_, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
        pollfd p{slave_, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, event_bound_ms), 0) << "the key never arrived";
    }

    int master_ = -1;
    int slave_ = -1;
    term::Tty tty_;
    term::TerminalInput input_;
};

TEST_F(KeysOnAPty, AwaitsAKeyTypedAfterTheWaitBeganRawAndWithoutEcho) {
    term::KeyReader keys(&tty_, &input_);
    type_echoed("early");
    uint16_t key = 0;
    EXPECT_FALSE(keys.next(key)) << "keys typed before the wait are thrown away";

    termios now{};
    tcgetattr(slave_, &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);

    type_unechoed("k");
    ASSERT_TRUE(keys.next(key));
    EXPECT_EQ(key & 0xFF, 'k');

    tty_.restore();
    tcgetattr(slave_, &now);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
}

TEST(KeysWithoutATerminal, PressEnterAtOnce) {
    term::KeyReader keys(nullptr, nullptr);
    uint16_t key = 0;
    ASSERT_TRUE(keys.next(key));
    EXPECT_EQ(key, 0x1C0D);
}

}  // namespace term_pacer_test
