// The screen and timer routines: adapter check, attribute composition, tick pause and the banded wipe.
#pragma once

#include <stdint.h>

// -1 when the active display runs on the colour CRT controller (port 3D4h), 0 otherwise.
int16_t ISCOLOR();

// Composes an attribute byte from colour numbers; foreground 16 to 31 blink.
void MAKEATTR(uint16_t foreground, uint16_t background, uint16_t& attribute);

// Waits count units of 18 BIOS timer ticks, with interrupts enabled.
void PAUSESEC(uint16_t count);

// Blanks the text page with the banded wipe, every cell a space in the low byte of attribute.
void WIPESCR(uint16_t attribute);

// Cells written in each pass of the last wipe.
extern uint16_t PASSLEN;

// Byte offsets inside a band of eight cells at which the eight passes begin.
extern const uint8_t BANDTAB[8];
