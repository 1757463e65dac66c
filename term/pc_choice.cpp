// The decision table from the command line's adapter and the terminal's colours to the modelled adapter and its rendition.
#include "term/pc_choice.h"

#include "model/adapters.h"

namespace term {

PcChoice choose_pc(std::optional<model::Adapter> chosen, bool colour_terminal) {
    const model::Adapter adapter = chosen.value_or(colour_terminal ? model::Adapter::vga : model::Adapter::mda);
    const bool colour = colour_terminal && !model::is_monochrome(adapter);
    return {adapter, colour ? Display::colour : Display::monochrome};
}

}  // namespace term
