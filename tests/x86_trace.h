// What the emulated PC saw VORTANE.COM do, instruction by instruction, for the checks to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace x86 {

// A store the program made into video memory itself (BIOS services not included).
struct VideoWrite {
    int64_t time_ns;
    uint32_t address;  // linear, B0000h to BFFFFh
    unsigned bytes;    // 1, 2 or 4
    uint32_t value;
    bool interrupts_enabled;
};

// A read of the CRT status port by the program.
struct StatusRead {
    int64_t time_ns;
    uint8_t value;
};

// A stretch of the program's own instructions run with the interrupt flag clear,
// with what the program read and wrote around it (as counts of the records before and up to its end).
struct MaskedStretch {
    int64_t from_ns;
    int64_t to_ns;
    std::size_t status_reads_before;
    std::size_t status_reads_by_end;
    std::size_t video_writes_before;
    std::size_t video_writes_by_end;
};

struct PortWrite {
    int64_t time_ns;
    uint16_t port;
};

struct CursorState {
    uint8_t page;
    uint8_t row;     // counted from 0, as the BIOS counts
    uint8_t column;
    uint16_t shape;
};

struct Trace {
    std::vector<VideoWrite> video_writes;
    std::vector<StatusRead> status_reads;
    std::vector<int64_t> ticks_ns;          // every delivery of the timer interrupt, each a change of the tick byte
    int64_t first_tick_read_ns = -1;        // the program's first look at the tick byte
    std::vector<MaskedStretch> masked;
    std::vector<PortWrite> port_writes;
    // Things the program must never do, each with where it did it; a run stops at the ones it cannot survive.
    std::vector<std::string> violations;

    std::string bios_text;        // characters the program wrote through INT 10h AH=09h, in order
    std::string standard_output;  // bytes written to a redirected standard output
    std::string console_output;   // bytes DOS showed on the screen for the program

    int exit_status = -1;  // -1: the program never ended through DOS
    int64_t end_ns = 0;
    uint64_t instructions = 0;          // emulated, the skipped idle loops included
    uint64_t skipped_instructions = 0;  // of those, fast-forwarded

    CursorState cursor_at_start{};
    CursorState cursor_at_end{};
    bool break_at_start = false;
    bool break_at_end = false;
    std::vector<uint8_t> vectors_changed;  // vectors that differ at the end, those DOS puts back left out
    bool page_blank_at_end = false;        // every cell of the active page a space in light grey on black
};

}  // namespace x86
