// The parts a Machine is made of, shared by the files that implement it.
#pragma once

#include <vector>

#include "model/crt_timing.h"
#include "model/dos.h"
#include "model/keyboard.h"
#include "model/machine.h"
#include "model/memory.h"
#include "model/timer.h"
#include "model/video_bios.h"

namespace model {

// What a read of the program looked at, so that a repeated read can be recognised as polling.
struct LastRead {
    enum class Place { none, bda_byte, bda_word, port } place = Place::none;
    uint16_t address = 0;
    uint16_t value = 0;
    int times = 0;  // how many reads in a row have seen this value here
};

struct Machine::State {
    explicit State(const Config& c)
        : config(c), video(memory, c.adapter), timing(&crt_timing_of(c.adapter)), dos(c),
          string_space(c.string_space_bytes) {}

    Config config;
    Memory memory;
    VideoBios video;
    const CrtTiming* timing;
    BiosTimer timer;
    Keyboard keyboard;
    Dos dos;
    std::vector<char> string_space;

    int64_t now_ns = 0;
    bool interrupts_enabled = true;
    Host* host = nullptr;
    LastRead last_read;

    std::vector<VideoWrite> video_writes;
    std::vector<FlagChange> interrupt_changes;
    int mode_sets = 0;
    int palette_loads = 0;
    int exit_status = -1;

    Machine* previous_current = nullptr;

    // Lets virtual time run on to time_ns, taking timer ticks, and tells the host.
    void advance_to(int64_t time_ns);
    // The cost of one platform call.
    void spend(int64_t cost_ns) { advance_to(now_ns + cost_ns); }
    // A call that is not a read: the next read cannot be a repeat of the last one.
    void forget_read() { last_read = {}; }
    // True when the two calls just before this read read the same place and saw
    // the same value: the program is polling. A single repeat is not enough, as a
    // fresh sample taken right after a change repeats the value that ended the
    // previous wait, and skipping time there would cut that next wait short.
    bool polling(LastRead::Place place, uint16_t address, uint16_t value) const {
        return same_read(place, address, value) && last_read.times >= 2;
    }
    void remember_read(LastRead::Place place, uint16_t address, uint16_t value) {
        const int times = same_read(place, address, value) ? last_read.times + 1 : 1;
        last_read = {place, address, value, times};
    }
    bool same_read(LastRead::Place place, uint16_t address, uint16_t value) const {
        return last_read.place == place && last_read.address == address && last_read.value == value;
    }
};

}  // namespace model
