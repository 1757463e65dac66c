// Catches what escapes the run, restores the terminal through the emergency restore, and says what happened.
#include "term/guard.h"

#include <unistd.h>

#include <exception>
#include <string>

#include "term/emergency_restore.h"
#include "term/write_fully.h"

namespace term {

namespace {

void report(const std::string& what) {
    const std::string line = "vortane: " + what + "\n";
    write_fully(STDERR_FILENO, line.data(), line.size(), wait_forever_ms);
}

}  // namespace

int run_guarded(int (*body)()) {
    try {
        return body();
    } catch (const std::exception& failure) {
        give_terminal_back_now();
        remove_emergency_restore();
        report(failure.what());
    } catch (...) {
        give_terminal_back_now();
        remove_emergency_restore();
        report("unexpected exception");
    }
    return guarded_failure_status;
}

}  // namespace term
