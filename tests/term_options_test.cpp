// The command line: which arguments run the program, which answer with help or the version, and how the rest are refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "term/options.h"

namespace term_options_test {

using model::Adapter;
using term::Action;

// Runs the parser on a case's arguments as main would pass them. The vector is taken by value, so
// adding the program name here leaves the list held by the test case unchanged.
term::CommandLine read(std::vector<const char*> arguments) {
    // Slot 0 of an argument vector is the program's own name, so a case with no arguments still
    // gives a count of 1, and {"-s", "2"} gives 3.
    arguments.insert(arguments.begin(), "vortane");
    // The array ends at the last argument with no null pointer after it, so the count alone bounds
    // it.
    return term::read_command_line(static_cast<int>(arguments.size()), arguments.data());
}

// One row of the table. The two defaults at the end let a row that chooses neither speed nor
// adapter stop after the complaint, which is "" and never read unless the action is a usage error.
struct Case {
    std::vector<const char*> arguments;
    Action action;
    // Holds the line without its newline; the test adds that and the hint to try --help.
    const char* complaint;  // the first line on standard error, for a usage error
    // Compared for help and version too: {"-s", "2", "-h"} keeps 1.0 here, so a speed read before
    // the help option must not show in the choices.
    double speed = 1.0;     // the speed chosen, for a run
    // Empty means that no adapter was named, which is kept apart from naming vga: no arguments at
    // all expect an empty value, "-avga" expects Adapter::vga.
    std::optional<model::Adapter> adapter = std::nullopt;  // the adapter chosen, for a run
};

// Names each case by its arguments in the test list.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "vortane";
    // The quotes keep an empty argument and a trailing blank visible, so 'cga ' can be told from
    // 'cga' in a failure message.
    for (const auto& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
}

// Needs no state of its own; it only hands each Case to the test body through GetParam().
class CommandLineTable : public testing::TestWithParam<Case> {};

// Checks one row in full. A usage error is judged by its text and status, any other action by its
// status and the choices that come with it, so the text of help and version is left to the tests
// further down.
TEST_P(CommandLineTable, ChoosesTheActionAndTheComplaint) {
    const Case& c = GetParam();
    const term::CommandLine command = read(c.arguments);
    EXPECT_EQ(command.action, c.action);
    if (c.action == Action::usage_error) {
        // The whole text is compared, so a second complaint after the first would fail the row.
        EXPECT_EQ(command.text, std::string(c.complaint) + "\nTry 'vortane --help' for more information.\n");
        EXPECT_EQ(command.status, 2);
    } else {
        EXPECT_EQ(command.status, 0);
        // Exact equality holds for values such as 0.1 only if the parser rounds the typed decimal
        // to the same double as the compiler does the literal.
        EXPECT_EQ(command.choices.speed, c.speed);
        EXPECT_EQ(command.choices.adapter, c.adapter);
    }
}

// Rows are named by their index, so one inserted in the middle renumbers those after it. Several
// turn on where a value begins: in "-s=2" it is "=2", in {"-s", "-h"} it is "-h" and no help is
// given, while "-hs" is decided by h before s can lack its value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTable,
    testing::Values(
        Case{{}, Action::run, ""},
        Case{{"--"}, Action::run, ""},
        Case{{"--help"}, Action::help, ""},
        Case{{"-h"}, Action::help, ""},
        Case{{"--he"}, Action::help, ""},
        Case{{"--version"}, Action::version, ""},
        Case{{"-V"}, Action::version, ""},
        Case{{"--v"}, Action::version, ""},
        // The first option that decides wins, as getopt_long reads them one by one.
        Case{{"-Vh"}, Action::version, ""},
        Case{{"--help", "--bogus"}, Action::help, ""},
        Case{{"--bogus", "--help"}, Action::usage_error, "vortane: unrecognized option '--bogus'"},
        // Options count wherever they stand before "--"; operands never run the program.
        Case{{"clear", "--help"}, Action::help, ""},
        Case{{"clear"}, Action::usage_error, "vortane: extra operand 'clear'"},
        Case{{"-"}, Action::usage_error, "vortane: extra operand '-'"},
        Case{{""}, Action::usage_error, "vortane: extra operand ''"},
        Case{{"--", "--help"}, Action::usage_error, "vortane: extra operand '--help'"},
        Case{{"--x"}, Action::usage_error, "vortane: unrecognized option '--x'"},
        Case{{"--helpme"}, Action::usage_error, "vortane: unrecognized option '--helpme'"},
        Case{{"--x=1"}, Action::usage_error, "vortane: unrecognized option '--x=1'"},
        Case{{"--=1"}, Action::usage_error, "vortane: unrecognized option '--=1'"},
        Case{{"--help=yes"}, Action::usage_error, "vortane: option '--help' doesn't allow an argument"},
        Case{{"--vers="}, Action::usage_error, "vortane: option '--version' doesn't allow an argument"},
        Case{{"-x"}, Action::usage_error, "vortane: invalid option -- 'x'"},
        Case{{"-v"}, Action::usage_error, "vortane: invalid option -- 'v'"},
        Case{{"-xh"}, Action::usage_error, "vortane: invalid option -- 'x'"},
        // The speed, in every form getopt_long takes a value in; the last one given counts.
        Case{{"--speed=4"}, Action::run, "", 4.0},
        Case{{"--speed", "0.5"}, Action::run, "", 0.5},
        Case{{"--sp=10"}, Action::run, "", 10.0},
        Case{{"-s", "2.25"}, Action::run, "", 2.25},
        Case{{"-s100"}, Action::run, "", 100.0},
        Case{{"-s", "0.1"}, Action::run, "", 0.1},
        Case{{"-s", ".5"}, Action::run, "", 0.5},
        Case{{"-s2", "--speed=3"}, Action::run, "", 3.0},
        Case{{"clear", "-s", "2"}, Action::usage_error, "vortane: extra operand 'clear'"},
        Case{{"-s", "2", "-h"}, Action::help, ""},
        Case{{"-s", "-h"}, Action::usage_error, "vortane: invalid speed '-h': give a number from 0.1 to 100"},
        Case{{"--speed"}, Action::usage_error, "vortane: option '--speed' requires an argument"},
        Case{{"-s"}, Action::usage_error, "vortane: option requires an argument -- 's'"},
        Case{{"-hs"}, Action::help, ""},
        // Anything but a plain decimal from 0.1 to 100 is refused, and refused before a later help.
        Case{{"--speed=0"}, Action::usage_error, "vortane: invalid speed '0': give a number from 0.1 to 100"},
        Case{{"--speed=0.09"}, Action::usage_error, "vortane: invalid speed '0.09': give a number from 0.1 to 100"},
        Case{{"--speed=100.5"}, Action::usage_error, "vortane: invalid speed '100.5': give a number from 0.1 to 100"},
        Case{{"--speed="}, Action::usage_error, "vortane: invalid speed '': give a number from 0.1 to 100"},
        Case{{"-s", "nan"}, Action::usage_error, "vortane: invalid speed 'nan': give a number from 0.1 to 100"},
        Case{{"-s", "inf"}, Action::usage_error, "vortane: invalid speed 'inf': give a number from 0.1 to 100"},
        Case{{"-s", "1e400"}, Action::usage_error, "vortane: invalid speed '1e400': give a number from 0.1 to 100"},
        Case{{"-s", "1e1"}, Action::usage_error, "vortane: invalid speed '1e1': give a number from 0.1 to 100"},
        Case{{"-s", "2x"}, Action::usage_error, "vortane: invalid speed '2x': give a number from 0.1 to 100"},
        Case{{"-s", " 2"}, Action::usage_error, "vortane: invalid speed ' 2': give a number from 0.1 to 100"},
        Case{{"-s", "+2"}, Action::usage_error, "vortane: invalid speed '+2': give a number from 0.1 to 100"},
        Case{{"-s", "-2"}, Action::usage_error, "vortane: invalid speed '-2': give a number from 0.1 to 100"},
        Case{{"-s", "0x10"}, Action::usage_error, "vortane: invalid speed '0x10': give a number from 0.1 to 100"},
        Case{{"-s=2"}, Action::usage_error, "vortane: invalid speed '=2': give a number from 0.1 to 100"},
        Case{{"--speed=0", "--help"}, Action::usage_error,
             "vortane: invalid speed '0': give a number from 0.1 to 100"},
        // The adapter, by its name in full, in the same forms; with the speed in any order.
        Case{{"--adapter=cga"}, Action::run, "", 1.0, Adapter::cga},
        Case{{"--adapter", "hercules"}, Action::run, "", 1.0, Adapter::hercules},
        Case{{"--ad=ega"}, Action::run, "", 1.0, Adapter::ega},
        Case{{"-a", "mda"}, Action::run, "", 1.0, Adapter::mda},
        Case{{"-avga"}, Action::run, "", 1.0, Adapter::vga},
        Case{{"-a", "cga", "--speed=2"}, Action::run, "", 2.0, Adapter::cga},
        Case{{"-s", "0.5", "-a", "mda", "-a", "ega"}, Action::run, "", 0.5, Adapter::ega},
        Case{{"--adapter=VGA"}, Action::usage_error,
             "vortane: invalid adapter 'VGA': choose vga, ega, cga, mda or hercules"},
        Case{{"--adapter=herc"}, Action::usage_error,
             "vortane: invalid adapter 'herc': choose vga, ega, cga, mda or hercules"},
        Case{{"-a", ""}, Action::usage_error, "vortane: invalid adapter '': choose vga, ega, cga, mda or hercules"},
        Case{{"-a", "cga "}, Action::usage_error,
             "vortane: invalid adapter 'cga ': choose vga, ega, cga, mda or hercules"},
        Case{{"--adapter"}, Action::usage_error, "vortane: option '--adapter' requires an argument"},
        Case{{"-a"}, Action::usage_error, "vortane: option requires an argument -- 'a'"},
        Case{{"--a=x", "--speed=2"}, Action::usage_error,
             "vortane: invalid adapter 'x': choose vga, ega, cga, mda or hercules"}));

