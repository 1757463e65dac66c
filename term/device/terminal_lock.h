// One run per terminal: an advisory lock on the controlling terminal's own device node.
#pragma once

#include <cstdint>

namespace term {

class Clock;

// A run that waits for the lock says so on standard error once it has waited this long...
constexpr int64_t lock_wait_told_after_ns = 1'000'000'000;
// ...and gives up after this long: a run lasts seconds, so one that holds the lock far longer has hung.
constexpr int64_t longest_lock_wait_ns = 60'000'000'000;

// Waits, on clock, until no other run holds the controlling terminal (tty_fd, /dev/tty),
// then holds it until the descriptor returned is closed. A wait longer than
// lock_wait_told_after_ns is told on standard error; after longest_lock_wait_ns the run gives
// up waiting, says so, and goes on unlocked (-1). -1 (and no wait) where the device cannot
// be found or opened; that too is told, where it was found.
int wait_for_terminal_lock(int tty_fd, Clock& clock);

}  // namespace term
