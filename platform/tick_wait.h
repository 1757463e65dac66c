// The wait for one BIOS timer tick, the step that every timed wait of the program is made of.
#pragma once

#include "platform/bios_data_area.h"
#include "platform/platform.h"

namespace platform {

// Waits until the lowest byte of the tick count differs from a fresh sample. Any
// difference counts once, so the wrap from FFh and the reset at midnight are
// ordinary changes, and a late look never makes a wait shorter. Only the BIOS
// timer interrupt moves the count on, so interrupts must be enabled.
inline void await_tick_change() {
    const uint8_t sample = bda_byte(bda::timer_ticks);
    while (bda_byte(bda::timer_ticks) == sample) {
    }
}

}  // namespace platform
