// VORTANE.COM itself, run instruction by instruction on emulated PCs: the wipe's stores and pacing, the interrupt
// flag, the pause, what memory and ports it reaches, and how it leaves the machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/help.h"
#include "platform/bios_data_area.h"
#include "tests/x86_checks.h"
#include "tests/x86_format.h"
#include "tests/x86_machines.h"
#include "tests/x86_pc.h"

namespace x86_vortane_test {

constexpr uint16_t blank_cell = 0x0720;
const std::string title_line = std::string(10, ' ') + "Vortane version 1.35" + std::string(10, ' ');

struct MachineCase {
    std::string name;
    x86::Setup setup;
    x86::WipeShape wipe;
    bool wipe_starts_in_vertical_retrace;  // so the first status read of the wipe finds bit 0 at 1
    // An MDA's retrace is shorter than a 4.77 MHz 8088 takes from one read of the port through the next
    // read and the store (README): there a write lands in it only in some phases of the line.
    bool lands_in_retrace = true;
};

// CTest shows each case by its name rather than its bytes.
void PrintTo(const MachineCase& machine, std::ostream* out) { *out << machine.name; }

constexpr x86::WipeShape colour_wipe(uint16_t cells_per_pass) {
    return {bda::colour_video_segment, cells_per_pass, blank_cell};
}

using model::Adapter;
constexpr uint8_t text_80 = bda::colour_text_80_mode;
constexpr uint8_t text_40 = bda::colour_text_40_mode;

constexpr x86::WipeShape mono_wipe{bda::mono_video_segment, 250, blank_cell};

const MachineCase machines[] = {
    {"vga_80x25", x86::vga_80x25, colour_wipe(250), false},
    {"vga_80x50", {.adapter = Adapter::vga, .mode = text_80, .rows = 50}, colour_wipe(500), false},
    {"vga_40x25", {.adapter = Adapter::vga, .mode = text_40, .rows = 25}, colour_wipe(250), false},
    {"cga_80x25", x86::cga_80x25, colour_wipe(250), true},
    {"mda_80x25", x86::mda_80x25, mono_wipe, false},
    {"hercules_80x25", {.adapter = Adapter::hercules, .mode = bda::mono_text_mode, .rows = 25},
     {bda::mono_video_segment, 250, blank_cell}, false},
    {"vga_80x25_stdout_to_file", {.adapter = Adapter::vga, .mode = text_80, .rows = 25, .stdout_redirected = true},
     colour_wipe(250), false},
};

// The build's VORTANE.COM, or the file VORTANE_X86_COM names.
std::vector<uint8_t> shipped_program() {
    const char* named = std::getenv("VORTANE_X86_COM");
    const char* path = named != nullptr && *named != '\0' ? named : VORTANE_COM;
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> program(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>{});
    if (program.empty()) {
        ADD_FAILURE() << "cannot read " << path;
    }
    return program;
}

// One run per machine, shared by the tests of a process.
struct MachineRun {
    x86::Trace trace;
    model::CrtTiming crt;
};

const MachineRun& run_on(const x86::Setup& setup, const std::string& name) {
    static std::map<std::string, MachineRun> runs;
    auto found = runs.find(name);
    if (found == runs.end()) {
        x86::Pc pc(setup);
        x86::Trace trace = pc.run(shipped_program());
        found = runs.emplace(name, MachineRun{std::move(trace), pc.crt()}).first;
    }
    return found->second;
}

const MachineRun& run_of(const MachineCase& pc) {
    // The same PC may come with several processors.
    const x86::Setup& setup = pc.setup;
    const std::string key = pc.name + "/" + std::to_string(static_cast<int>(setup.processor)) + "/" +
                            std::to_string(static_cast<int>(setup.clock)) + "/" +
                            std::to_string(setup.only_8086_instructions);
    return run_on(setup, key);
}

// --- The properties of a run, each as its faults -------------------------------------------------------------

x86::Faults band_order_faults(const MachineCase& pc, const MachineRun& run) {
    return x86::wipe_order_faults(run.trace, pc.wipe);
}

x86::Faults fresh_rise_faults(const MachineCase& pc, const MachineRun& run) {
    x86::Faults faults;
    const x86::Trace& trace = run.trace;
    if (pc.wipe_starts_in_vertical_retrace &&
        (trace.status_reads.empty() ||
         (trace.status_reads.front().value & model::crt::status_vertical_retrace) == 0)) {
        faults.push_back("the machine no longer starts the wipe inside a vertical retrace");
    }
    // Where a write cannot land in the retrace, a timer tick after it may let one rise pass unseen.
    const x86::TickAllowance allowance = pc.lands_in_retrace ? x86::TickAllowance::none : x86::TickAllowance::one_rise;
    const x86::Faults pacing = x86::pacing_faults(trace, run.crt, allowance);
    faults.insert(faults.end(), pacing.begin(), pacing.end());
    return faults;
}

// Each write inside the retrace its last rise began, where the PC leaves a polling program time for it.
x86::Faults landing_in_retrace_faults(const MachineCase& pc, const MachineRun& run) {
    return pc.lands_in_retrace ? x86::landing_faults(run.trace, run.crt) : x86::Faults{};
}

// The whole rule, write by write: the pacing above and the interrupt flag below, counted.
x86::Faults retrace_rule_faults(const MachineCase& pc, const MachineRun& run) {
    if (!pc.lands_in_retrace) {
        return {};
    }
    const x86::RuleCount count = x86::retrace_rule_count(run.trace, run.crt);
    if (count.out_of_rule == 0) {
        return {};
    }
    return {std::to_string(count.out_of_rule) + " of " + std::to_string(count.writes) +
            " writes break the retrace rule, the latest " + std::to_string(count.latest_after_rise_ns / 1000) +
            " us after its rise"};
}

// Four fresh rises before each store, and how many stores in all keep the whole rule.
x86::Faults pacing_and_rule_faults(const MachineCase& pc, const MachineRun& run) {
    x86::Faults faults = retrace_rule_faults(pc, run);
    const x86::Faults pacing = fresh_rise_faults(pc, run);
    faults.insert(faults.end(), pacing.begin(), pacing.end());
    return faults;
}

x86::Faults masking_faults(const MachineCase&, const MachineRun& run) {
    return x86::interrupt_flag_faults(run.trace, run.crt);
}

x86::Faults ninety_tick_faults(const MachineCase&, const MachineRun& run) { return x86::pause_faults(run.trace); }

x86::Faults reach_faults(const MachineCase&, const MachineRun& run) { return x86::access_faults(run.trace); }

x86::Faults left_as_found_faults(const MachineCase&, const MachineRun& run) {
    return x86::end_state_faults(run.trace);
}

void expect_text(x86::Faults& faults, const char* what, const std::string& seen, const std::string& expected) {
    if (seen != expected) {
        faults.push_back(std::string(what) + " was \"" + x86::on_one_line(seen) + "\", not \"" +
                         x86::on_one_line(expected) + "\"");
    }
}

x86::Faults title_panel_faults(const MachineCase& pc, const MachineRun& run) {
    x86::Faults faults;
    const x86::Trace& trace = run.trace;
    const bool redirected = pc.setup.stdout_redirected;
    expect_text(faults, "standard output", trace.standard_output, redirected ? title_line + "\r\n\r\n" : "");
    expect_text(faults, "the text written through the BIOS", trace.bios_text, redirected ? "" : title_line);
    expect_text(faults, "what DOS showed", trace.console_output, "");
    return faults;
}

class ShippedProgram : public testing::TestWithParam<MachineCase> {
protected:
    void expect_none(x86::Faults (*property)(const MachineCase&, const MachineRun&)) {
        const x86::Faults faults = property(GetParam(), run_of(GetParam()));
        EXPECT_TRUE(faults.empty()) << x86::listed(faults);
    }
};

TEST_P(ShippedProgram, StoresEveryCellOnceInBandOrderAsOneWord) { expect_none(band_order_faults); }

TEST_P(ShippedProgram, PacesEveryStoreByFourFreshRisesOfTheRetraceBit) { expect_none(pacing_and_rule_faults); }

TEST_P(ShippedProgram, LandsEveryWriteInTheRetraceItsLastRiseBegan) {
    if (!GetParam().lands_in_retrace) {
        const MachineRun& run = run_of(GetParam());
        GTEST_SKIP() << x86::landing_faults(run.trace, run.crt).size() << " of " << run.trace.video_writes.size()
                     << " writes land after the retrace, which no polling code avoids on this PC";
    }
    expect_none(landing_in_retrace_faults);
}

TEST_P(ShippedProgram, DisablesInterruptsOnlyWhileWaitingForOneRise) { expect_none(masking_faults); }

TEST_P(ShippedProgram, PausesNinetyTicksBeforeTheWipe) { expect_none(ninety_tick_faults); }

TEST_P(ShippedProgram, ReachesNoPortMemoryOrCodeBeyondItsOwn) { expect_none(reach_faults); }

TEST_P(ShippedProgram, LeavesTheCursorBreakSettingAndVectorsAsFound) { expect_none(left_as_found_faults); }

TEST_P(ShippedProgram, PrintsTheTitlePanelWhereStandardOutputLeads) { expect_none(title_panel_faults); }

std::string name_of(const testing::TestParamInfo<MachineCase>& test_case) { return test_case.param.name; }

INSTANTIATE_TEST_SUITE_P(Machines, ShippedProgram, testing::ValuesIn(machines), name_of);

#if VORTANE_DOS_8086
// Every PC above with an 8086 in it; the wipe's start no longer falls where the 386's instruction times put it.
std::vector<MachineCase> on_machine(const x86::Machine& machine, std::initializer_list<const char*> names) {
    std::vector<MachineCase> cases;
    for (const MachineCase& pc : machines) {
        bool wanted = names.size() == 0;
        for (const char* name : names) {
            wanted = wanted || pc.name == name;
        }
        if (wanted) {
            const bool same_clock = machine.clock == x86::Clock::fixed;
            const bool short_retrace = machine.clock == x86::Clock::i8088_4_77_mhz &&
                                       pc.setup.adapter == model::Adapter::mda;
            cases.push_back({pc.name, x86::on_machine(machine, pc.setup), pc.wipe,
                             same_clock && pc.wipe_starts_in_vertical_retrace, !short_retrace});
        }
    }
    return cases;
}

// One run, and so one test, for each of these PCs: every property above, each named in a failure.
class ShippedProgramOnOlderProcessors : public testing::TestWithParam<MachineCase> {};

TEST_P(ShippedProgramOnOlderProcessors, HasEveryPropertyOfTheRunOnA386) {
    struct Property {
        const char* name;
        x86::Faults (*faults)(const MachineCase&, const MachineRun&);
    };
    // What stops a run or ends it early first, so that its reason heads the failures.
    const Property properties[] = {
        {"reaches no port, memory or code beyond its own", reach_faults},
        {"leaves the cursor, break setting and vectors as found", left_as_found_faults},
        {"stores every cell once in band order as one word", band_order_faults},
        {"paces every store by four fresh rises of the retrace bit", fresh_rise_faults},
        {"lands every write in the retrace its last rise began", landing_in_retrace_faults},
        {"keeps every write in the retrace its fourth rise began", retrace_rule_faults},
        {"disables interrupts only while waiting for one rise", masking_faults},
        {"pauses ninety ticks before the wipe", ninety_tick_faults},
        {"prints the title panel where standard output leads", title_panel_faults},
    };
    const MachineRun& run = run_of(GetParam());
    for (const Property& property : properties) {
        const x86::Faults faults = property.faults(GetParam(), run);
        EXPECT_TRUE(faults.empty()) << "the run breaks the rule that it " << property.name << ":\n" << x86::listed(faults);
    }
}

INSTANTIATE_TEST_SUITE_P(As8086, ShippedProgramOnOlderProcessors,
                         testing::ValuesIn(on_machine(x86::i8086_machine, {})), name_of);
INSTANTIATE_TEST_SUITE_P(As8088At4_77MHz, ShippedProgramOnOlderProcessors,
                         testing::ValuesIn(on_machine(x86::i8088_machine, {"cga_80x25", "mda_80x25"})), name_of);
INSTANTIATE_TEST_SUITE_P(As80286, ShippedProgramOnOlderProcessors,
                         testing::ValuesIn(on_machine({"286", x86::Processor::i286, false, x86::Clock::fixed},
                                                      {"vga_80x25"})),
                         name_of);
// A program that asks which processor it runs on takes its 386 path here, and may use nothing an 8086 lacks
// there either.
INSTANTIATE_TEST_SUITE_P(With8086CodeOn386Flags, ShippedProgramOnOlderProcessors,
                         testing::ValuesIn(on_machine({"386_flags", x86::Processor::i386, true, x86::Clock::fixed},
                                                      {"vga_80x25"})),
                         name_of);
#endif

struct RefusalCase {
    const char* name;
    x86::Setup setup;
    const char* message;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

const RefusalCase refusals[] = {
    {"dos_2_00", {.dos_major = 2, .dos_minor = 0}, "\r\nRequires DOS 2.10 or later\r\n"},
#if VORTANE_DOS_8086
    {"dos_2_00_on_an_8086", {.dos_major = 2, .dos_minor = 0, .processor = x86::Processor::i8086,
                             .only_8086_instructions = true},
     "\r\nRequires DOS 2.10 or later\r\n"},
#endif
};

class RefusedRun : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedRun, SaysWhyAndEndsWithStatusOneWithoutVideoWrites) {
    x86::Pc pc(GetParam().setup);
    const x86::Trace trace = pc.run(shipped_program());
    EXPECT_EQ(trace.exit_status, 1);
    EXPECT_EQ(trace.console_output, GetParam().message);
    EXPECT_TRUE(trace.video_writes.empty());
    EXPECT_EQ(trace.bios_text, "");
    const x86::Faults faults = x86::access_faults(trace);
    EXPECT_TRUE(faults.empty()) << x86::listed(faults);
    EXPECT_TRUE(trace.vectors_changed.empty());
    EXPECT_EQ(trace.break_at_end, trace.break_at_start);
    EXPECT_TRUE(trace.masked.empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedRun, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<RefusalCase>& test_case) { return std::string(test_case.param.name); });

// --- VORTANE /?: the help, and nothing else ---------------------------------------

struct HelpCase {
    const char* name;
    x86::Setup setup;
};

void PrintTo(const HelpCase& help, std::ostream* out) { *out << help.name; }

const HelpCase help_cases[] = {
    {"redirected", {.stdout_redirected = true, .command_tail = " /?"}},
    {"on_the_console", {.command_tail = " /H"}},
    {"blanks_around", {.stdout_redirected = true, .command_tail = "\t -?  "}},
};

class HelpRequest : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpRequest, PrintsTheHelpAndEndsWithStatusZeroTouchingNothingElse) {
    x86::Pc pc(GetParam().setup);
    const x86::Trace trace = pc.run(shipped_program());
    EXPECT_EQ(trace.exit_status, 0);
    const std::string& printed = GetParam().setup.stdout_redirected ? trace.standard_output : trace.console_output;
    EXPECT_EQ(printed, help_text);
    EXPECT_EQ(trace.bios_text, "");
    EXPECT_TRUE(trace.video_writes.empty());
    EXPECT_TRUE(trace.status_reads.empty());
    EXPECT_TRUE(trace.port_writes.empty());
    const x86::Faults faults = x86::access_faults(trace);
    EXPECT_TRUE(faults.empty()) << x86::listed(faults);
    EXPECT_TRUE(trace.vectors_changed.empty());
    EXPECT_EQ(trace.break_at_end, trace.break_at_start);
    EXPECT_EQ(trace.cursor_at_end.shape, trace.cursor_at_start.shape);
    if (GetParam().setup.stdout_redirected) {
        EXPECT_EQ(trace.cursor_at_end.row, trace.cursor_at_start.row);
        EXPECT_EQ(trace.cursor_at_end.column, trace.cursor_at_start.column);
    }
}

