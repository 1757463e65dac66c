// Which video mode the modelled adapter is in when the program starts, decided from the terminal's size.
#pragma once

#include <cstdint>

#include "model/machine.h"

namespace term {

struct StartMode {
    uint8_t mode;
    uint8_t rows;
    bool supported;  // a text mode the console prints on; otherwise the console sets one, clearing the screen
};

// A terminal of the size of a text mode the adapter has shows that mode; any other
// size, or an unknown cursor position, leaves the adapter in a graphics mode of the
// nearest width so that the console sets its 25-row text mode.
StartMode start_mode_for(model::Adapter adapter, int terminal_rows, int terminal_columns, bool cursor_known);

}  // namespace term
