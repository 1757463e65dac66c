// setupterm, tigetstr, tigetnum, tigetflag and tiparm behind plain names.
#include "term/input/terminfo_lookup.h"

#include <curses.h>
#include <term.h>

namespace terminfo {

// setupterm makes a new current entry each call and keeps the one before; a process that asks
// again (a test, one case after another) lets the earlier one go.
bool setup(int fd) {
    TERMINAL* const earlier = cur_term;
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) {
        return false;
    }
    if (earlier != nullptr && earlier != cur_term) {
        del_curterm(earlier);
    }
    return true;
}

// tigetstr answers (char*)-1 for a name that is not a string capability, and null for one the entry lacks.
std::string string_capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

int number_capability(const char* name) {
    const int value = tigetnum(name);
    return value > 0 ? value : 0;
}

bool flag_capability(const char* name) {
    return tigetflag(name) > 0;
}

// tiparm takes as many arguments as the string names, up to nine; the ones it names beyond
// the two given are zeros rather than whatever the call left in their place.
std::string with_params(const std::string& capability, int first, int second) {
    const char* encoded = tiparm(capability.c_str(), first, second, 0, 0, 0, 0, 0, 0, 0);
    return encoded != nullptr ? encoded : std::string();
}

}  // namespace terminfo