INSTANTIATE_TEST_SUITE_P(Help, HelpRequest, testing::ValuesIn(help_cases),
                         [](const testing::TestParamInfo<HelpCase>& test_case) { return std::string(test_case.param.name); });

TEST(CommandLine, AnyOtherTailIsIgnored) {
    x86::Pc pc({.stdout_redirected = true, .command_tail = " /x /?"});
    const x86::Trace trace = pc.run(shipped_program());
    EXPECT_EQ(trace.exit_status, 0);
    EXPECT_EQ(trace.standard_output, title_line + "\r\n\r\n");
    EXPECT_TRUE(trace.page_blank_at_end);
}

// --- A BIOS cursor beyond the page, as a program may leave 0040:0050 -----------------

TEST(CursorBeyondThePage, AtRowAndColumn255ThePanelIsWrittenOnTheScreen) {
    x86::Pc pc({.cursor_row = 255, .cursor_column = 255});
    const x86::Trace trace = pc.run(shipped_program());
    EXPECT_EQ(trace.exit_status, 0);
    EXPECT_EQ(trace.bios_text, title_line);
    // Every character written off the screen is a violation of its own.
    const x86::Faults faults = x86::access_faults(trace);
    EXPECT_TRUE(faults.empty()) << x86::listed(faults);
    EXPECT_TRUE(trace.page_blank_at_end);
    EXPECT_EQ(trace.cursor_at_end.row, 0);
    EXPECT_EQ(trace.cursor_at_end.column, 0);
}

}  // namespace x86_vortane_test
