// The text console the main module prints through: print line, set colour, move cursor, end program.
#pragma once

#include <stdint.h>

#include "console/text.h"

// Forgets everything about the screen; the next operation starts the console afresh.
void console_reset();

void console_print_line(const Text& text);
void console_set_foreground(uint16_t colour);
// Row and column counted from 1.
void console_move_cursor(uint16_t row, uint16_t column);
// Ends the program with exit status 0; it is the program's own end (runtime.cpp).
[[noreturn]] void console_end_program();

// Puts the screen back as the user had it, for every way the program ends.
void console_hand_back();
// Takes the BIOS cursor as the console's position, after DOS has printed on the screen.
void console_follow_bios_cursor();
