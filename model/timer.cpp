// The BIOS tick count, advanced only while interrupts are enabled, with the midnight reset.
#include "model/timer.h"

#include "model/machine.h"
#include "model/memory.h"
#include "model/wide_int.h"
#include "platform/bios_data_area.h"

namespace model {

namespace {
constexpr uint8_t midnight_passed = 1;
}  // namespace

int64_t BiosTimer::due_time_ns(int64_t tick) {
    const wide scaled = static_cast<wide>(tick) * Machine::tick_period_num_ns;
    return static_cast<int64_t>((scaled + Machine::tick_period_den - 1) / Machine::tick_period_den);
}

int64_t BiosTimer::ticks_due_by(int64_t time_ns) {
    return static_cast<int64_t>(static_cast<wide>(time_ns) * Machine::tick_period_den / Machine::tick_period_num_ns);
}

void BiosTimer::advance_count(Memory& memory, uint64_t ticks) {
    const uint64_t count = memory.bda_dword(bda::timer_ticks) + ticks;
    if (count >= ticks_per_day) memory.set_bda_byte(bda::midnight_flag, midnight_passed);
    memory.set_bda_dword(bda::timer_ticks, static_cast<uint32_t>(count % ticks_per_day));
}

void BiosTimer::catch_up(Memory& memory, int64_t time_ns, bool interrupts_enabled) {
    const int64_t due = ticks_due_by(time_ns);
    if (due <= ticks_dealt_with_) return;
    if (interrupts_enabled) {
        advance_count(memory, static_cast<uint64_t>(due - ticks_dealt_with_));
    } else {
        pending_ = true;
    }
    ticks_dealt_with_ = due;
}

void BiosTimer::interrupts_enabled_again(Memory& memory) {
    if (!pending_) return;
    pending_ = false;
    advance_count(memory, 1);
}

int64_t BiosTimer::next_due_ns() const { return due_time_ns(ticks_dealt_with_ + 1); }

}  // namespace model
