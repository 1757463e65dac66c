// Command lines of any bytes: vortane decides on each as GNU getopt_long does with the same options.
#include <getopt.h>

#include <string>
#include <vector>

#include "fuzz_target.h"
#include "term/options.h"

namespace {

constexpr int most_arguments = 8;

const option reference_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// getopt_long's decision: the first option that is help, version or faulty, else an operand
// (a usage error) or nothing (a run).
term::Action reference_action(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    optind = 0;  // glibc: start over, reading the environment again
    opterr = 0;
    for (;;) {
        switch (getopt_long(argc, argv.data(), "hV", reference_options, nullptr)) {
            case -1:
                return optind < argc ? term::Action::usage_error : term::Action::run;
            case 'h':
                return term::Action::help;
            case 'V':
                return term::Action::version;
            default:
                return term::Action::usage_error;
        }
    }
}

const char* name_of(term::Action action) {
    switch (action) {
        case term::Action::run:
            return "run";
        case term::Action::help:
            return "help";
        case term::Action::version:
            return "version";
        case term::Action::usage_error:
            return "usage error";
    }
    return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::vector<std::string> arguments{"vortane"};
    while (!input.empty() && arguments.size() <= most_arguments) {
        arguments.push_back(input.text());
    }
    std::vector<const char*> argv;
    std::string shown;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
        shown += " [" + argument + "]";
    }
    argv.push_back(nullptr);
    const term::CommandLine got = term::read_command_line(static_cast<int>(arguments.size()), argv.data());
    const term::Action expected = reference_action(arguments);
    fuzz::check(got.action == expected, "the command line is decided as getopt_long decides it",
                "arguments:" + shown + "\ngot " + name_of(got.action) + ", getopt_long: " + name_of(expected));
    fuzz::check((got.action == term::Action::usage_error) == (got.status == term::exit_usage_error),
                "a usage error, and nothing else, ends with status 2", shown);
    fuzz::check(got.action == term::Action::run || !got.text.empty(), "every answer has its text", shown);
    return 0;
}
