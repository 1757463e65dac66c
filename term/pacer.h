// Runs the model's virtual clock against the real one: sleeps to each frame boundary and shows the frame there.
#pragma once

#include <cstdint>

#include "model/machine.h"
#include "term/clock.h"
#include "term/key_reader.h"
#include "term/page_view.h"

namespace term {

class Screen;

class Pacer : public model::Host {
public:
    // screen may be null: the run then goes on against an unseen model, in real time.
    Pacer(model::Machine& machine, Screen* screen, KeyReader& keys, Clock& clock);

    // Takes the real moment that the machine's present virtual time stands for.
    void start();
    // Shows the last frame at its time and gives the terminal back, once the program has ended.
    void finish();

    void advanced(int64_t now_ns) override;
    bool key_wanted(uint16_t& key) override { return keys_.next(key); }

private:
    int64_t frame_after(int64_t time_ns) const;
    bool awaits_answer() const;
    void show_frame_at(int64_t frame_ns);
    void sleep_until(int64_t virtual_ns);

    model::Machine& machine_;
    Screen* screen_;
    KeyReader& keys_;
    Clock& clock_;
    int64_t origin_ns_ = 0;  // the clock's reading at virtual time 0
    int64_t next_frame_ns_ = 0;
    PageView page_;
};

}  // namespace term
