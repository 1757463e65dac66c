// The DOS services: console and redirected writes, write failures, device information, break flag and exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/machine.h"
#include "platform/platform.h"

namespace model_dos_test {

using model::Stream;

// Exercises the simulated DOS calls through the platform functions, with the Machine built in each
// test deciding where the standard handles lead. Text for a console handle ends up on the screen,
// text for a redirected one in output() or in a sink if one is set, and a failed write returns an
// error code with nothing written. The helper below serves the write tests; the others cover
// device information, the break flag, the version, program exit and the string area.
platform::DosWrite write(uint16_t handle, const std::string& text) {
    return platform::dos_write(handle, text.data(), static_cast<uint16_t>(text.size()));
}

TEST(DosWrite, ToTheConsoleShowsTheTextAtTheCursorOfTheActivePage) {
    model::Machine machine;
    machine.set_cursor(5, 10);
    const auto result = write(1, "hi\r\n");
    // The carriage return and line feed count as written, so two letters give 4. They show nothing
    // themselves but take the cursor to column 0 of row 6.
    EXPECT_EQ(result.written, 4);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(machine.row_text(5).substr(10, 2), "hi");
    EXPECT_EQ(machine.cursor_row(), 6);
    EXPECT_EQ(machine.cursor_column(), 0);
    EXPECT_TRUE(machine.output(1).empty());
    // Text that DOS puts on the screen is not recorded as a video store of the program.
    EXPECT_TRUE(machine.video_writes().empty());
}

TEST(DosWrite, ToARedirectedHandleIsRecordedAndLeavesTheScreenAlone) {
    model::Machine machine({.stdout_stream = Stream::file});
    EXPECT_EQ(write(1, "one\r\n").written, 5);
    EXPECT_EQ(write(1, "two\r\n").written, 5);
    EXPECT_EQ(machine.output(1), "one\r\ntwo\r\n");
    EXPECT_EQ(machine.row_text(0), std::string(80, ' '));
    write(2, "err");
    EXPECT_EQ(machine.row_text(0).substr(0, 3), "err") << "handle 2 is always the console";
}

TEST(DosWrite, GoesThroughAnOutputSinkThatCanFail) {
    model::Machine machine({.stdout_stream = Stream::device});
    std::vector<std::string> seen;
    // The sink's return value is the DOS error code: 0 counts the whole text as written, while the
    // 28 of the second call comes back as the error with written at 0.
    machine.set_output_sink([&](uint16_t handle, const char* data, uint16_t length) -> uint16_t {
        seen.push_back(std::to_string(handle) + ":" + std::string(data, length));
        return seen.size() == 1 ? 0 : 28;
    });
    EXPECT_EQ(write(1, "paper").written, 5);
    const auto second = write(1, "none");
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.error, 28);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:paper", "1:none"}));
    EXPECT_TRUE(machine.output(1).empty()) << "the sink replaced the recording";
}

class FailingStdout : public testing::TestWithParam<uint16_t> {};

TEST_P(FailingStdout, ReportsTheErrorCodeAndWritesNothing) {
    model::Machine machine({.stdout_stream = Stream::file});
    write(1, "before ");
    machine.fail_stdout(GetParam());
    const auto result = write(1, "after");
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.error, GetParam());
    EXPECT_EQ(machine.output(1), "before ");
}

// Write protect, sharing violation, unknown unit, out of paper, write fault, not ready, unknown media, other.
INSTANTIATE_TEST_SUITE_P(Codes, FailingStdout, testing::Values(19, 32, 20, 28, 29, 21, 26, 5));

TEST(DosWrite, ToAHandleThatIsNotOpenFailsWithInvalidHandle) {
    model::Machine machine;
    const auto result = write(7, "x");
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.error, 6);
}

struct InfoCase {
    Stream stdin_stream, stdout_stream;
    uint16_t handle0, handle1, handle2;
};

class DeviceInfo : public testing::TestWithParam<InfoCase> {};

TEST_P(DeviceInfo, DescribesWhereEachStandardHandleLeads) {
    const InfoCase& c = GetParam();
    // Designated initialisers must follow the declaration order of the members, so stdout_stream
    // comes first here although InfoCase lists the streams the other way round.
    model::Machine machine({.stdout_stream = c.stdout_stream, .stdin_stream = c.stdin_stream});
    EXPECT_EQ(platform::dos_device_info(0), c.handle0);
    EXPECT_EQ(platform::dos_device_info(1), c.handle1);
    EXPECT_EQ(platform::dos_device_info(2), c.handle2);
    EXPECT_EQ(platform::dos_device_info(9), 0) << "DOS refuses a handle that is not open";
}

// Bit 7 of the word is how DOS tells a device from a file: it is set in D3h and A0h and clear in
// 02h.
constexpr uint16_t console_info = 0x80D3, file_info = 0x0002, device_info = 0x80A0;

INSTANTIATE_TEST_SUITE_P(
    Redirections, DeviceInfo,
    testing::Values(InfoCase{Stream::console, Stream::console, console_info, console_info, console_info},
                    InfoCase{Stream::console, Stream::file, console_info, file_info, console_info},
                    InfoCase{Stream::file, Stream::device, file_info, device_info, console_info}));

TEST(DosBreak, StartsAsConfiguredAndRecordsEverySetting) {
    model::Machine machine({.break_checking = true});
    EXPECT_TRUE(platform::dos_get_break());
    platform::dos_set_break(false);
    EXPECT_FALSE(platform::dos_get_break());
    platform::dos_set_break(false);
    platform::dos_set_break(true);
    EXPECT_TRUE(machine.break_checking());
    // Setting the value already in force is recorded too, so three calls leave three entries.
    EXPECT_EQ(machine.break_settings(), (std::vector<bool>{false, false, true}));
}

TEST(DosVersion, PutsTheMajorVersionInTheLowByte) {
    model::Machine machine({.dos_major = 3, .dos_minor = 30});
    // Minor version 30 is 1Eh in the high byte, above major version 3.
    EXPECT_EQ(platform::dos_version(), 0x1E03);
}

TEST(DosExit, EndsTheRunWithTheStatusAndSkipsTheRest) {
    model::Machine machine;
    EXPECT_EQ(machine.exit_status(), -1);
    // The lambda passed to run captures nothing and can reach this flag only because it is static.
    // A static is initialised just once, so the separate assignment resets it if the test is
    // repeated in the same process.
    static bool went_on;
    went_on = false;
    const int status = machine.run([] {
        platform::dos_exit(3);
        went_on = true;
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(machine.exit_status(), 3);
    EXPECT_FALSE(went_on);
}

TEST(DosExit, AnEntryThatSimplyReturnsEndsWithStatusZero) {
    model::Machine machine;
    EXPECT_EQ(machine.run([] {}), 0);
    EXPECT_EQ(machine.exit_status(), 0);
}

TEST(ProgramMemory, GivesAFixedCodeSegmentAndTheConfiguredStringSpace) {
    model::Machine machine({.string_space_bytes = 100});
    EXPECT_EQ(platform::code_segment(), 0x1000);
    const platform::Area area = platform::string_area();
    EXPECT_EQ(area.size, 100);
    area.base[0] = 'a';
    area.base[99] = 'z';
    EXPECT_EQ(platform::string_area().base, area.base) << "the same memory every time";
}

}  // namespace model_dos_test
