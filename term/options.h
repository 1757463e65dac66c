// The command line of vortane: what its arguments ask for, and the texts it answers with.
#pragma once

#include <string>

namespace term {

// The exit statuses of vortane; 0 and 1 are the program's own, 2 is the command line's.
constexpr int exit_usage_error = 2;

enum class Action {
    run,          // the program runs, with the choices the options made
    help,         // --help or -h: the usage text on standard output
    version,      // --version or -V: the version on standard output
    usage_error,  // anything else: a complaint on standard error
};

// What the options choose for a run.
struct RunChoices {
    double speed = 1.0;  // how many times as fast as the PC's own the whole PC runs
};

// What the command line asks for, with the text that answers it and the status to end with.
struct CommandLine {
    Action action = Action::run;
    std::string text;  // for standard output (help, version) or standard error (usage error)
    int status = 0;
    RunChoices choices;
};

// Reads the arguments as GNU tools do: options in any order before "--", long
// options by any unambiguous prefix, their values as "--name=value" or the next
// argument, short ones grouped; the first help, version or faulty option decides,
// and any operand is a usage error.
CommandLine read_command_line(int argc, const char* const argv[]);

// Writes the answer of a command line that is not a run; returns the exit status.
// A failed write is reported on standard error and ends with status 1.
int answer(const CommandLine& command);

}  // namespace term
