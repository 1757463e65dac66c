// Scan timing of the five adapters: status bit 0, its rises and the frame boundaries.
#include "model/crt_timing.h"

#include "model/machine.h"
#include "model/wide_int.h"

namespace model {

namespace {

constexpr int64_t ns_per_second = 1'000'000'000;

// Dot clocks, line lengths and frame heights of the usual text-mode rasters.
constexpr CrtTiming cga_timing{14'318'180, 912, 262, 200, 640, false};
constexpr CrtTiming ega_timing{16'257'000, 744, 364, 350, 640, false};
constexpr CrtTiming vga_timing{28'322'000, 900, 449, 400, 720, false};
constexpr CrtTiming mda_timing{16'257'000, 882, 370, 350, 720, true};
// The Hercules card programs its controller as the MDA does for text, from a 16 MHz crystal.
constexpr CrtTiming hercules_timing{16'000'000, 882, 370, 350, 720, true};

int64_t divide_rounded(wide numerator, wide denominator) {
    return static_cast<int64_t>((numerator + denominator / 2) / denominator);
}

// The index of the line on which a rise happens, for the k-th rise (from 0).
int64_t line_of_rise(const CrtTiming& t, uint64_t k) {
    if (t.blanks_every_line) return static_cast<int64_t>(k);
    const int64_t frame = static_cast<int64_t>(k) / t.displayed_lines;
    return frame * t.total_lines + static_cast<int64_t>(k) % t.displayed_lines;
}

// Rises whose dot index is at most dot. A rise is the first dot of a line's blanking.
uint64_t rises_up_to_dot(const CrtTiming& t, int64_t dot) {
    if (dot < t.displayed_dots) return 0;
    const int64_t lines = (dot - t.displayed_dots) / t.dots_per_line + 1;
    if (t.blanks_every_line) return static_cast<uint64_t>(lines);
    const int64_t whole_frames = lines / t.total_lines;
    const int64_t rest = lines % t.total_lines;
    return static_cast<uint64_t>(whole_frames * t.displayed_lines + (rest < t.displayed_lines ? rest : t.displayed_lines));
}

}  // namespace

const CrtTiming& crt_timing_of(Adapter adapter) {
    switch (adapter) {
        case Adapter::mda: return mda_timing;
        case Adapter::cga: return cga_timing;
        case Adapter::ega: return ega_timing;
        case Adapter::hercules: return hercules_timing;
        case Adapter::vga: break;
    }
    return vga_timing;
}

namespace crt {

int64_t dot_at(const CrtTiming& t, int64_t time_ns) {
    return static_cast<int64_t>(static_cast<wide>(time_ns) * t.dot_clock_hz / ns_per_second);
}

int64_t time_of_dot(const CrtTiming& t, int64_t dot) {
    const wide scaled = static_cast<wide>(dot) * ns_per_second;
    return static_cast<int64_t>((scaled + t.dot_clock_hz - 1) / t.dot_clock_hz);
}

uint8_t status_of_dot(const CrtTiming& t, int64_t dot) {
    const int64_t line_in_frame = (dot / t.dots_per_line) % t.total_lines;
    const bool horizontal_blank = dot % t.dots_per_line >= t.displayed_dots;
    if (t.blanks_every_line) return horizontal_blank ? status_not_displaying : 0;
    const bool vertical = line_in_frame >= t.displayed_lines;
    uint8_t status = 0;
    if (vertical || horizontal_blank) status |= status_not_displaying;
    if (vertical) status |= status_vertical_retrace;
    return status;
}

uint8_t status_at(const CrtTiming& t, int64_t time_ns) { return status_of_dot(t, dot_at(t, time_ns)); }

bool retrace_at(const CrtTiming& t, int64_t time_ns) {
    return (status_at(t, time_ns) & status_not_displaying) != 0;
}

uint64_t rises_per_frame(const CrtTiming& t) {
    return static_cast<uint64_t>(t.blanks_every_line ? t.total_lines : t.displayed_lines);
}

// A rise at dot d happens at time_of_dot(d), which lies in (from, to] exactly
// when d lies in (dot_at(from), dot_at(to)].
uint64_t rises_in(const CrtTiming& t, int64_t from_ns, int64_t to_ns) {
    if (to_ns <= from_ns) return 0;
    return rises_up_to_dot(t, dot_at(t, to_ns)) - rises_up_to_dot(t, dot_at(t, from_ns));
}

int64_t next_rise(const CrtTiming& t, int64_t after_ns) {
    const uint64_t k = rises_up_to_dot(t, dot_at(t, after_ns));
    return time_of_dot(t, line_of_rise(t, k) * t.dots_per_line + t.displayed_dots);
}

// Steps from one candidate boundary (start of blanking, start of a line) to the
// next until the status byte differs; a vertical interval takes a few dozen steps.
int64_t next_status_change(const CrtTiming& t, int64_t after_ns) {
    int64_t dot = dot_at(t, after_ns);
    const uint8_t status = status_of_dot(t, dot);
    for (;;) {
        const int64_t line = dot / t.dots_per_line;
        const bool before_blank = dot % t.dots_per_line < t.displayed_dots;
        dot = before_blank ? line * t.dots_per_line + t.displayed_dots : (line + 1) * t.dots_per_line;
        if (status_of_dot(t, dot) != status) return time_of_dot(t, dot);
    }
}

int64_t frame_start(const CrtTiming& t, int64_t time_ns) {
    const int64_t frame = dot_at(t, time_ns) / (t.dots_per_line * t.total_lines);
    return time_of_dot(t, frame * t.dots_per_line * t.total_lines);
}

int64_t line_ns(const CrtTiming& t) {
    return divide_rounded(static_cast<wide>(t.dots_per_line) * ns_per_second, t.dot_clock_hz);
}

int64_t frame_ns(const CrtTiming& t) {
    return divide_rounded(static_cast<wide>(t.dots_per_line) * t.total_lines * ns_per_second, t.dot_clock_hz);
}

}  // namespace crt
}  // namespace model
