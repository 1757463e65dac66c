// How a run ends when it cannot go on: too old a DOS, a failed write, a full string space.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "console/runtime.h"
#include "console/text.h"
#include "model/machine.h"
#include "run_support.h"

namespace runtime_test {

// Searches one row at a time, so a text that wraps onto the next row is not found; callers pass
// fragments that fit on a single row.
bool screen_shows(const model::Machine& machine, const std::string& text) {
    for (int row = 0; row < machine.rows(); ++row) {
        if (machine.row_text(static_cast<uint8_t>(row)).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The minor version is a plain number, not a decimal fraction: {2, 1} is below {2, 10} and is
// refused, though 2.1 and 2.10 would be equal as decimals.
struct VersionCase {
    uint8_t major;
    uint8_t minor;
    bool refused;
};

class DosVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(DosVersion, RefusesOnlyVersionsBefore2Point10) {
    model::Machine machine({.dos_major = GetParam().major,
                            .dos_minor = GetParam().minor,
                            .stdout_stream = model::Stream::file});
    const int status = run_support::run_program(machine);
    if (GetParam().refused) {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(machine.output(1), "\r\nRequires DOS 2.10 or later\r\n");
        // The check has to come before the program touches the break setting or video memory, so a
        // refused run must leave both records empty.
        EXPECT_TRUE(machine.break_settings().empty());
        EXPECT_TRUE(machine.video_writes().empty());
    } else {
        EXPECT_EQ(status, 0);
        // The whole output is compared, so anything beyond the title line and one blank line in
        // the redirected file fails the case.
        EXPECT_EQ(machine.output(1), run_support::title_line + "\r\n\r\n");
    }
}

// 2.1 and 2.10 sit on either side of the limit. 3.0 has a minor below 10 and still runs, which
// shows that the minor counts only when the major is 2.
INSTANTIATE_TEST_SUITE_P(Versions, DosVersion,
                         testing::Values(VersionCase{0, 0, true}, VersionCase{2, 0, true}, VersionCase{2, 1, true},
                                         VersionCase{2, 10, false}, VersionCase{2, 11, false},
                                         VersionCase{3, 0, false}, VersionCase{6, 22, false}));

// The stream is part of the case because the same error code can read differently: 21 is "Device
// timeout" on a device but "Disk not ready" on a file.
struct WriteFailureCase {
    uint16_t dos_error;
    model::Stream stream;
    std::string message;
};

class FailedWrite : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(FailedWrite, EndsWithTheMatchingReportOnTheScreen) {
    // Break checking starts switched on so that the check after the run can tell whether a failed
    // run leaves it as it was found.
    model::Machine machine({.break_checking = true, .stdout_stream = GetParam().stream});
    machine.fail_stdout(GetParam().dos_error);
    // An Enter key waits in the buffer. A report that stopped for a key would take it, so one key
    // still queued at the end shows that the run ended without waiting.
    machine.push_key(0x1C0D);
    const uint16_t start_shape = machine.cursor_shape();

    EXPECT_EQ(run_support::run_program(machine), 1);

    // Two blanks stand before "at": one pads the seven letters of VORTANE to the eight-column name
    // field, the other separates the field from the next word.
    const std::string report = GetParam().message + " in module VORTANE  at address ";
    // The report is looked for on the screen because standard output is the very stream whose
    // writes fail here. The first two rows are printed on a mismatch to show what came instead.
    EXPECT_TRUE(screen_shows(machine, report)) << "row 0: " << machine.row_text(0) << "\nrow 1: " << machine.row_text(1);
    EXPECT_FALSE(screen_shows(machine, "Hit any key")) << "standard output is redirected";
    EXPECT_EQ(machine.keys_queued(), 1u);
    EXPECT_TRUE(machine.video_writes().empty()) << "the run went on after the failure";
    EXPECT_TRUE(machine.break_checking());
    EXPECT_TRUE(machine.cursor_visible());
    EXPECT_EQ(machine.cursor_shape(), start_shape);
}

INSTANTIATE_TEST_SUITE_P(
    DosErrors, FailedWrite,
    testing::Values(WriteFailureCase{19, model::Stream::file, "Permission denied"},
                    WriteFailureCase{32, model::Stream::file, "Permission denied"},
                    WriteFailureCase{20, model::Stream::device, "Device unavailable"},
                    WriteFailureCase{28, model::Stream::device, "Out of paper"},
                    WriteFailureCase{29, model::Stream::device, "Device fault"},
                    WriteFailureCase{21, model::Stream::device, "Device timeout"},
                    WriteFailureCase{21, model::Stream::file, "Disk not ready"},
                    WriteFailureCase{26, model::Stream::file, "Disk-media error"},
                    WriteFailureCase{31, model::Stream::device, "Device I/O error"},
                    WriteFailureCase{5, model::Stream::file, "Device I/O error"}));

TEST(ReportAddress, GivesSegmentAndOffsetInFourUpperCaseHexDigits) {
    model::Machine machine({.stdout_stream = model::Stream::file});
    machine.fail_stdout(29);
    run_support::run_program(machine);
    for (int row = 0; row < machine.rows(); ++row) {
        const std::string text = machine.row_text(static_cast<uint8_t>(row));
        const auto at = text.find(" at address ");
        if (at != std::string::npos) {
            // The searched text " at address " is 12 characters long, and the address after it
            // takes 9: four digits, a colon and four digits.
            const std::string address = text.substr(at + 12, 9);
            EXPECT_EQ(address[4], ':');
            // Index 4 is left out because it holds the colon. Lower-case a to f fail the test, as
            // only A to F are accepted.
            for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
                EXPECT_TRUE(std::isdigit(address[i]) || (address[i] >= 'A' && address[i] <= 'F')) << address;
            }
            return;
        }
    }
    FAIL() << "no report on the screen";
}

// Both fields stay empty when the probe cannot be started or its output lacks either mark, so the
// caller must check for an empty address before using them.
struct ProbeRun {
    std::string loaded_at;  // where the host put the image this time
    std::string address;    // as the report gives it
};

ProbeRun run_probe() {
    ProbeRun run;
    FILE* probe = popen(REPORT_ADDRESS_PROBE, "r");
    if (probe == nullptr) {
        return run;
    }
    std::string out;
    char buffer[256];
    // A line longer than the buffer arrives in several pieces; appending each one joins it again,
    // so the searches below cannot miss a mark that was split.
    while (std::fgets(buffer, sizeof buffer, probe) != nullptr) {
        out += buffer;
    }
    pclose(probe);
    const auto loaded = out.find("loaded at ");
    const auto at = out.find(" at address ");
    if (loaded != std::string::npos && at != std::string::npos) {
        // The offsets are the lengths of the marks: 10 for "loaded at " and 12 for " at address ".
        run.loaded_at = out.substr(loaded + 10, 4);
        run.address = out.substr(at + 12, 9);
    }
    return run;
}

// Address-space randomisation loads the host program elsewhere in each run; the
// report names the place in the program's own image, which stays put.
TEST(ReportAddress, IsTheSameInEveryRunWhereverTheHostLoadsTheProgram) {
    std::set<std::string> loads;
    std::set<std::string> addresses;
    // Stops once three different load places have been seen, and after eight runs at the latest,
    // so a host that does not randomise cannot keep the loop going.
    for (int run = 0; run < 8 && loads.size() < 3; ++run) {
        const ProbeRun probe = run_probe();
        ASSERT_FALSE(probe.address.empty()) << "the probe printed no report";
        loads.insert(probe.loaded_at);
        addresses.insert(probe.address);
    }
    // With a single load place, equal addresses would prove nothing, so the test is skipped rather
    // than passed.
    if (loads.size() < 2) {
        GTEST_SKIP() << "every run was loaded at the same address: randomisation is off";
    }
    EXPECT_EQ(addresses.size(), 1u) << "the report's address moved with the program, seen at " << addresses.size()
                                    << " places in " << loads.size() << " loads";
    EXPECT_EQ(addresses.begin()->substr(0, 5), "1000:");
}

struct ModuleNameCase {
    const char* name;
    std::string column;  // as the report shows it
};

class ReportModuleName : public testing::TestWithParam<ModuleNameCase> {};

// The caller names the main module; the report gives any name in exactly eight columns.
TEST_P(ReportModuleName, FillsEightColumnsWithBlanksAndCutsALongerName) {
    // Lambdas without captures can still use a static local, which is how the name reaches the
    // inner call. It is assigned separately because a static initialiser would run for the first
    // case only and keep that name for the others.
    static const char* name;
    name = GetParam().name;
    model::Machine machine({.stdout_stream = model::Stream::file});
    // The count of -1 is what provokes the "Illegal function call" report.
    const int status = machine.run([] { program_start([] { text_spaces(-1); }, name); });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(machine.output(1).starts_with("\r\nIllegal function call in module " + GetParam().column +
                                              " at address "))
        << machine.output(1);
}

// Lengths of 1, 7, 8 and 16 cover padding, the exact fit and the cut: "A" gains seven blanks, and
// the 16-letter name keeps its first eight letters.
INSTANTIATE_TEST_SUITE_P(Names, ReportModuleName,
                         testing::Values(ModuleNameCase{"A", "A       "}, ModuleNameCase{"VORTANE", "VORTANE "},
                                         ModuleNameCase{"CENTERST", "CENTERST"},
                                         ModuleNameCase{"MUCHTOOLONGANAME", "MUCHTOOL"}));

struct ReportFormCase {
    model::Stream stdin_stream;
    model::Stream stdout_stream;
    bool awaits_key;
};

class ReportForm : public testing::TestWithParam<ReportFormCase> {};

TEST_P(ReportForm, AwaitsAKeyOnlyWhenNeitherInputNorOutputIsRedirected) {
    // A string space of 40 bytes is too small for the program, so the run fails before the title
    // is printed, as a check below confirms.
    model::Machine machine({.string_space_bytes = 40,
                            .stdout_stream = GetParam().stdout_stream,
                            .stdin_stream = GetParam().stdin_stream});
    machine.push_key(0x1E61);

    EXPECT_EQ(run_support::run_program(machine), 1);

    const std::string report = "\r\nOut of string space in module VORTANE  at address ";
    const std::string prompt = "Hit any key to return to system";
    if (GetParam().stdout_stream == model::Stream::console) {
        EXPECT_TRUE(screen_shows(machine, "Out of string space in module VORTANE  at address "));
        // With only the input redirected, the report still appears on the screen but the prompt
        // must not.
        EXPECT_EQ(screen_shows(machine, prompt), GetParam().awaits_key);
    } else {
        EXPECT_TRUE(machine.output(1).starts_with(report)) << machine.output(1);
        EXPECT_EQ(machine.output(1).find(prompt), std::string::npos);
    }
    // The key pushed before the run is gone if the report waited and still queued if it did not.
    EXPECT_EQ(machine.keys_queued(), GetParam().awaits_key ? 0u : 1u);
    EXPECT_FALSE(screen_shows(machine, "Vortane version")) << "the title was printed";
    EXPECT_TRUE(machine.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Redirections, ReportForm,
                         testing::Values(ReportFormCase{model::Stream::console, model::Stream::console, true},
                                         ReportFormCase{model::Stream::file, model::Stream::console, false},
                                         ReportFormCase{model::Stream::console, model::Stream::file, false}));

// Three keys are queued because one would not tell emptying from reading: a wait that merely took
// the next key would leave two behind.
TEST(ReportPrompt, EmptiesTheKeyboardBufferBeforeWaiting) {
    model::Machine machine({.string_space_bytes = 40});
    machine.push_key(0x1E61);
    machine.push_key(0x3062);
    machine.push_key(0x2E63);
    run_support::run_program(machine);
    EXPECT_EQ(machine.keys_queued(), 0u);
    EXPECT_TRUE(screen_shows(machine, "Hit any key to return to system"));
}

}  // namespace runtime_test
