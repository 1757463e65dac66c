// The CRT status register follows each adapter's raster: line and frame rates, retrace rises and the wipe's pace.
#include <gtest/gtest.h>

#include "model/adapters.h"
#include "model/machine.h"
#include "platform/platform.h"

namespace model_crt_timing_test {

using model::Adapter;

// Tests the simulated display timing both by arithmetic and through the port. Raster compares each
// adapter's rates with a table row, then walks the rises of bit 0 with next_retrace_rise,
// retrace_rises and retrace_at, which have to agree with one another. Other tests move the
// machine's clock with advance_to and read the status with platform::port_in, so they also cover
// which port answers and what a stuck one returns.
constexpr uint16_t colour_status_port = 0x3DA;
constexpr uint16_t mono_status_port = 0x3BA;
constexpr uint8_t not_displaying = 0x01;
constexpr uint8_t vertical_retrace = 0x08;
constexpr int rises_per_cell = 4;
constexpr int wipe_cells = 2000;  // an 80x25 page

struct RasterCase {
    Adapter adapter;
    double line_khz;
    double frame_hz;
    int lines;
    int displayed;
    // Equals displayed on the colour adapters, where the bit stays up through the vertical
    // interval, and lines on the monochrome ones, where it pulses on undisplayed lines too.
    uint64_t rises_per_frame;
    double wipe_s;  // time for the rises of a whole 80x25 wipe
};

void PrintTo(const RasterCase& c, std::ostream* os) { *os << "adapter " << static_cast<int>(c.adapter); }

class Raster : public testing::TestWithParam<RasterCase> {};

TEST_P(Raster, HasTheAdaptersLineAndFrameRates) {
    const model::Machine machine({.adapter = GetParam().adapter});
    EXPECT_NEAR(1e6 / static_cast<double>(machine.line_ns()), GetParam().line_khz, 0.01);
    EXPECT_NEAR(1e9 / static_cast<double>(machine.frame_ns()), GetParam().frame_hz, 0.05);
    EXPECT_EQ(machine.lines_per_frame(), GetParam().lines);
    EXPECT_EQ(machine.displayed_lines(), GetParam().displayed);
}

TEST_P(Raster, RisesOncePerDisplayedLineOnColourAndOncePerLineOnMonochrome) {
    const model::Machine machine({.adapter = GetParam().adapter});
    // The 5 ns of slack asks for a moment just inside a frame, so the interval below runs from one
    // frame start to the next and holds exactly one frame's rises.
    const int64_t frame = machine.frame_start(10 * machine.frame_ns() + 5);
    EXPECT_EQ(machine.retrace_rises(frame, machine.frame_start(frame + machine.frame_ns() + 5)),
              GetParam().rises_per_frame);
    EXPECT_EQ(machine.retrace_rises(0, 3 * machine.frame_ns() + 10), 3 * GetParam().rises_per_frame);
}

TEST_P(Raster, TheRisesOfAWholeWipeTakeTheDisplaysOwnTime) {
    const model::Machine machine({.adapter = GetParam().adapter});
    int64_t t = 0;
    // The loop takes 4 x 2000 = 8000 rises. On a CGA that is 40 frames of 200 rises, and 40 /
    // 59.92 Hz gives the 0.67 s of its row; on an MDA 8000 / 370 is about 21.6 frames, or 0.43 s.
    for (int i = 0; i < rises_per_cell * wipe_cells; ++i) t = machine.next_retrace_rise(t);
    EXPECT_NEAR(static_cast<double>(t) / 1e9, GetParam().wipe_s, 0.01);
}

// The rise functions, the bit and the port must agree at every moment, rise edges included.
TEST_P(Raster, RisesBitAndPortAgreeAroundEveryEdge) {
    model::Machine machine({.adapter = GetParam().adapter});
    const uint16_t port = model::is_monochrome(GetParam().adapter) ? mono_status_port : colour_status_port;
    int64_t rise = machine.next_retrace_rise(0);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(machine.retrace_at(rise));
        ASSERT_FALSE(machine.retrace_at(rise - 1)) << "rise " << i;
        // The counted interval is open at its start and closed at its end: a rise at the last
        // instant counts, one at the first does not. Adjacent intervals therefore add up without
        // counting a rise twice.
        ASSERT_EQ(machine.retrace_rises(rise - 1, rise), 1u);
        ASSERT_EQ(machine.retrace_rises(rise, rise + 1), 0u);
        const int64_t next = machine.next_retrace_rise(rise);
        ASSERT_GT(next, rise);
        ASSERT_EQ(machine.retrace_rises(rise, next), 1u);
        // The search is strictly later than its argument, so 1 ns before a rise it returns that
        // rise, and on the rise itself the following one.
        ASSERT_EQ(machine.next_retrace_rise(rise - 1), rise);
        rise = next;
    }
    machine.advance_to(rise);
    EXPECT_TRUE(platform::port_in(port) & not_displaying);
}

