// Sets the stage the page asks for, runs the program on it and keeps what the display showed.
#include "web/run.h"

#include "console/runtime.h"
#include "main/vortane.h"
#include "model/adapters.h"

namespace web {

namespace {

constexpr uint64_t fnv_offset_basis = 14695981039346656037ULL;
constexpr uint64_t fnv_prime = 1099511628211ULL;

class Fnv1a {
public:
    void add(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * fnv_prime;
        }
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = fnv_offset_basis;
};

void set_the_stage(model::Machine& machine, const RunSetup& setup) {
    if (setup.mode != machine.mode() || setup.rows != machine.rows()) {
        machine.set_mode(setup.mode, setup.rows);
    }
    const std::vector<std::string> lines = visible_scene(setup.scene, machine.rows());
    uint8_t row = 0;
    for (const std::string& line : lines) {
        machine.put_text(row++, 0, line.substr(0, machine.columns()));
    }
    machine.set_cursor(row, 0);
}

}  // namespace

std::vector<std::string> scene_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::vector<std::string> visible_scene(const std::vector<std::string>& scene, int rows) {
    const size_t room = rows > 1 ? static_cast<size_t>(rows - 1) : 0;
    const size_t first = scene.size() > room ? scene.size() - room : 0;
    return {scene.begin() + static_cast<std::ptrdiff_t>(first), scene.end()};
}

RunRecord record_run(const RunSetup& setup) {
    RunRecord record;
    const model::ModeInfo* mode = model::find_mode(setup.adapter, setup.mode, setup.rows);
    if (mode == nullptr || !mode->text) {
        return record;
    }
    model::Machine machine({.adapter = setup.adapter});
    set_the_stage(machine, setup);
    picture::Recorder recorder(machine);
    machine.set_host(&recorder);
    record.exit_status = machine.run([] { program_start(VORTANE, vortane_module_name); });
    recorder.finish();
    machine.set_host(nullptr);
    record.frames = recorder.frames();
    record.frame_period_ns = recorder.frame_period_ns();
    record.valid = true;
    return record;
}

uint64_t frames_hash(const std::vector<picture::Frame>& frames) {
    Fnv1a hash;
    for (const picture::Frame& frame : frames) {
        hash.add(static_cast<uint64_t>(frame.time_ns), 8);
        hash.add(static_cast<uint64_t>(frame.rows), 2);
        hash.add(static_cast<uint64_t>(frame.columns), 2);
        for (uint16_t cell : frame.cells) {
            hash.add(cell, 2);
        }
        hash.add(static_cast<uint64_t>(frame.cursor_row), 1);
        hash.add(static_cast<uint64_t>(frame.cursor_column), 1);
        hash.add(frame.cursor_visible ? 1 : 0, 1);
    }
    return hash.value();
}

}  // namespace web
