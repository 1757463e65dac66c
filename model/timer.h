// The BIOS timer tick: the count at 0040:006C that the timer interrupt advances, with the interrupt controller's latch.
#pragma once

#include <cstdint>

namespace model {

class Memory;

constexpr uint32_t ticks_per_day = 0x1800B0;  // the count resets to 0 when it reaches this

class BiosTimer {
public:
    // Tick k (from 1) falls due at k * 65536 / 1193182 s of virtual time.
    static int64_t due_time_ns(int64_t tick);
    static int64_t ticks_due_by(int64_t time_ns);

    // Brings the count in memory up to time_ns. With interrupts disabled a tick
    // that falls due is only latched: one stays pending, any more are lost.
    void catch_up(Memory& memory, int64_t time_ns, bool interrupts_enabled);
    // Interrupts were just enabled: a latched tick is taken now.
    void interrupts_enabled_again(Memory& memory);
    // When the next tick falls due after the ones already dealt with.
    int64_t next_due_ns() const;

private:
    static void advance_count(Memory& memory, uint64_t ticks);

    int64_t ticks_dealt_with_ = 0;  // due ticks either taken or latched
    bool pending_ = false;
};

}  // namespace model
