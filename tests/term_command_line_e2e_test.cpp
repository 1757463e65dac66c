// The real program given options on its own terminal: it answers on its standard streams and never touches the terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace term_command_line_e2e_test {

// What one run left behind: its status, its two standard streams and every byte it sent to the terminal.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    std::string terminal;
    termios before{};
    termios after{};
};

std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

// Reads the terminal's output up to a marker written after the program ended; what came before it is the program's.
std::string terminal_output_before(int master, int slave) {
    const std::string marker = "[end of run]";
    EXPECT_EQ(write(slave, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
    std::string bytes;
    while (bytes.find(marker) == std::string::npos) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) {
            ADD_FAILURE() << "the terminal's output never reached the marker";
            return bytes;
        }
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes.substr(0, bytes.find(marker));
}

// Runs vortane with arguments in a session of its own whose controlling terminal is a fresh pty,
// its standard output and error on pipes (or standard output on stdout_path).
Outcome run(const std::vector<std::string>& arguments, const char* stdout_path = nullptr) {
    Outcome outcome;
    int master = -1;
    int slave = -1;
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    tcgetattr(slave, &outcome.before);
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        const int stdout_fd = stdout_path != nullptr ? open(stdout_path, O_WRONLY) : out[1];
        dup2(stdout_fd, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(VORTANE_BINARY)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        setenv("TERM", "xterm-256color", 1);
        execv(VORTANE_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outcome.out = read_all(out[0]);
    outcome.err = read_all(err[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    tcgetattr(slave, &outcome.after);
    outcome.terminal = terminal_output_before(master, slave);
    close(out[0]);
    close(err[0]);
    close(master);
    close(slave);
    return outcome;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out_starts;  // "" when standard output must stay empty
    const char* err;         // standard error, whole
};

// Names each case by its arguments in the test list.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "vortane";
    for (const auto& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
}

class AnsweringOptions : public testing::TestWithParam<Case> {};

TEST_P(AnsweringOptions, AnswerOnTheStandardStreamsAndLeaveTheTerminalAlone) {
    const Case& c = GetParam();
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(outcome.out.starts_with(c.out_starts)) << outcome.out;
    if (c.out_starts[0] == '\0') {
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.terminal, "") << "no query, no drawing";
    EXPECT_TRUE(same_settings(outcome.before, outcome.after));
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnsweringOptions,
    testing::Values(Case{{"--help"}, 0, "Usage: vortane [OPTION]...\n", ""},
                    Case{{"-h"}, 0, "Usage: vortane [OPTION]...\n", ""},
                    Case{{"--speed=4", "--help"}, 0, "Usage: vortane [OPTION]...\n", ""},
                    Case{{"--version"}, 0, "vortane 1.35\n", ""},
                    Case{{"-V"}, 0, "vortane 1.35\n", ""},
                    Case{{"--x"}, 2, "",
                         "vortane: unrecognized option '--x'\nTry 'vortane --help' for more information.\n"},
                    Case{{"now"}, 2, "", "vortane: extra operand 'now'\nTry 'vortane --help' for more information.\n"},
                    Case{{"--speed=0"}, 2, "",
                         "vortane: invalid speed '0': give a number from 0.1 to 100\n"
                         "Try 'vortane --help' for more information.\n"},
                    Case{{"-s", "nan"}, 2, "",
                         "vortane: invalid speed 'nan': give a number from 0.1 to 100\n"
                         "Try 'vortane --help' for more information.\n"},
                    Case{{"--adapter=x"}, 2, "",
                         "vortane: invalid adapter 'x': choose vga, ega, cga, mda or hercules\n"
                         "Try 'vortane --help' for more information.\n"},
                    Case{{"-a"}, 2, "",
                         "vortane: option requires an argument -- 'a'\n"
                         "Try 'vortane --help' for more information.\n"},
                    Case{{"--speed"}, 2, "",
                         "vortane: option '--speed' requires an argument\n"
                         "Try 'vortane --help' for more information.\n"}));

TEST(AnsweringOptions, AFailedWriteOfTheHelpIsReportedWithStatusOne) {
    const Outcome outcome = run({"--help"}, "/dev/full");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vortane: write error: No space left on device\n");
    EXPECT_EQ(outcome.terminal, "");
}

}  // namespace term_command_line_e2e_test
