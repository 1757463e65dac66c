// PAUSESEC: waits a number of units of 18 BIOS timer ticks by watching the tick count change.
#include "platform/bios_data_area.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace {

constexpr uint8_t ticks_per_unit = 18;

// Waits until the lowest byte of the tick count differs from a fresh sample. Any
// difference counts once, so the wrap from FFh and the reset at midnight are
// ordinary changes, and a late look never makes the pause shorter.
void await_tick_change() {
    const uint8_t sample = platform::bda_byte(bda::timer_ticks);
    while (platform::bda_byte(bda::timer_ticks) == sample) {
    }
}

}  // namespace

void PAUSESEC(uint16_t count) {
    if (count == 0) {
        return;
    }
    // Only the BIOS timer interrupt moves the tick count on.
    platform::enable_interrupts();
    for (uint16_t unit = 0; unit != count; ++unit) {
        for (uint8_t tick = 0; tick != ticks_per_unit; ++tick) {
            await_tick_change();
        }
    }
}
