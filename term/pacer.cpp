// Frame-boundary pacing with clock_nanosleep, and keys for the run-time error's "Hit any key".
#include "term/pacer.h"

#include <time.h>

#include <cerrno>

#include "term/model_page.h"
#include "term/terminal_screen.h"
#include "term/tty.h"

namespace term {

namespace {

constexpr int64_t ns_per_s = 1'000'000'000;
constexpr uint16_t enter_key = 0x1C0D;  // scan code 1Ch, ASCII CR

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * ns_per_s + now.tv_nsec;
}

}  // namespace

Pacer::Pacer(model::Machine& machine, TerminalScreen* screen, Tty* tty)
    : machine_(machine), screen_(screen), tty_(tty) {}

void Pacer::start() {
    origin_ns_ = monotonic_ns() - machine_.now_ns();
    next_frame_ns_ = machine_.frame_start(machine_.now_ns()) + machine_.frame_ns();
}

// Virtual time runs ahead freely inside a frame. Crossing a frame boundary waits
// for the real clock to reach it and shows there what the frame before produced;
// frames skipped by a long wait (a poll for the next tick) held no changes, so
// they are only waited through, up to the frame that virtual time has reached.
void Pacer::advanced(int64_t now_ns) {
    if (now_ns < next_frame_ns_) {
        return;
    }
    show_frame_at(next_frame_ns_);
    const int64_t frame_ns = machine_.frame_start(now_ns);
    if (frame_ns > next_frame_ns_) {
        sleep_until(frame_ns);
    }
    next_frame_ns_ = frame_ns + machine_.frame_ns();
}

void Pacer::finish() {
    sleep_until(next_frame_ns_);
    if (screen_ != nullptr) {
        read_page(machine_, page_);
        screen_->finish(page_);
    }
}

void Pacer::show_frame_at(int64_t frame_ns) {
    sleep_until(frame_ns);
    if (screen_ != nullptr) {
        read_page(machine_, page_);
        screen_->frame(page_);
    }
}

bool Pacer::key_wanted(uint16_t& key) {
    if (tty_ == nullptr || tty_->fd() < 0) {
        key = enter_key;
        return true;
    }
    if (!key_mode_) {
        tty_->enter_key_mode();
        key_mode_ = true;
    }
    unsigned char typed = 0;
    if (!tty_->read_key(typed)) {
        return false;
    }
    key = typed;
    return true;
}

void Pacer::sleep_until(int64_t virtual_ns) {
    const int64_t real_ns = origin_ns_ + virtual_ns;
    const timespec at{static_cast<time_t>(real_ns / ns_per_s), static_cast<long>(real_ns % ns_per_s)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace term
