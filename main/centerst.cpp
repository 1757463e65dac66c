// CENTERST: centres a text in a field of a given width, in a working text it releases before returning.
#include "main/centerst.h"

#include "console/run_errors.h"

namespace {
const char module_name[] = "CENTERST";
}

Text CENTERST(const Text& text, int16_t width) {
    const char* caller = enter_module(module_name);
    const int16_t length = static_cast<int16_t>(text.length);
    Text result;
    if (length < width) {
        Text work = text_spaces(width);
        const int16_t start = static_cast<int16_t>((width - length) / 2 + 1);
        text_overwrite(work, start, text);
        result = text_left(work, width);
        text_release(work);
    } else {
        result = text_left(text, width);
    }
    enter_module(caller);
    return result;
}
