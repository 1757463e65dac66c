// CENTERST: centres a text in a field of a given width.
#pragma once

#include <stdint.h>

#include "console/text.h"

// A new text of width characters with text in the middle, the odd space to the
// right; a text as wide or wider is cut to width. A negative width is an
// "Illegal function call".
Text CENTERST(const Text& text, int16_t width);
