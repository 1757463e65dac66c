// The command line of vortane, read the way GNU getopt_long reads it, and the help and version texts.
#include "term/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/runtime.h"

#ifndef VORTANE_VERSION
#error "VORTANE_VERSION is set by the build, from the project's version"
#endif

namespace term {

namespace {

constexpr std::string_view program_name = "vortane";

struct LongOption {
    std::string_view name;
    char short_name;
    Action action;
};

constexpr LongOption long_options[] = {
    {"help", 'h', Action::help},
    {"version", 'V', Action::version},
};

std::string help_text() {
    return "Usage: vortane [OPTION]\n"
           "Show a title panel below the lines on the terminal, hold it for about five\n"
           "seconds, then clear the screen with the banded wipe of a PC text screen and\n"
           "leave the cursor at the top left. The program runs on a model of a PC whose\n"
           "screen is drawn on the controlling terminal.\n"
           "\n"
           "  -h, --help     display this help and exit\n"
           "  -V, --version  output version information and exit\n"
           "\n"
           "Environment:\n"
           "  TERM      the terminal's type, looked up in terminfo\n"
           "  NO_COLOR  when set and not empty, no colours: a monochrome adapter\n"
           "\n"
           "Exit status:\n"
           "  0  the screen was cleared\n"
           "  1  a run-time error, or a refusal to run\n"
           "  2  a usage error\n"
           "\n"
           "Full documentation: man vortane\n";
}

std::string version_text() {
    return std::string(program_name) + " " + VORTANE_VERSION +
           "\nA DOS screen-clearing utility, run on a modelled PC drawn on this terminal.\n";
}

CommandLine usage_error(const std::string& complaint) {
    return {Action::usage_error,
            std::string(program_name) + ": " + complaint + "\nTry '" + std::string(program_name) +
                " --help' for more information.\n",
            exit_usage_error};
}

CommandLine chosen(Action action) {
    return {action, action == Action::help ? help_text() : version_text(), exit_success};
}

// A long option given by its name or an unambiguous prefix of it, maybe with "=value".
CommandLine read_long_option(std::string_view argument) {
    const std::string_view body = argument.substr(2);
    const std::string_view name = body.substr(0, body.find('='));
    const LongOption* match = nullptr;
    for (const LongOption& option : long_options) {
        if (!name.empty() && option.name.starts_with(name)) {
            match = &option;
        }
    }
    if (match == nullptr) {
        return usage_error("unrecognized option '" + std::string(argument) + "'");
    }
    if (name.size() < body.size()) {
        return usage_error("option '--" + std::string(match->name) + "' doesn't allow an argument");
    }
    return chosen(match->action);
}

// A group of short options such as "-h" or "-Vh": the first one decides.
CommandLine read_short_options(std::string_view argument) {
    const char letter = argument[1];
    for (const LongOption& option : long_options) {
        if (option.short_name == letter) {
            return chosen(option.action);
        }
    }
    return usage_error(std::string("invalid option -- '") + letter + "'");
}

bool is_option(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

CommandLine read_command_line(int argc, const char* const argv[]) {
    const char* first_operand = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            if (first_operand == nullptr && i + 1 < argc) {
                first_operand = argv[i + 1];
            }
            break;
        }
        if (!is_option(argument)) {
            if (first_operand == nullptr) {
                first_operand = argv[i];
            }
            continue;
        }
        return argument[1] == '-' ? read_long_option(argument) : read_short_options(argument);
    }
    if (first_operand != nullptr) {
        return usage_error("extra operand '" + std::string(first_operand) + "'");
    }
    return {};
}

int answer(const CommandLine& command) {
    if (command.action == Action::usage_error) {
        std::fputs(command.text.c_str(), stderr);
        return command.status;
    }
    const bool written = std::fwrite(command.text.data(), 1, command.text.size(), stdout) == command.text.size();
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: write error: %s\n", std::string(program_name).c_str(), std::strerror(errno));
        return exit_failure;
    }
    return command.status;
}

}  // namespace term
