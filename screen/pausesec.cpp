// PAUSESEC: waits a number of units of 18 BIOS timer ticks by watching the tick count change.
#include "platform/platform.h"
#include "platform/tick_wait.h"
#include "screen/screen.h"

namespace {

constexpr uint8_t ticks_per_unit = 18;

}  // namespace

void PAUSESEC(uint16_t count) {
    if (count == 0) {
        return;
    }
    // Only the BIOS timer interrupt moves the tick count on.
    platform::enable_interrupts();
    for (uint16_t unit = 0; unit != count; ++unit) {
        for (uint8_t tick = 0; tick != ticks_per_unit; ++tick) {
            platform::await_tick_change();
        }
    }
}
