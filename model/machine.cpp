// The machine as a whole: building it, setting the stage, running the program and reading back what happened.
#include "model/machine.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "model/machine_state.h"
#include "platform/bios_data_area.h"

namespace model {

namespace {
Machine* current_machine = nullptr;
}

void Machine::State::advance_to(int64_t time_ns) {
    if (time_ns <= now_ns) return;
    now_ns = time_ns;
    timer.catch_up(memory, now_ns, interrupts_enabled);
    if (host != nullptr) host->advanced(now_ns);
}

Machine::Machine(const Config& config) : s_(std::make_unique<State>(config)) {
    s_->video.set_mode(*find_mode(config.adapter, start_mode(config.adapter), default_text_rows));
    s_->memory.set_bda_dword(bda::timer_ticks, config.start_ticks);
    s_->previous_current = current_machine;
    current_machine = this;
}

Machine::~Machine() {
    if (current_machine == this) current_machine = s_->previous_current;
}

Machine& Machine::current() {
    if (current_machine == nullptr) {
        std::fputs("model::Machine::current(): no machine has been built\n", stderr);
        std::abort();
    }
    return *current_machine;
}

// --- Setting the stage.

void Machine::set_mode(uint8_t mode, uint8_t rows) {
    const ModeInfo* info = find_mode(s_->config.adapter, mode, rows);
    if (info == nullptr) throw std::invalid_argument("the adapter has no such video mode");
    s_->video.set_mode(*info);
}

void Machine::set_cursor(uint8_t row, uint8_t column) { s_->video.set_cursor(s_->video.active_page(), row, column); }
void Machine::set_cursor_shape(uint16_t shape) { s_->video.set_cursor_shape(shape); }
void Machine::select_page(uint8_t page) { s_->video.select_page(page); }

void Machine::put_text(uint8_t row, uint8_t column, std::string_view text, uint8_t attribute) {
    const ModeInfo& mode = s_->video.mode();
    int index = row * mode.columns + column;
    for (char c : text) {
        if (index >= mode.rows * mode.columns) return;
        const auto r = static_cast<uint8_t>(index / mode.columns);
        const auto col = static_cast<uint8_t>(index % mode.columns);
        s_->video.set_cell(s_->video.active_page(), r, col,
                           static_cast<uint16_t>(static_cast<uint8_t>(c) | attribute << 8));
        ++index;
    }
}

void Machine::poke_bda_byte(uint16_t offset, uint8_t value) { s_->memory.set_bda_byte(offset, value); }
void Machine::poke_bda_word(uint16_t offset, uint16_t value) { s_->memory.set_bda_word(offset, value); }
void Machine::push_key(uint16_t key) { s_->keyboard.push(key); }
void Machine::fail_stdout(uint16_t dos_error) { s_->dos.fail_stdout(dos_error); }
void Machine::set_output_sink(OutputSink sink) { s_->dos.set_sink(std::move(sink)); }
void Machine::set_host(Host* host) { s_->host = host; }

// --- Running the program.

int Machine::run(void (*entry)()) {
    try {
        entry();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    s_->exit_status = 0;
    return 0;
}

// --- The clock and the CRT.

int64_t Machine::now_ns() const { return s_->now_ns; }
void Machine::advance_to(int64_t time_ns) { s_->advance_to(time_ns); }

int64_t Machine::line_ns() const { return crt::line_ns(*s_->timing); }
int64_t Machine::frame_ns() const { return crt::frame_ns(*s_->timing); }
int Machine::lines_per_frame() const { return static_cast<int>(s_->timing->total_lines); }
int Machine::displayed_lines() const { return static_cast<int>(s_->timing->displayed_lines); }
int64_t Machine::frame_start(int64_t time_ns) const { return crt::frame_start(*s_->timing, time_ns); }

// A stuck status port reads FFh: bit 0 is always 1 and never rises.
bool Machine::retrace_at(int64_t time_ns) const {
    return s_->config.retrace_stuck || crt::retrace_at(*s_->timing, time_ns);
}

uint64_t Machine::retrace_rises(int64_t from_ns, int64_t to_ns) const {
    return s_->config.retrace_stuck ? 0 : crt::rises_in(*s_->timing, from_ns, to_ns);
}

int64_t Machine::next_retrace_rise(int64_t after_ns) const {
    if (s_->config.retrace_stuck) return std::numeric_limits<int64_t>::max();
    return crt::next_rise(*s_->timing, after_ns);
}

// --- What happened.

const std::vector<VideoWrite>& Machine::video_writes() const { return s_->video_writes; }
const std::vector<FlagChange>& Machine::interrupt_changes() const { return s_->interrupt_changes; }
bool Machine::interrupts_enabled() const { return s_->interrupts_enabled; }
uint32_t Machine::ticks() const { return s_->memory.bda_dword(bda::timer_ticks); }
uint8_t Machine::bda_peek(uint16_t offset) const { return s_->memory.bda_byte(offset); }
uint16_t Machine::bda_peek_word(uint16_t offset) const { return s_->memory.bda_word(offset); }

Adapter Machine::adapter() const { return s_->config.adapter; }
uint8_t Machine::mode() const { return s_->video.mode().mode; }
bool Machine::text_mode() const { return s_->video.mode().text; }
uint8_t Machine::columns() const { return s_->video.mode().columns; }
uint8_t Machine::rows() const { return s_->video.mode().rows; }
uint8_t Machine::active_page() const { return s_->video.active_page(); }
uint16_t Machine::cell(uint8_t row, uint8_t column) const { return s_->video.cell(active_page(), row, column); }

uint16_t Machine::cell_on_page(uint8_t page, uint8_t row, uint8_t column) const {
    return s_->video.cell(page, row, column);
}

std::string Machine::row_text(uint8_t row) const {
    std::string text;
    for (uint8_t column = 0; column < columns(); ++column) text += static_cast<char>(cell(row, column) & 0xFF);
    return text;
}

uint16_t Machine::video_word(uint16_t segment, uint16_t offset) const { return s_->memory.load_word(segment, offset); }
uint8_t Machine::cursor_row() const { return s_->video.cursor(active_page()).row; }
uint8_t Machine::cursor_column() const { return s_->video.cursor(active_page()).column; }
uint16_t Machine::cursor_shape() const { return s_->video.cursor_shape(); }
bool Machine::cursor_visible() const { return ((cursor_shape() >> 8) & cursor_hidden_bit) == 0; }
int Machine::mode_sets() const { return s_->mode_sets; }
int Machine::palette_loads() const { return s_->palette_loads; }
const uint8_t* Machine::palette() const { return s_->video.palette().data(); }

const std::string& Machine::output(uint16_t handle) const { return s_->dos.output(handle); }
bool Machine::break_checking() const { return s_->dos.break_checking(); }
const std::vector<bool>& Machine::break_settings() const { return s_->dos.break_settings(); }
int Machine::exit_status() const { return s_->exit_status; }
std::size_t Machine::keys_queued() const { return s_->keyboard.queued(); }

}  // namespace model
