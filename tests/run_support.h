// Runs the whole program on a model PC and keeps a picture of the screen taken during the pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/runtime.h"
#include "main/vortane.h"
#include "model/machine.h"

namespace run_support {

constexpr uint16_t blank_07 = 0x0720;  // a space in light grey on black
constexpr int64_t mid_pause_ns = 2'500'000'000;

struct Picture {
    bool taken = false;
    std::vector<std::vector<uint16_t>> cells;  // [row][column] of the active page
    bool cursor_visible = true;
    int cursor_row = -1;
    bool break_checking = true;
    int mode_sets = 0;

    std::string text(int row) const {
        std::string s;
        for (uint16_t cell : cells.at(row)) {
            s += static_cast<char>(cell & 0xFF);
        }
        return s;
    }
    uint8_t attribute(int row, int column) const { return static_cast<uint8_t>(cells.at(row).at(column) >> 8); }
};

// Takes the picture the first time virtual time reaches a given moment.
class Photographer : public model::Host {
public:
    Photographer(model::Machine& machine, int64_t at_ns = mid_pause_ns) : machine_(machine), at_ns_(at_ns) {
        machine.set_host(this);
    }
    ~Photographer() override { machine_.set_host(nullptr); }

    void advanced(int64_t now_ns) override {
        if (!picture.taken && now_ns >= at_ns_) {
            take();
        }
    }

    Picture picture;

private:
    void take() {
        picture.taken = true;
        for (int row = 0; row < machine_.rows(); ++row) {
            std::vector<uint16_t> line;
            for (int column = 0; column < machine_.columns(); ++column) {
                line.push_back(machine_.cell(static_cast<uint8_t>(row), static_cast<uint8_t>(column)));
            }
            picture.cells.push_back(line);
        }
        picture.cursor_visible = machine_.cursor_visible();
        picture.cursor_row = machine_.cursor_row();
        picture.break_checking = machine_.break_checking();
        picture.mode_sets = machine_.mode_sets();
    }

    model::Machine& machine_;
    int64_t at_ns_;
};

inline int run_program(model::Machine& machine) {
    return machine.run([] { program_start(VORTANE, vortane_module_name); });
}

// Forgets the program's state before a test calls its parts, as the start of a run does.
inline void reset_program() {
    runtime_reset(vortane_module_name);
}

inline bool page_is_blank(const model::Machine& machine) {
    for (int row = 0; row < machine.rows(); ++row) {
        for (int column = 0; column < machine.columns(); ++column) {
            if (machine.cell(static_cast<uint8_t>(row), static_cast<uint8_t>(column)) != blank_07) {
                return false;
            }
        }
    }
    return true;
}

inline const std::string title_line = std::string(10, ' ') + "Vortane version 1.35" + std::string(10, ' ');

}  // namespace run_support
