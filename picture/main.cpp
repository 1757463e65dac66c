// Makes the README's picture: a real run of the program on the PC model, written as an animated SVG.
#include <cstdio>
#include <exception>
#include <fstream>

#include "console/runtime.h"
#include "main/vortane.h"
#include "model/machine.h"
#include "picture/film.h"
#include "picture/recorder.h"
#include "picture/story.h"

namespace {

constexpr int usage_error = 2;

// What a DOS session showed before the user typed the program's name.
void set_the_stage(model::Machine& machine) {
    const char* lines[] = {
        "C:\\>cd \\work",
        "",
        "C:\\WORK>dir",
        "",
        " Volume in drive C is WORK",
        " Directory of C:\\WORK",
        "",
        ".            <DIR>        12-23-26   9:41a",
        "..           <DIR>        12-23-26   9:41a",
        "BUILD        <DIR>        12-23-26   9:42a",
        "NOTES    TXT        1,204 12-23-26   9:44a",
        "PLAN     TXT          873 12-22-26   5:10p",
        "REPORT   DOC       18,432 12-21-26   3:27p",
        "BUDGET   WKS        6,016 12-20-26  11:02a",
        "LETTER   TXT        2,311 12-19-26   4:55p",
        "        8 file(s)         28,836 bytes",
        "                      21,372,928 bytes free",
        "",
        "C:\\WORK>type notes.txt",
        "Meeting at ten in the small room. Bring the plan and the budget.",
        "",
        "C:\\WORK>vortane",
    };
    uint8_t row = 0;
    for (const char* line : lines) {
        machine.put_text(row++, 0, line);
    }
    machine.set_cursor(row, 0);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.svg\n", argv[0]);
        return usage_error;
    }
    try {
        model::Machine machine({.adapter = model::Adapter::vga});
        set_the_stage(machine);
        picture::Recorder recorder(machine);
        machine.set_host(&recorder);
        machine.run([] { program_start(VORTANE, vortane_module_name); });
        recorder.finish();
        machine.set_host(nullptr);

        const std::string svg = picture::svg_of(picture::film_of_run(recorder.frames(), recorder.frame_period_ns()));
        std::ofstream out(argv[1], std::ios::binary);
        out << svg;
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
        return 1;
    }
    return 0;
}
