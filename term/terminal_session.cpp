// Opening the terminal with its restore in place first, and the one way of giving it back.
#include "term/terminal_session.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "term/device/messages.h"

namespace term {

namespace {

// The user is left with the run's settings (no echo): says so, and how to mend them. EIO
// says the terminal is gone (hung up), or no longer the run's: nobody is there to tell.
void tell_settings_refused() {
    if (errno != EIO) {
        tell_user(std::string("the terminal refused its settings back (") + std::strerror(errno) +
                  "); stty sane resets them");
    }
}

}  // namespace

TerminalSession::~TerminalSession() {
    if (present_ && !ended_) {
        signals_.give_back_now();
    }
    signals_.remove();
}

TerminalSession::Opened TerminalSession::open() {
    return take(tty_.open());
}

TerminalSession::Opened TerminalSession::adopt(int fd) {
    return take(tty_.adopt(fd));
}

TerminalSession::Opened TerminalSession::take(bool opened) {
    if (!opened) {
        return Opened::absent;
    }
    // From the first change of the settings on, a signal must put them back.
    if (!signals_.reserve(tty_.fd())) {
        return Opened::unrestorable;
    }
    present_ = true;
    signals_.install(tty_.saved(), tty_.lock_fd());
    signals_.set_actions(&actions_);
    tty_.report_settings_to(&signals_);
    input_.attach(tty_.fd(), &signals_);
    return Opened::ready;
}

void TerminalSession::put_cursor_back_after_start(const Caps& caps, TerminalSize size) {
    start_caps_ = &caps;
    start_size_ = size;
}

void TerminalSession::put_start_cursor_back() {
    if (start_caps_ == nullptr) {
        return;
    }
    std::string keys;  // the input keeps them
    const Answers answers = answers_from(input_.start_replies(), input_.start_plan(), *start_caps_, start_size_, keys);
    if (answers.cursor_known) {
        signals_.write_in_restore(with_params(start_caps_->cursor_address, answers.cursor_row, answers.cursor_column));
    }
}

void TerminalSession::give_terminal_back(bool with_keys) {
    signals_.write_restore_bytes();
    input_.finish_answers();
    put_start_cursor_back();
    if (with_keys) {
        input_.give_back();
    }
    if (!signals_.put_user_settings_back()) {
        tell_settings_refused();
    }
}

void TerminalSession::end() {
    if (present_) {
        input_.give_back();
        if (!tty_.restore()) {
            tell_settings_refused();
        }
    }
    ended_ = true;
    signals_.remove();
}

}  // namespace term