INSTANTIATE_TEST_SUITE_P(Adapters, Raster,
                         testing::Values(RasterCase{Adapter::cga, 15.70, 59.92, 262, 200, 200, 0.67},
                                         RasterCase{Adapter::ega, 21.85, 60.03, 364, 350, 350, 0.38},
                                         RasterCase{Adapter::vga, 31.47, 70.08, 449, 400, 400, 0.29},
                                         RasterCase{Adapter::mda, 18.43, 49.82, 370, 350, 370, 0.43},
                                         RasterCase{Adapter::hercules, 18.14, 49.03, 370, 350, 370, 0.44}));

// Samples bit 0 over the first scan lines of the vertical interval.
int rises_in_vertical_interval(const model::Machine& machine) {
    const int64_t frame = machine.frame_start(5 * machine.frame_ns() + 5);
    // Starts half a line into the first undisplayed line. On a VGA the bit is already up there and
    // stays up, so the next ten lines hold no rise; on monochrome each of them adds one.
    const int64_t interval = frame + machine.displayed_lines() * machine.line_ns() + machine.line_ns() / 2;
    return static_cast<int>(machine.retrace_rises(interval, interval + 10 * machine.line_ns()));
}

TEST(CrtStatus, StaysUpThroughTheVerticalIntervalOnColourButPulsesOnMonochrome) {
    const model::Machine vga({.adapter = Adapter::vga});
    EXPECT_EQ(rises_in_vertical_interval(vga), 0);
    const model::Machine mda({.adapter = Adapter::mda});
    EXPECT_EQ(rises_in_vertical_interval(mda), 10);
    const model::Machine hercules({.adapter = Adapter::hercules});
    EXPECT_EQ(rises_in_vertical_interval(hercules), 10);
}

TEST(CrtStatus, ShowsVerticalRetraceInBitThreeOnColourAdapters) {
    model::Machine machine({.adapter = Adapter::cga});
    const int64_t frame = machine.frame_start(3 * machine.frame_ns() + 5);
    machine.advance_to(frame + 210 * machine.line_ns());
    EXPECT_EQ(platform::port_in(colour_status_port), not_displaying | vertical_retrace);
    machine.advance_to(frame + machine.frame_ns() + machine.line_ns() / 4);
    EXPECT_EQ(platform::port_in(colour_status_port), 0) << "early in a displayed line";
}

struct PortCase {
    Adapter adapter;
    uint8_t mode;
    uint16_t status_port;
    uint16_t silent_port;
};

class StatusPort : public testing::TestWithParam<PortCase> {};

TEST_P(StatusPort, AnswersOnlyAtTheModesControllerPortPlusSix) {
    model::Machine machine({.adapter = GetParam().adapter});
    machine.set_mode(GetParam().mode);
    bool saw_zero = false;
    bool saw_one = false;
    for (int i = 0; i < 200; ++i) {
        const uint8_t status = platform::port_in(GetParam().status_port);
        (status & not_displaying ? saw_one : saw_zero) = true;
        ASSERT_EQ(platform::port_in(GetParam().silent_port), 0xFF);
        // Steps of about 8 us against lines of roughly 32 us (VGA) to 64 us (CGA) make the 200
        // polls land on different parts of many lines, so both values of bit 0 turn up.
        machine.advance_to(machine.now_ns() + 7'919);
    }
    EXPECT_TRUE(saw_zero && saw_one);
}

INSTANTIATE_TEST_SUITE_P(Modes, StatusPort,
                         testing::Values(PortCase{Adapter::vga, 3, colour_status_port, mono_status_port},
                                         PortCase{Adapter::vga, 7, mono_status_port, colour_status_port},
                                         PortCase{Adapter::mda, 7, mono_status_port, colour_status_port},
                                         PortCase{Adapter::hercules, 7, mono_status_port, colour_status_port},
                                         PortCase{Adapter::cga, 3, colour_status_port, 0x3DB}));

TEST(CrtStatus, AStuckPortReadsFFhAndNeverRises) {
    model::Machine machine({.retrace_stuck = true});
    for (int i = 0; i < 1000; ++i) {
        const int64_t before_ns = machine.now_ns();
        ASSERT_EQ(platform::port_in(colour_status_port), 0xFF);
        ASSERT_LT(machine.now_ns() - before_ns, 10'000) << "a poll of a port that never changes only costs the read";
    }
    // FFh has bit 0 set, so retrace_at is true, yet without a change from 0 to 1 there is no rise
    // to count.
    EXPECT_EQ(machine.retrace_rises(0, machine.now_ns()), 0u);
    EXPECT_TRUE(machine.retrace_at(machine.now_ns()));
}

}  // namespace model_crt_timing_test
