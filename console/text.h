// Texts: 8-bit strings that carry their own length, kept in the bounded string space.
#pragma once

#include <stdint.h>

struct Text {
    char* chars;      // in the string space; null for an empty text
    uint16_t length;
};

// Takes the platform's string area as an empty string space.
void text_space_reset();
// Bytes of the string space in use, headers included.
uint16_t text_space_used();

// Each of these returns a new text and fails with "Out of string space" when
// the space cannot hold it; none changes its arguments.
Text text_copy(const char* chars, uint16_t length);
Text text_join(const Text& left, const Text& right);
Text text_spaces(int16_t count);
// The first count characters; a negative count is an "Illegal function call".
Text text_left(const Text& text, int16_t count);

// Overwrites target from position start (counted from 1) with as much of source as fits.
void text_overwrite(const Text& target, int16_t start, const Text& source);

// Gives a text's memory back to the string space.
void text_release(Text& text);
