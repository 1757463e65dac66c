// Benchmark: runs build/vortane on a pty into libvterm and prints its timing, CPU share, peak memory and output figures.
//
// Usage: vortane_bench [rows columns] [mono] [sync] [nostatus] [link BYTES_PER_SECOND] [latency MS]
//                      [--speed=X] [--adapter=NAME]
//   mono: sets NO_COLOR=1, which selects MDA timing unless an adapter is chosen;
//   --speed=X, --adapter=NAME: given to vortane (as is any argument starting with "-"); the
//         modelled figures follow the adapter and the speed;
//   sync: the terminal answers that it has synchronized update, so every frame is wrapped in it;
//   nostatus: the terminal does not answer status requests (CSI 5n);
//   link: the pty is drained at that rate, as a serial line would carry it (1,920 for 19,200
//         baud), with the terminal's answers in order; a fast run is made first to compare its end;
//   latency: the terminal's answers reach the program MS later, as over a link with that round
//         trip and bandwidth to spare (or from a terminal slow to answer); compared likewise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/adapters.h"
#include "model/machine.h"
#include "term/layout.h"
#include "term_pty_harness.h"

namespace {

constexpr double tick_s = 65536.0 / 1193182.0;
constexpr int pause_ticks = 90;
constexpr int rises_per_cell = 4;    // of the retrace bit, before each cell the wipe writes
constexpr int cells_per_row = 80;    // the wipe writes 80 cells a row, whatever the page's width
constexpr int64_t long_gap_ns = 1'000'000'000;  // at the PC's own speed; it shrinks with the speed
constexpr int64_t frame_gap_ns = 4'000'000;
const std::string status_request = "\033[5n";  // each frame ends with one where the terminal answers them

double seconds(int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct Figures {
    int status = -1;
    double panel_s = 0;   // from the start to the panel's last byte
    double pause_s = 0;   // from the panel's frame to the wipe's first
    double wipe_s = 0;    // from the wipe's first byte to its last, as the terminal received them
    double end_s = 0;     // the run's last byte, since the program started
    size_t frames = 0;
    uint64_t wipe_bytes = 0;
    uint64_t run_bytes = 0;
    uint64_t writes = 0;  // write calls during the wipe
    size_t reads = 0;     // reads of the pty during the wipe
    double cpu_s = 0;
    double wall_s = 0;
    int64_t peak_resident_kib = 0;  // the program's largest resident set
};

bool measure(const pty_harness::Script& script, double speed, Figures& figures) {
    pty_harness::Session run(script);
    figures.status = run.execute(VORTANE_BINARY);
    const auto& reads = run.chunks();
    const auto chunks = run.bursts(frame_gap_ns);
    // The burst that completes the title: on a slow line it comes a byte or two a read.
    size_t panel = chunks.size();
    std::string so_far;
    for (size_t i = 0; i < chunks.size() && panel == chunks.size(); ++i) {
        so_far += chunks[i].bytes;
        if (so_far.find("Vortane") != std::string::npos) panel = i;
    }
    size_t wipe = chunks.size();
    for (size_t i = panel + 1; i < chunks.size(); ++i) {
        if (chunks[i].at_ns - chunks[i - 1].last_ns > static_cast<int64_t>(long_gap_ns / speed)) {
            wipe = i;
            break;
        }
    }
    if (panel == chunks.size() || wipe == chunks.size()) {
        std::printf("could not find the panel and the wipe in the output (status %d)\n", figures.status);
        return false;
    }
    std::string wipe_output;
    for (size_t i = wipe; i < chunks.size(); ++i) {
        wipe_output += chunks[i].bytes;
    }
    figures.wipe_bytes = wipe_output.size();
    // Frames that end with a status request are told by it; otherwise by the gaps between them.
    // Not every frame asks; on a slow line a frame comes in many reads, but each asks there.
    const size_t requests = count_of(wipe_output, status_request);
    figures.frames = script.link_bytes_per_s > 0 && requests > 0 ? requests : chunks.size() - wipe;
    for (const auto& read : reads) {
        figures.reads += read.at_ns >= chunks[wipe].at_ns;
        figures.run_bytes += read.bytes.size();
    }
    figures.panel_s = seconds(chunks[panel].last_ns);
    figures.pause_s = seconds(chunks[wipe].at_ns - chunks[panel].at_ns);  // both shown at a frame's start
    figures.wipe_s = seconds(chunks.back().last_ns - chunks[wipe].at_ns);
    figures.end_s = seconds(chunks.back().last_ns);
    figures.cpu_s = static_cast<double>(run.usage().ru_utime.tv_sec + run.usage().ru_stime.tv_sec) +
                    static_cast<double>(run.usage().ru_utime.tv_usec + run.usage().ru_stime.tv_usec) / 1e6;
    figures.wall_s = seconds(run.wall_ns());
    figures.peak_resident_kib = run.peak_resident_kib();
    figures.writes =
        run.writes_by(run.wall_ns()) - run.writes_by(chunks[wipe].at_ns - static_cast<int64_t>(long_gap_ns / speed / 2));
    return true;
}

std::string format_speed(double speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", speed);
    return text;
}

struct AdapterName {
    const char* option;
    const char* shown;
    model::Adapter adapter;
};

constexpr AdapterName adapter_names[] = {
    {"vga", "VGA", model::Adapter::vga}, {"ega", "EGA", model::Adapter::ega},
    {"cga", "CGA", model::Adapter::cga}, {"mda", "MDA", model::Adapter::mda},
    {"hercules", "Hercules", model::Adapter::hercules},
};

void print(const pty_harness::Script& script, const AdapterName& adapter, double speed, const Figures& f) {
    // The modelled display's own figures for the mode the terminal's size is laid over: a rise
    // per displayed line on a colour adapter, one per line on a monochrome one; in real time, at
    // the speed the PC runs.
    const term::Layout layout = term::layout_for(adapter.adapter, script.rows, script.columns, {0, 0});
    model::Machine display({.adapter = adapter.adapter});
    display.set_mode(layout.mode, layout.rows);
    const double frame_s = seconds(display.frame_ns()) / speed;
    const bool mono = model::is_monochrome(adapter.adapter);
    const int wipe_rises = rises_per_cell * cells_per_row * layout.rows;
    const int window_cells = script.rows * script.columns;
    const double modelled_wipe_s =
        frame_s * wipe_rises / (mono ? display.lines_per_frame() : display.displayed_lines());
    const double pause_tick_s = tick_s / speed;
    std::string link = "a fast pty";
    if (script.reply_delay_ms > 0) {
        link = "a fast pty whose answers come " + std::to_string(script.reply_delay_ms) + " ms late";
    }
    if (script.link_bytes_per_s > 0) {
        link = "a pty drained at " + std::to_string(script.link_bytes_per_s) + " bytes/s (" +
               std::to_string(script.link_bytes_per_s * 10) + " baud)";
    }
    const std::string at_speed = speed == 1.0 ? "" : ", at speed " + format_speed(speed);
    std::printf("terminal %dx%d over the %dx%d page, %s timing%s%s%s, on %s, exit status %d\n", script.columns,
                script.rows, layout.columns, layout.rows, adapter.shown, at_speed.c_str(), script.reports_sync ? ", synchronized update" : "",
                script.answers_status ? "" : ", no status answers", link.c_str(),
                WIFEXITED(f.status) ? WEXITSTATUS(f.status) : -1);
    std::printf("panel: %.1f ms after the start\n", f.panel_s * 1000);
    std::printf("pause: %.3f s (modelled %d ticks = %.3f s; allowed %.3f-%.3f s)\n", f.pause_s, pause_ticks,
                pause_ticks * pause_tick_s, 89 * pause_tick_s, 90 * pause_tick_s);
    std::printf("wipe:  %.3f s from its first frame to its last, %zu frames (modelled %.3f s, %.1f frames of %.2f ms; %+.1f %%)\n",
                f.wipe_s, f.frames, modelled_wipe_s, modelled_wipe_s / frame_s, frame_s * 1e3,
                100.0 * (f.wipe_s - modelled_wipe_s) / modelled_wipe_s);
    std::printf("cpu:   %.4f s of %.3f s wall = %.2f %%\n", f.cpu_s, f.wall_s, 100.0 * f.cpu_s / f.wall_s);
    std::printf("memory: %.1f MB resident at most\n", static_cast<double>(f.peak_resident_kib) / 1024.0);
    std::printf("bytes: %llu during the wipe = %.2f per wiped cell of the window (%d cells); %llu in the whole run\n",
                static_cast<unsigned long long>(f.wipe_bytes), static_cast<double>(f.wipe_bytes) / window_cells,
                window_cells, static_cast<unsigned long long>(f.run_bytes));
    std::printf("writes during the wipe: %llu for %zu frames (write calls from /proc/<pid>/io; %zu reads here)\n",
                static_cast<unsigned long long>(f.writes), f.frames, f.reads);
}

}  // namespace

int main(int argc, char** argv) {
    pty_harness::Script script;
    bool mono = false;
    double speed = 1.0;
    const AdapterName* chosen = nullptr;
    if (argc >= 3 && std::atoi(argv[1]) > 0) {
        script.rows = std::atoi(argv[1]);
        script.columns = std::atoi(argv[2]);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        mono = mono || word == "mono";
        script.reports_sync = script.reports_sync || word == "sync";
        script.answers_status = script.answers_status && word != "nostatus";
        if (word == "link" && i + 1 < argc) {
            script.link_bytes_per_s = std::atoll(argv[++i]);
        }
        if (word == "latency" && i + 1 < argc) {
            script.reply_delay_ms = std::atoll(argv[++i]);
        }
        if (word.starts_with("-")) {
            script.arguments.push_back(word);  // for vortane itself
        }
        if (word.starts_with("--speed=")) {
            speed = std::atof(word.c_str() + 8);
        }
        for (const AdapterName& name : adapter_names) {
            if (word == std::string("--adapter=") + name.option) {
                chosen = &name;
            }
        }
    }
    if (mono) {
        script.environment.push_back({"NO_COLOR", "1"});
    }
    const AdapterName& adapter = chosen != nullptr ? *chosen : adapter_names[mono ? 3 : 0];
    script.user_lines = "$ vortane\r\n";
    script.timeout_ms = 600'000;  // a huge window under the sanitizers takes a while

    Figures fast;
    pty_harness::Script fast_script = script;
    fast_script.link_bytes_per_s = 0;
    fast_script.reply_delay_ms = 0;
    if (!measure(fast_script, speed, fast)) {
        return 1;
    }
    print(fast_script, adapter, speed, fast);
    if (script.link_bytes_per_s <= 0 && script.reply_delay_ms <= 0) {
        return 0;
    }
    Figures slow;
    if (!measure(script, speed, slow)) {
        return 1;
    }
    std::printf("\n");
    print(script, adapter, speed, slow);
    std::printf("end:   %.3f s after the start, %+.3f s against the fast run's %.3f s\n", slow.end_s,
                slow.end_s - fast.end_s, fast.end_s);
    return 0;
}
