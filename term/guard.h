// The last way out: an exception that nothing else caught still gives the terminal back.
#pragma once

namespace term {

constexpr int guarded_failure_status = 1;

// Runs body and answers its status. An exception escaping it puts the terminal back as a
// signal would, is reported on standard error, and ends the run with guarded_failure_status.
int run_guarded(int (*body)());

}  // namespace term
