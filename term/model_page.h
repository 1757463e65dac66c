// Takes a copy of the modelled machine's active page, cursor and mode-set count for the renderer.
#pragma once

#include "model/machine.h"
#include "term/page_view.h"

namespace term {

// Fills page from the machine, reusing its storage.
void read_page(const model::Machine& machine, PageView& page);

// Fills every row of the machine's active page with that row's unknown-cell mark.
void mark_unknown_rows(model::Machine& machine);

}  // namespace term
