// vortane for a Unix terminal: the program runs on the PC model, whose screen is drawn onto /dev/tty.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/runtime.h"
#include "main/vortane.h"
#include "model/machine.h"
#include "term/input/environment_size.h"
#include "term/guard.h"
#include "term/layout.h"
#include "term/pace/line_screen.h"
#include "term/pace/link_pace.h"
#include "term/pace/model_page.h"
#include "term/options.h"
#include "term/pace/pacer.h"
#include "term/pc_choice.h"
#include "term/input/reply_parser.h"
#include "term/input/startup_query.h"
#include "term/device/stdout_sink.h"
#include "term/input/terminal_caps.h"
#include "term/input/terminal_input.h"
#include "term/pace/terminal_screen.h"
#include "term/terminal_session.h"
#include "term/device/terminal_signals.h"
#include "term/device/tty.h"
#include "term/device/messages.h"
#include "term/device/write_fully.h"

namespace {

constexpr int reply_timeout_ms = 250;

// What the command line chose, for the run.
term::RunChoices run_choices;
constexpr int colours_for_colour_adapter = 8;

// Colour needs a terminal with 8 colours or more, and no NO_COLOR wish; the adapter may still be monochrome.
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

term::MotionRules motion_rules(const term::Caps& caps, const termios& settings, bool tabs_verified) {
    const bool newline_returns = (settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR);
    return {&caps, newline_returns, tabs_verified ? caps.tab_width : 0};
}

// What the terminal is, as far as the run needs to know before it starts.
struct Terminal {
    term::TerminalSession session;
    term::Caps caps;
    term::Display display = term::Display::monochrome;
    term::TerminalSize size;
    term::Answers answers;
};

// Asks where the cursor is and, if tabs may be used, where a tab from column 1
// lands, so that tab stops set by the user never misplace a cell; a terminal that
// tells no size is measured. The modes a user may have left on are reset on the way, and
// the cursor then goes back. The tab is only sent when the tty passes it on rather than
// expanding it. A terminal answers in order, so one that has not answered the first status
// request by the time the cursor report comes does not answer it at all, and the run will
// not wait for its answers.
void ask(Terminal& terminal, bool ask_sync) {
    const term::Caps& caps = terminal.caps;
    term::QueryPlan plan;
    plan.ask_sync = ask_sync;
    plan.probe_tabs = caps.tab_width > 0 && !caps.tab.empty() && (terminal.session.tty().saved().c_oflag & TABDLY) != TAB3;
    plan.measure_size = terminal.size.rows <= 0 || terminal.size.columns <= 0;
    if (!terminal.session.tty().enter_query_mode()) {
        term::tell_user("the terminal refused the settings of its start-up query; it is not asked");
        return;
    }
    const term::StartupRequest request = term::startup_request(caps, plan, terminal.size.rows);
    terminal.session.put_cursor_back_after_start(caps, terminal.size);
    terminal.session.tty().write_all(request.bytes);
    const term::ReplyParser& replies =
        terminal.session.input().read_start_answers(plan, reply_timeout_ms, request.shape);
    terminal.session.stop_putting_cursor_back();
    std::string keys;  // the input keeps them, for the shell
    terminal.answers = term::answers_from(replies, plan, caps, terminal.size, keys);
    terminal.size = terminal.answers.size;
    if (terminal.size.rows <= 0 || terminal.size.columns <= 0) {
        terminal.size = term::size_from_environment();
    }
    const term::Answers& answers = terminal.answers;
    if (answers.cursor_known) {
        terminal.session.tty().write_all(term::with_params(caps.cursor_address, answers.cursor_row, answers.cursor_column));
    }
}

// False where the terminal cannot be restored if a signal comes: it is then left alone.
bool look_at(Terminal& terminal) {
    const term::TerminalSession::Opened opened = terminal.session.open();
    if (opened == term::TerminalSession::Opened::unrestorable) {
        term::tell_user("no file descriptor is left to restore the terminal with; it is left as it is");
        return false;
    }
    if (opened == term::TerminalSession::Opened::absent) {
        return true;
    }
    const bool have_caps = term::load_caps(terminal.session.tty().fd(), terminal.caps);
    terminal.display = have_caps ? display_of(terminal.caps) : term::Display::monochrome;
    terminal.size = terminal.session.tty().size();
    if (terminal.caps.addressable()) {
        ask(terminal, have_caps && may_ask_for_sync());
    }
    return true;
}

term::Layout layout_of(const Terminal& terminal, model::Adapter adapter) {
    const term::Answers& answers = terminal.answers;
    return term::layout_for(adapter, terminal.size.rows, terminal.size.columns,
                            answers.cursor_known ? term::Place{answers.cursor_row, answers.cursor_column}
                                                 : term::Place{});
}

// Puts the machine in the mode the layout chose, with the cursor where the page has it.
void set_the_stage(model::Machine& machine, const term::Layout& layout) {
    if (layout.mode != machine.mode() || layout.rows != machine.rows()) {
        machine.set_mode(layout.mode, layout.rows);
    }
    if (layout.text) {
        term::mark_unknown_rows(machine);
        machine.set_cursor(static_cast<uint8_t>(layout.cursor.row), static_cast<uint8_t>(layout.cursor.column));
    }
    machine.set_output_sink([](uint16_t handle, const char* data, uint16_t length) {
        return term::write_to_fd(handle, data, length);
    });
}

std::unique_ptr<term::Screen> open_screen(Terminal& terminal, const model::Machine& machine,
                                          const term::Layout& layout, double speed) {
    if (!terminal.caps.addressable()) {
        return std::make_unique<term::LineScreen>(
            terminal.session.tty(), motion_rules(terminal.caps, terminal.session.tty().saved(), false).newline_returns);
    }
    term::PageView start;
    term::read_page(machine, start);
    const term::Answers& answers = terminal.answers;
    const int64_t real_frame_ns = term::frame_pace(machine.frame_ns(), speed).real_ns;
    const term::ScreenSetup setup{
        terminal.display, motion_rules(terminal.caps, terminal.session.tty().saved(), answers.tabs_verified), terminal.size,
        answers.cursor_known ? term::Place{answers.cursor_row, answers.cursor_column} : term::Place{},
        answers.sync_known || terminal.caps.has_sync_extension, answers.status_known, real_frame_ns,
        layout.start_scroll_rows, term::LinkPace::quick_start_of(terminal.session.input().start_answer_spread_ns(), real_frame_ns),
        terminal.session.input().start_round_trip_ns()};
    return std::make_unique<term::TerminalScreen>(terminal.session.tty(), terminal.session.input(), terminal.session.signals(), terminal.caps, setup,
                                                  start);
}

// Without a terminal nobody sees the modelled screen: what it holds at the end (a run-time
// error's report, say) goes to standard error instead.
void tell_without_terminal(const model::Machine& machine) {
    term::PageView page;
    term::read_page(machine, page);
    const std::string text = term::page_text(page);
    term::write_fully(STDERR_FILENO, text.data(), text.size(), term::wait_forever_ms);
}

int run() {
    const term::RunChoices& choices = run_choices;
    signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported like any other

    Terminal terminal;
    if (!look_at(terminal)) {
        return EXIT_FAILURE;
    }
    const term::PcChoice pc = term::choose_pc(choices.adapter, terminal.display == term::Display::colour);
    terminal.display = pc.display;
    model::Config config;
    config.adapter = pc.adapter;
    config.stdout_stream = stream_of(STDOUT_FILENO, terminal.session.tty());
    config.stdin_stream = stream_of(STDIN_FILENO, terminal.session.tty());
    model::Machine machine(config);
    const term::Layout layout = layout_of(terminal, config.adapter);
    set_the_stage(machine, layout);

    const bool present = terminal.session.present();
    std::unique_ptr<term::Screen> screen;
    if (present) {
        screen = open_screen(terminal, machine, layout, choices.speed);
        if (!terminal.session.tty().enter_run_mode()) {
            term::tell_user("the terminal refused the run's settings; keys typed may show");
        }
    }
    term::KeyReader keys(present ? &terminal.session.tty() : nullptr, present ? &terminal.session.input() : nullptr);
    term::SteadyClock clock(present ? &terminal.session.signals() : nullptr);
    term::Pacer pacer(machine, screen.get(), keys, clock, choices.speed);
    machine.set_host(&pacer);
    pacer.start();
    const int status = machine.run([] { program_start(VORTANE, vortane_module_name); });
    pacer.finish();
    machine.set_host(nullptr);
    if (!present) {
        tell_without_terminal(machine);
    }
    terminal.session.end();
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    const term::CommandLine command = term::read_command_line(argc, argv);
    if (command.action != term::Action::run) {
        return term::answer(command);  // before the terminal is touched at all
    }
    run_choices = command.choices;
    return term::run_guarded(run);
}
