// The INT 24h handler: remembers the critical error code and answers "fail" (or "ignore" before DOS 3.10).
//
// DOS calls the handler with DI's low byte holding the critical error code; the
// handler may not call DOS itself. It keeps the code for the DOS call that met
// it, so that call can report it, and so the user is never asked "Abort, Retry,
// Fail". DOS before 3.10 knows no "fail"; there "ignore" lets the call return
// and the remembered code still marks it failed.
#include "dos/critical_error.h"

#include "dos/registers.h"

extern "C" {
// Reached by the handler through CS, since DOS calls it with its own DS.
volatile uint16_t dos_critical_error = dos::no_critical_error;
volatile uint8_t dos_critical_error_answer;
void dos_critical_error_handler();
}

// From DOS 3.10 on, AH tells which answers the failed call allows: bit 3 "fail",
// bit 5 "ignore". A "fail" that is not allowed would become "abort", which ends
// the program without its hand-back, so "ignore" is taken where only it is allowed.
asm(R"(
    .pushsection .text.dos_critical_error_handler, "ax"
    .code16
    .globl dos_critical_error_handler
dos_critical_error_handler:
    movw    %di, %cs:dos_critical_error
    movb    $0, %cs:dos_critical_error+1    # the code is DI's low byte only
    movb    %cs:dos_critical_error_answer, %al
    testb   $0x08, %ah                      # "fail" allowed
    jnz     1f
    testb   $0x20, %ah                      # "ignore" allowed
    jz      1f
    movb    $0, %al
1:  iret
    .code16gcc
    .popsection
)");

namespace {

constexpr uint16_t get_vector_24h = 0x3524;  // AH=35h: ES:BX is the vector
constexpr uint16_t set_vector_24h = 0x2524;  // AH=25h: DS:DX becomes the vector
constexpr uint8_t answer_ignore = 0;
constexpr uint8_t answer_fail = 3;
constexpr uint8_t fail_major = 3;
constexpr uint8_t fail_minor = 10;

uint16_t saved_segment;
uint16_t saved_offset;
bool installed;

}  // namespace

namespace dos {

void critical_error_install(uint16_t dos_version) {
    const bool knows_fail = dos_version_at_least(dos_version, fail_major, fail_minor);
    dos_critical_error_answer = knows_fail ? answer_fail : answer_ignore;
    uint16_t ax = get_vector_24h;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "+a"(ax), "=r"(saved_segment), "=b"(saved_offset)
                 :
                 : "memory");
    ax = set_vector_24h;
    asm volatile("int $0x21" : "+a"(ax) : "d"(offset_of(reinterpret_cast<const void*>(&dos_critical_error_handler))) : "memory");
    installed = true;
}

void critical_error_restore() {
    if (!installed) {
        return;
    }
    uint16_t ax = set_vector_24h;
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax)
                 : "r"(saved_segment), "d"(saved_offset)
                 : "memory");
    installed = false;
}

void critical_error_forget() {
    dos_critical_error = no_critical_error;
}

uint16_t critical_error_met() {
    return dos_critical_error;
}

}  // namespace dos
