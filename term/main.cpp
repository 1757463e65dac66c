// vortane for a Unix terminal: the program runs on the PC model, whose screen is drawn onto /dev/tty.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/runtime.h"
#include "model/machine.h"
#include "term/emergency_restore.h"
#include "term/model_page.h"
#include "term/pacer.h"
#include "term/start_mode.h"
#include "term/stdout_sink.h"
#include "term/terminal_caps.h"
#include "term/terminal_screen.h"
#include "term/tty.h"

namespace {

constexpr int reply_timeout_ms = 250;
constexpr int colours_for_colour_adapter = 8;

// Colour needs a terminal with 8 colours or more, and no NO_COLOR wish.
term::Display display_of(const term::Caps& caps) {
    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour_refused = no_colour != nullptr && no_colour[0] != '\0';
    return caps.colours >= colours_for_colour_adapter && !colour_refused ? term::Display::colour
                                                                         : term::Display::monochrome;
}

// A standard handle is the console only when it is the controlling terminal itself.
model::Stream stream_of(int fd, const term::Tty& tty) {
    struct stat handle {};
    if (fstat(fd, &handle) != 0) {
        return model::Stream::device;
    }
    if (tty.fd() >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0)) {
        return model::Stream::console;
    }
    return S_ISCHR(handle.st_mode) ? model::Stream::device : model::Stream::file;
}

// The Linux console misreads the mode request, so it is only asked of other terminals.
bool may_ask_for_sync() {
    const char* name = std::getenv("TERM");
    return name != nullptr && std::strncmp(name, "linux", 5) != 0 && std::strcmp(name, "dumb") != 0;
}

term::MotionRules motion_rules(const term::Caps& caps, const termios& settings) {
    const bool newline_returns = (settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR);
    const bool tabs_expanded = (settings.c_oflag & TABDLY) == TAB3;
    return {&caps, newline_returns, tabs_expanded ? 0 : caps.tab_width};
}

// What the terminal is, as far as the run needs to know before it starts.
struct Terminal {
    term::Tty tty;
    bool present = false;
    term::Caps caps;
    term::Display display = term::Display::monochrome;
    term::TerminalSize size;
    term::Answers answers;
};

void look_at(Terminal& terminal) {
    terminal.present = terminal.tty.open();
    if (!terminal.present) {
        return;
    }
    // From the first change of the settings on, a signal must put them back.
    term::install_emergency_restore(terminal.tty.fd(), &terminal.tty.saved());
    const bool have_caps = term::load_caps(terminal.tty.fd(), terminal.caps);
    terminal.display = have_caps ? display_of(terminal.caps) : term::Display::monochrome;
    terminal.size = terminal.tty.size();
    terminal.answers = terminal.tty.query(have_caps && may_ask_for_sync(), reply_timeout_ms);
}

// Puts the machine in the mode the terminal's size stands for, with the cursor where the terminal has it.
void set_the_stage(model::Machine& machine, const Terminal& terminal) {
    const term::StartMode mode = term::start_mode_for(terminal.display, terminal.size.rows,
                                                      terminal.size.columns, terminal.answers.cursor_known);
    if (mode.mode != machine.mode() || mode.rows != machine.rows()) {
        machine.set_mode(mode.mode, mode.rows);
    }
    if (mode.supported) {
        term::mark_unknown_rows(machine);
        machine.set_cursor(static_cast<uint8_t>(terminal.answers.cursor_row),
                           static_cast<uint8_t>(terminal.answers.cursor_column));
    }
    machine.set_output_sink([](uint16_t handle, const char* data, uint16_t length) {
        return term::write_to_fd(handle, data, length);
    });
}

std::unique_ptr<term::TerminalScreen> open_screen(Terminal& terminal, const model::Machine& machine) {
    term::PageView start;
    term::read_page(machine, start);
    const term::Answers& answers = terminal.answers;
    const term::ScreenSetup setup{
        terminal.display, motion_rules(terminal.caps, terminal.tty.saved()), terminal.size,
        answers.cursor_known ? term::Place{answers.cursor_row, answers.cursor_column} : term::Place{},
        answers.sync_known || terminal.caps.has_sync_extension};
    return std::make_unique<term::TerminalScreen>(terminal.tty, terminal.caps, setup, start);
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported like any other

    Terminal terminal;
    look_at(terminal);
    model::Config config;
    config.adapter = terminal.display == term::Display::colour ? model::Adapter::vga : model::Adapter::mda;
    config.stdout_stream = stream_of(STDOUT_FILENO, terminal.tty);
    config.stdin_stream = stream_of(STDIN_FILENO, terminal.tty);
    model::Machine machine(config);
    set_the_stage(machine, terminal);

    std::unique_ptr<term::TerminalScreen> screen;
    if (terminal.present) {
        screen = open_screen(terminal, machine);
        terminal.tty.enter_run_mode();
    }
    term::Pacer pacer(machine, screen.get(), terminal.present ? &terminal.tty : nullptr);
    machine.set_host(&pacer);
    pacer.start();
    const int status = machine.run(program_start);
    pacer.finish();
    machine.set_host(nullptr);
    terminal.tty.restore();
    term::remove_emergency_restore();
    return status;
}
