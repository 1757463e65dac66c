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

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported like any other

    term::Tty tty;
    const bool have_tty = tty.open();
    term::Caps caps;
    const bool have_caps = have_tty && term::load_caps(tty.fd(), caps);
    const term::Display display = have_caps ? display_of(caps) : term::Display::monochrome;
    const term::TerminalSize size = tty.size();
    term::Answers answers;
    if (have_tty) {
        answers = tty.query(have_caps && may_ask_for_sync(), reply_timeout_ms);
    }

    model::Config config;
    config.adapter = display == term::Display::colour ? model::Adapter::vga : model::Adapter::mda;
    config.stdout_stream = stream_of(STDOUT_FILENO, tty);
    config.stdin_stream = stream_of(STDIN_FILENO, tty);
    model::Machine machine(config);
    const term::StartMode mode = term::start_mode_for(display, size.rows, size.columns, answers.cursor_known);
    if (mode.mode != machine.mode() || mode.rows != machine.rows()) {
        machine.set_mode(mode.mode, mode.rows);
    }
    if (mode.supported) {
        term::mark_unknown_rows(machine);
        machine.set_cursor(static_cast<uint8_t>(answers.cursor_row), static_cast<uint8_t>(answers.cursor_column));
    }
    machine.set_output_sink([](uint16_t handle, const char* data, uint16_t length) {
        return term::write_to_fd(handle, data, length);
    });

    std::unique_ptr<term::TerminalScreen> screen;
    if (have_tty) {
        term::PageView start;
        term::read_page(machine, start);
        const term::ScreenSetup setup{
            display, motion_rules(caps, tty.saved()), size,
            answers.cursor_known ? term::Place{answers.cursor_row, answers.cursor_column} : term::Place{},
            answers.sync_known || caps.has_sync_extension};
        screen = std::make_unique<term::TerminalScreen>(tty, caps, setup, start);
        tty.enter_run_mode();
        term::install_emergency_restore(tty.fd(), &tty.saved());
    }

    term::Pacer pacer(machine, screen.get(), have_tty ? &tty : nullptr);
    machine.set_host(&pacer);
    pacer.start();
    const int status = machine.run(program_start);
    pacer.finish();
    machine.set_host(nullptr);
    tty.restore();
    term::remove_emergency_restore();
    return status;
}