// The number stands in both literals below, and a new release has to change them together.
TEST(CommandLineTexts, VersionIsTheNameTheNumberAndOneLineOnWhatItIs) {
    const std::string text = read({"--version"}).text;
    // Stops the test on a mismatch, because substr below throws when the text is shorter than the
    // prefix.
    ASSERT_TRUE(text.starts_with("vortane 1.35\n"));
    const std::string rest = text.substr(std::string("vortane 1.35\n").size());
    // Needed beside the next check: on an empty rest, find returns npos and size() - 1 wraps round
    // to the same value, so that check alone would pass.
    EXPECT_FALSE(rest.empty());
    // The first newline must also be the last character, which rules out a second line as well as
    // a missing line end.
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << "one line after the version";
}

// Looks for fixed pieces of the help text rather than comparing it whole, so its wording can
// change as long as these stay.
TEST(CommandLineTexts, HelpNamesTheOptionsTheEnvironmentAndEveryExitStatus) {
    const std::string text = read({"--help"}).text;
    EXPECT_TRUE(text.starts_with("Usage: vortane [OPTION]...\n"));
    // The exit statuses are searched with two blanks on either side, so that the digits in "0.1 to
    // 100" cannot stand in for them.
    for (const char* needed : {"-h, --help", "-V, --version", "-s, --speed=X", "0.1 to 100", "-a, --adapter=NAME",
                               "vga, ega, cga, mda or hercules", "TERM", "NO_COLOR", "  0  ", "  1  ", "  2  ",
                               "man vortane"}) {
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
    }
    // Walks the text line by line; start is the first character of the current line.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // The length leaves out the newline: the usage line has its newline at 26, so it counts 26
        // characters. It is a count of bytes, equal to columns as long as the help is plain ASCII.
        EXPECT_LE(end - start, 79u) << "a line fits a terminal of 80 columns: " << text.substr(start, end - start);
        // Steps over the newline, from 26 to 27 after the usage line; a blank line just counts as
        // length 0.
        start = end + 1;
    }
}

}  // namespace term_options_test
