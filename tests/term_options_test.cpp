// The command line: which arguments run the program, which answer with help or the version, and how the rest are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/options.h"

namespace {

using term::Action;

term::CommandLine read(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "vortane");
    return term::read_command_line(static_cast<int>(arguments.size()), arguments.data());
}

struct Case {
    std::vector<const char*> arguments;
    Action action;
    const char* complaint;  // the first line on standard error, for a usage error
};

// Names each case by its arguments in the test list.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "vortane";
    for (const auto& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
}

class CommandLineTable : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, ChoosesTheActionAndTheComplaint) {
    const Case& c = GetParam();
    const term::CommandLine command = read(c.arguments);
    EXPECT_EQ(command.action, c.action);
    if (c.action == Action::usage_error) {
        EXPECT_EQ(command.text, std::string(c.complaint) + "\nTry 'vortane --help' for more information.\n");
        EXPECT_EQ(command.status, 2);
    } else {
        EXPECT_EQ(command.status, 0);
    }
}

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
        Case{{"-xh"}, Action::usage_error, "vortane: invalid option -- 'x'"}));

TEST(CommandLineTexts, VersionIsTheNameTheNumberAndOneLineOnWhatItIs) {
    const std::string text = read({"--version"}).text;
    ASSERT_TRUE(text.starts_with("vortane 1.35\n"));
    const std::string rest = text.substr(std::string("vortane 1.35\n").size());
    EXPECT_FALSE(rest.empty());
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << "one line after the version";
}

TEST(CommandLineTexts, HelpNamesTheOptionsTheEnvironmentAndEveryExitStatus) {
    const std::string text = read({"--help"}).text;
    EXPECT_TRUE(text.starts_with("Usage: vortane [OPTION]\n"));
    for (const char* needed : {"-h, --help", "-V, --version", "TERM", "NO_COLOR", "  0  ", "  1  ", "  2  ",
                               "man vortane"}) {
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
    }
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        EXPECT_LE(end - start, 79u) << "a line fits a terminal of 80 columns: " << text.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
