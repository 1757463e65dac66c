// The stand-in BIOS and DOS: what happens when the processor reaches the entry point of a vector.
#pragma once

#include <cstdint>

namespace x86 {

class Pc;

// Acts on the registers as the service of that vector would; the IRET that
// follows returns to the caller. A vector without a service is a violation.
void serve(Pc& pc, uint8_t vector);

}  // namespace x86
