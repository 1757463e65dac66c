// One run per terminal: an advisory lock on the controlling terminal's own device node.
#pragma once

namespace term {

// Waits until no other run holds the controlling terminal, then holds it until the
// descriptor returned is closed; -1 (and no wait) where the device cannot be found.
int wait_for_terminal_lock();

}  // namespace term
