// The DOS services (INT 21h) the program uses: version, break checking, handles, termination.
#include "dos/critical_error.h"
#include "dos/registers.h"
#include "platform/platform.h"

namespace {

using dos::high_byte;

constexpr uint8_t get_version = 0x30;
constexpr uint16_t get_break = 0x3300;
constexpr uint16_t set_break = 0x3301;
constexpr uint16_t device_information = 0x4400;
constexpr uint8_t write_handle = 0x40;
constexpr uint8_t terminate = 0x4C;

}  // namespace

// AX to DX are DOS's own; the carry flag comes back as DOS left it. The
// compiled code relies on ESI, EDI and EBP, so they are kept across the call.
asm(R"(
    .pushsection .text.dos_services_interrupt, "ax"
    .globl dos_services_interrupt
dos_services_interrupt:
    pushl   %ebp
    pushl   %esi
    pushl   %edi
    int     $0x21
    popl    %edi
    popl    %esi
    popl    %ebp
    retl
    .popsection
)");
namespace platform {

uint16_t dos_version() {
    dos::Registers r{high_byte(get_version), 0, 0, 0};
    dos::dos_call(r);
    return r.ax;
}

bool dos_get_break() {
    dos::Registers r{get_break, 0, 0, 0};
    dos::dos_call(r);
    return dos::low_of(r.dx) != 0;
}

void dos_set_break(bool on) {
    dos::Registers r{set_break, 0, 0, on ? uint16_t{1} : uint16_t{0}};
    dos::dos_call(r);
}

uint16_t dos_device_info(uint16_t handle) {
    dos::Registers r{device_information, handle, 0, 0};
    return dos::dos_call(r) ? 0 : r.dx;
}

// A critical error is reported as its DOS extended error code, whatever DOS made
// of the call after the handler failed (or, before DOS 3.10, ignored) it.
DosWrite dos_write(uint16_t handle, const char* data, uint16_t length) {
    dos::Registers r{high_byte(write_handle), handle, length, dos::offset_of(data)};
    dos::critical_error_forget();
    const bool failed = dos::dos_call(r);
    const uint16_t critical = dos::critical_error_met();
    if (critical != dos::no_critical_error) {
        return DosWrite{failed ? uint16_t{0} : r.ax, static_cast<uint16_t>(critical + dos::critical_error_base)};
    }
    if (failed) {
        return DosWrite{0, r.ax};
    }
    return DosWrite{r.ax, 0};
}

void dos_exit(uint8_t status) {
    dos::critical_error_restore();
    dos::Registers r{static_cast<uint16_t>(high_byte(terminate) | status), 0, 0, 0};
    dos::dos_call(r);
    __builtin_unreachable();
}

}  // namespace platform
