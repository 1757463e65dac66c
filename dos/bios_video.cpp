// The BIOS video services (INT 10h) that the console uses.
#include "dos/registers.h"
#include "platform/platform.h"

namespace {

using dos::high_byte;
using dos::high_of;
using dos::low_of;

constexpr uint8_t get_mode = 0x0F;
constexpr uint8_t set_mode = 0x00;
constexpr uint8_t get_cursor = 0x03;
constexpr uint8_t set_cursor_shape = 0x01;
constexpr uint8_t set_cursor = 0x02;
constexpr uint8_t select_page = 0x05;
constexpr uint8_t scroll_up = 0x06;
constexpr uint8_t write_cell = 0x09;
constexpr uint8_t alternate_select = 0x12;
constexpr uint8_t ega_information = 0x10;  // BL of AH=12h; an EGA or VGA answers by changing BL
constexpr uint16_t display_combination = 0x1A00;
constexpr uint8_t vga_answer = 0x1A;
constexpr uint16_t set_all_palette = 0x1002;

dos::Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    dos::Registers r{ax, bx, cx, dx};
    dos::bios_video(r);
    return r;
}

}  // namespace

// AX to DX are the BIOS's own. Some BIOSes lose BP in scrolls, and the compiled
// code relies on ESI, EDI, EBP and ES, so all of them are kept.
asm(R"(
    .pushsection .text.dos_video_interrupt, "ax"
    .globl dos_video_interrupt
dos_video_interrupt:
    pushl   %ebp
    pushl   %esi
    pushl   %edi
    pushw   %es
    int     $0x10
    popw    %es
    popl    %edi
    popl    %esi
    popl    %ebp
    retl
    .popsection
)");
namespace platform {

VideoMode video_get_mode() {
    const dos::Registers r = call(high_byte(get_mode));
    return VideoMode{low_of(r.ax), high_of(r.ax), high_of(r.bx)};
}

void video_set_mode(uint8_t mode) {
    call(high_byte(set_mode) | mode);
}

CursorInfo video_get_cursor(uint8_t page) {
    const dos::Registers r = call(high_byte(get_cursor), high_byte(page));
    return CursorInfo{high_of(r.dx), low_of(r.dx), r.cx};
}

void video_set_cursor_shape(uint16_t shape) {
    call(high_byte(set_cursor_shape), 0, shape);
}

void video_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    call(high_byte(set_cursor), high_byte(page), 0, static_cast<uint16_t>(high_byte(row) | column));
}

void video_select_page(uint8_t page) {
    call(high_byte(select_page) | page);
}

void video_scroll_up(uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    constexpr uint8_t one_row = 1;
    call(high_byte(scroll_up) | one_row, high_byte(attribute), static_cast<uint16_t>(high_byte(top) | left),
         static_cast<uint16_t>(high_byte(bottom) | right));
}

void video_write_cell(uint8_t page, uint8_t character, uint8_t attribute) {
    constexpr uint16_t one_cell = 1;
    call(high_byte(write_cell) | character, static_cast<uint16_t>(high_byte(page) | attribute), one_cell);
}

bool video_has_ega() {
    return low_of(call(high_byte(alternate_select), ega_information).bx) != ega_information;
}

bool video_has_vga() {
    return low_of(call(display_combination).ax) == vga_answer;
}

void video_set_palette(const uint8_t* registers) {
    // ES:DX points at the 17 bytes; ES is our segment already.
    call(set_all_palette, 0, 0, dos::offset_of(registers));
}

}  // namespace platform
