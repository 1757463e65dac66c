// The terminal as the modelled display: draws each frame in one write and keeps the emergency restore current.
#pragma once

#include <cstdint>
#include <string>

#include "term/renderer.h"
#include "term/tty.h"

namespace term {

struct ScreenSetup {
    Display display;
    MotionRules rules;
    TerminalSize size;
    Place start_cursor;
    bool synchronized_update;  // wrap each frame in CSI ? 2026 h ... l
};

class TerminalScreen {
public:
    TerminalScreen(Tty& tty, const Caps& caps, const ScreenSetup& setup, const PageView& start);

    // Draws what changed since the last frame, in one write; nothing when nothing changed.
    void frame(const PageView& page);
    // Draws the last frame and gives the terminal back with its attributes reset and
    // the cursor shown, all in the same write.
    void finish(const PageView& page);

    uint64_t bytes_written() const { return bytes_; }
    uint64_t writes() const { return writes_; }

private:
    void follow_resize();
    void prepare_emergency_bytes(const PageView& page);
    void send(std::string& bytes);

    Tty& tty_;
    const Caps& caps_;
    ScreenSetup setup_;
    Renderer renderer_;
    std::string out_;
    Place restore_cursor_{-2, -2};
    uint64_t bytes_ = 0;
    uint64_t writes_ = 0;
};

}  // namespace term
