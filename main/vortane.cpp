// The main module: shows the title panel, holds it, wipes the screen and homes the cursor.
#include "main/vortane.h"

#include "console/console.h"
#include "console/text.h"
#include "main/centerst.h"
#include "screen/screen.h"

namespace {

constexpr int16_t colour_display = -1;
constexpr uint16_t bright_white = 15;
constexpr uint16_t light_grey = 7;
constexpr uint16_t black = 0;
constexpr int16_t title_width = 40;
constexpr uint16_t pause_units = 5;  // of 18 timer ticks: about five seconds

Text piece(const char* chars, uint16_t length) {
    return text_copy(chars, length);
}

// A new text: left, one space, right.
Text spaced(const Text& left, const Text& right) {
    Text space = piece(" ", 1);
    Text head = text_join(left, space);
    Text whole = text_join(head, right);
    text_release(head);
    text_release(space);
    return whole;
}

// "Vortane version 1.35", centred in the title width.
Text title_line() {
    Text name = piece("Vortane", 7);
    Text word = piece("version", 7);
    Text number = piece("1.35", 4);
    Text name_word = spaced(name, word);
    Text title = spaced(name_word, number);
    text_release(name_word);
    text_release(number);
    text_release(word);
    text_release(name);
    Text line = CENTERST(title, title_width);
    text_release(title);
    return line;
}

}  // namespace

void VORTANE() {
    if (ISCOLOR() == colour_display) {
        console_set_foreground(bright_white);
    }
    Text line = title_line();
    console_print_line(line);
    text_release(line);
    console_print_line(Text{nullptr, 0});

    PAUSESEC(pause_units);
    uint16_t attribute_word;
    MAKEATTR(light_grey, black, attribute_word);
    WIPESCR(attribute_word);

    console_move_cursor(1, 1);
    console_end_program();
}
