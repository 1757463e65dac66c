// Command lines of any bytes: vortane decides on each as GNU getopt_long does with the same options,
// complains in getopt_long's own words, and runs only with an adapter it has and a speed it can keep.
#include <getopt.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "term/options.h"

namespace {

constexpr int most_arguments = 8;
constexpr double slowest_speed = 0.1;
constexpr double fastest_speed = 100.0;

const option reference_options[] = {
    {"adapter", required_argument, nullptr, 'a'},
    {"speed", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

constexpr const char* adapter_names[] = {"vga", "ega", "cga", "mda", "hercules"};

bool adapter_is_good(const std::string& value) {
    for (const char* name : adapter_names) {
        if (value == name) {
            return true;
        }
    }
    return false;
}

// Digits with at most one point among them, and a value the PC can be run at.
bool speed_is_good(const std::string& value) {
    bool digit = false;
    bool point = false;
    for (const char c : value) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    const double speed = digit ? std::strtod(value.c_str(), nullptr) : 0;
    return digit && speed >= slowest_speed && speed <= fastest_speed;
}

struct Reference {
    term::Action action = term::Action::run;
    std::string complaint;  // what getopt_long said on standard error, if anything
};

// getopt_long's decision: the first option that is help, version or faulty (an adapter it
// does not know or a speed it cannot take among them), else an operand (a usage error) or nothing (a run). Its own
// complaint is caught from standard error.
Reference reference(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    std::fflush(stderr);
    const int said = memfd_create("getopt", 0);
    const int kept = dup(STDERR_FILENO);
    dup2(said, STDERR_FILENO);
    Reference result;
    optind = 0;  // glibc: start over
    opterr = 1;
    for (bool decided = false; !decided;) {
        switch (getopt_long(argc, argv.data(), "a:s:hV", reference_options, nullptr)) {
            case -1:
                result.action = optind < argc ? term::Action::usage_error : term::Action::run;
                decided = true;
                break;
            case 'h':
                result.action = term::Action::help;
                decided = true;
                break;
            case 'V':
                result.action = term::Action::version;
                decided = true;
                break;
            case 'a':
                decided = !adapter_is_good(optarg);
                result.action = term::Action::usage_error;
                break;
            case 's':
                decided = !speed_is_good(optarg);
                result.action = term::Action::usage_error;
                break;
            default:
                result.action = term::Action::usage_error;
                decided = true;
        }
    }
    std::fflush(stderr);
    dup2(kept, STDERR_FILENO);
    close(kept);
    char buffer[4096];
    const ssize_t length = pread(said, buffer, sizeof buffer, 0);
    close(said);
    result.complaint.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return result;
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
    const Reference expected = reference(arguments);
    fuzz::check(got.action == expected.action, "the command line is decided as getopt_long decides it",
                "arguments:" + shown + "\ngot " + name_of(got.action) + ", getopt_long: " + name_of(expected.action));
    fuzz::check((got.action == term::Action::usage_error) == (got.status == term::exit_usage_error),
                "a usage error, and nothing else, ends with status 2", shown);
    fuzz::check(got.action == term::Action::run || !got.text.empty(), "every answer has its text", shown);
    // No two options share a prefix, so only a long option with no name at all ("--=x") is
    // ambiguous to getopt_long, which then offers every option; vortane calls it unrecognized.
    const bool nameless = expected.complaint.find("is ambiguous; possibilities:") != std::string::npos;
    if (nameless) {
        fuzz::check(got.text.starts_with("vortane: unrecognized option '--"), "a nameless long option is unrecognized",
                    shown);
    } else if (!expected.complaint.empty()) {
        fuzz::check(got.text.compare(0, expected.complaint.size(), expected.complaint) == 0,
                    "a faulty option is told in getopt_long's words",
                    "arguments:" + shown + "\ngot: " + got.text + "getopt_long: " + expected.complaint);
    }
    if (got.action == term::Action::run) {
        fuzz::check(got.choices.speed >= slowest_speed && got.choices.speed <= fastest_speed,
                    "a run keeps to the speeds the PC can take", shown);
    }
    return 0;
}
