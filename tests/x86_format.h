// printf-style formatting for the driver's messages about the program.
#pragma once

#include <cstdio>
#include <string>

namespace x86 {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

}  // namespace x86
