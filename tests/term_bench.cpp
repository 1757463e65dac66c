// Benchmark: runs build/vortane on a pty into libvterm and prints its timing, CPU share and output figures.
//
// Usage: vortane_bench [rows columns] [mono] [sync]
//   mono: sets NO_COLOR=1, which selects MDA timing;
//   sync: the terminal answers that it has synchronized update, so every frame is wrapped in it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/machine.h"
#include "term_pty_harness.h"

namespace {

constexpr double tick_s = 65536.0 / 1193182.0;
constexpr int pause_ticks = 90;
constexpr int wipe_rises = 8000;  // four rises of the retrace bit before each of 2000 cells
constexpr int wiped_cells = 2000;
constexpr int64_t long_gap_ns = 1'000'000'000;
constexpr int64_t frame_gap_ns = 4'000'000;

double seconds(int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    pty_harness::Script script;
    bool mono = false;
    if (argc >= 3) {
        script.rows = std::atoi(argv[1]);
        script.columns = std::atoi(argv[2]);
    }
    for (int i = 1; i < argc; ++i) {
        mono = mono || std::string(argv[i]) == "mono";
        script.reports_sync = script.reports_sync || std::string(argv[i]) == "sync";
    }
    if (mono) {
        script.environment.push_back({"NO_COLOR", "1"});
    }
    script.user_lines = "$ vortane\r\n";
    pty_harness::Session run(script);
    const int status = run.execute(VORTANE_BINARY);

    const auto& reads = run.chunks();
    const auto chunks = run.bursts(frame_gap_ns);
    size_t panel = chunks.size();
    for (size_t i = 0; i < chunks.size() && panel == chunks.size(); ++i) {
        if (chunks[i].bytes.find("Vortane") != std::string::npos) panel = i;
    }
    size_t wipe = chunks.size();
    for (size_t i = panel + 1; i < chunks.size(); ++i) {
        if (chunks[i].at_ns - chunks[i - 1].last_ns > long_gap_ns) {
            wipe = i;
            break;
        }
    }
    if (panel == chunks.size() || wipe == chunks.size()) {
        std::printf("could not find the panel and the wipe in the output (status %d)\n", status);
        return 1;
    }
    uint64_t wipe_bytes = 0;
    for (size_t i = wipe; i < chunks.size(); ++i) {
        wipe_bytes += chunks[i].bytes.size();
    }
    const size_t frames = chunks.size() - wipe;  // bursts of output, each a few milliseconds after the one before
    size_t wipe_reads = 0;
    for (const auto& read : reads) {
        wipe_reads += read.at_ns >= chunks[wipe].at_ns;
    }
    // The modelled display's own figures: a rise per displayed line on VGA, one per line on MDA.
    const model::Machine display({.adapter = mono ? model::Adapter::mda : model::Adapter::vga});
    const double frame_s = seconds(display.frame_ns());
    const double modelled_wipe_s =
        frame_s * wipe_rises / (mono ? display.lines_per_frame() : display.displayed_lines());
    const double pause = seconds(chunks[wipe].at_ns - chunks[panel].at_ns);  // both shown at a frame's start
    // Frames show at their boundaries: from the first wipe frame to the last is the wipe's own time.
    const double wipe_span = seconds(chunks.back().last_ns - chunks[wipe].at_ns);
    const double cpu = static_cast<double>(run.usage().ru_utime.tv_sec + run.usage().ru_stime.tv_sec) +
                       static_cast<double>(run.usage().ru_utime.tv_usec + run.usage().ru_stime.tv_usec) / 1e6;
    std::printf("terminal %dx%d, %s timing%s, exit status %d\n", script.columns, script.rows,
                mono ? "MDA" : "VGA", script.reports_sync ? ", synchronized update" : "",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("pause: %.3f s (modelled %d ticks = %.3f s; allowed %.3f-%.3f s)\n", pause, pause_ticks,
                pause_ticks * tick_s, 89 * tick_s, 90 * tick_s);
    std::printf("wipe:  %.3f s from its first frame to its last, %zu frames (modelled %.3f s, %.1f frames of %.2f ms)\n",
                wipe_span, frames, modelled_wipe_s, modelled_wipe_s / frame_s, frame_s * 1e3);
    std::printf("cpu:   %.4f s of %.3f s wall = %.2f %%\n", cpu, seconds(run.wall_ns()),
                100.0 * cpu / seconds(run.wall_ns()));
    std::printf("bytes: %llu during the wipe = %.2f per wiped cell; %llu in the whole run\n",
                static_cast<unsigned long long>(wipe_bytes), static_cast<double>(wipe_bytes) / wiped_cells,
                [&] { unsigned long long n = 0; for (auto& c : chunks) n += c.bytes.size(); return n; }());
    const uint64_t writes = run.writes_by(run.wall_ns()) - run.writes_by(chunks[wipe].at_ns - long_gap_ns / 2);
    std::printf("writes during the wipe: %llu for %zu frames (write calls from /proc/<pid>/io; %zu reads here)\n",
                static_cast<unsigned long long>(writes), frames, wipe_reads);
    return 0;
}
