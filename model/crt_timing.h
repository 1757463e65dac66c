// The scan timing of each display adapter and the CRT status bits it produces, as pure functions of time.
#pragma once

#include <cstdint>

namespace model {

enum class Adapter;

// One adapter's raster, counted in dots of its dot clock. Time is kept exact by
// converting nanoseconds to whole dots and back, rounding the same way each time.
struct CrtTiming {
    int64_t dot_clock_hz;
    int64_t dots_per_line;
    int64_t total_lines;      // per frame, vertical interval included
    int64_t displayed_lines;  // per frame
    int64_t displayed_dots;   // per line; the rest of the line is horizontal blanking
    bool blanks_every_line;   // monochrome: the horizontal pulse also comes in the vertical interval
};

const CrtTiming& crt_timing_of(Adapter adapter);

namespace crt {

constexpr uint8_t status_not_displaying = 0x01;  // bit 0: the adapter is not drawing
constexpr uint8_t status_vertical_retrace = 0x08;  // bit 3 on colour adapters

int64_t dot_at(const CrtTiming& t, int64_t time_ns);      // the dot being scanned at time_ns
int64_t time_of_dot(const CrtTiming& t, int64_t dot);     // the first nanosecond of a dot
uint8_t status_of_dot(const CrtTiming& t, int64_t dot);   // bits 0 and 3 of the status register
uint8_t status_at(const CrtTiming& t, int64_t time_ns);
bool retrace_at(const CrtTiming& t, int64_t time_ns);

uint64_t rises_per_frame(const CrtTiming& t);
uint64_t rises_in(const CrtTiming& t, int64_t from_ns, int64_t to_ns);  // rises of bit 0 in (from, to]
int64_t next_rise(const CrtTiming& t, int64_t after_ns);               // first rise strictly after
int64_t next_status_change(const CrtTiming& t, int64_t after_ns);      // first change strictly after
int64_t frame_start(const CrtTiming& t, int64_t time_ns);

int64_t line_ns(const CrtTiming& t);   // rounded to the nearest nanosecond
int64_t frame_ns(const CrtTiming& t);  // rounded to the nearest nanosecond

}  // namespace crt
}  // namespace model
