// Runs the program on the model into a run-time error and prints the report, with where the host loaded the image.
//
// The report's address test runs this several times: address-space
// randomisation loads each run elsewhere, and the report must not follow.
#include <cstdint>
#include <cstdio>

#include "model/machine.h"
#include "run_support.h"

namespace {

// A function of the image itself: where it lies tells where the host loaded the image.
void image_marker() {}

}  // namespace

int main() {
    // Too small a string space for the title: "Out of string space" in VORTANE.
    model::Machine machine({.string_space_bytes = 40,
                            .stdout_stream = model::Stream::file,
                            .stdin_stream = model::Stream::file});
    run_support::run_program(machine);
    const auto loaded_at = reinterpret_cast<std::uintptr_t>(&image_marker);
    std::printf("loaded at %04X\n%s", static_cast<unsigned>(loaded_at & 0xFFFF), machine.output(1).c_str());
    return 0;
}
