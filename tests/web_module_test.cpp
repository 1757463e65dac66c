// The page's WebAssembly module run under node: the same frames, times and cursor as the native recorder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "web_support.h"

namespace {

using model::Adapter;
using web_support::Choice;

struct ModuleCase {
    const char* name;
    Choice choice;
    std::string scene;  // in the PC's character set
};

const std::string dos_scene = "C:\\>dir\n\n Volume in drive C is WORK\nC:\\>vortane\n";

std::string many_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

class ModuleUnderNode : public testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleUnderNode, GivesTheNativeRecordersFrames) {
    const ModuleCase& c = GetParam();
    const web::RunRecord native = web_support::native_run(c.choice, c.scene);
    ASSERT_TRUE(native.valid);
    ASSERT_EQ(native.exit_status, 0);

    const auto scene = web_support::write_temporary("vortane-web-scene-" + std::to_string(getpid()), c.scene);
    const shell_support::Result result = shell_support::shell(
        web_support::node_command("web_module_check.js") + " " + shell_support::quoted(web_support::page_dir) + " " +
        c.choice.adapter + " " + c.choice.mode + " " + shell_support::quoted(scene));
    std::filesystem::remove(scene);
    ASSERT_EQ(result.status, 0) << result.output;
    auto fields = web_support::fields_of(result.output);
    EXPECT_EQ(fields["frames"], std::to_string(native.frames.size()));
    EXPECT_EQ(fields["status"], "0");
    EXPECT_EQ(fields["module_hash"], web_support::hex(web::frames_hash(native.frames)));
    EXPECT_EQ(fields["page_hash"], web_support::hex(web::frames_hash(native.frames)));
}

INSTANTIATE_TEST_SUITE_P(
    EachAdapterAndMode, ModuleUnderNode,
    testing::Values(ModuleCase{"vga_80x25", {"vga", "80x25", Adapter::vga, 3, 25}, ""},
                    ModuleCase{"vga_80x25_dos_scene", {"vga", "80x25", Adapter::vga, 3, 25}, dos_scene},
                    // Box drawing, a full block and an accented letter, as the PC's codes.
                    ModuleCase{"vga_80x25_pc_characters", {"vga", "80x25", Adapter::vga, 3, 25}, "\xDA\xC4\xBF \xDB caf\x82\n"},
                    ModuleCase{"vga_80x25_scrolled_scene", {"vga", "80x25", Adapter::vga, 3, 25}, many_lines(60)},
                    ModuleCase{"vga_80x43", {"vga", "80x43", Adapter::vga, 3, 43}, dos_scene},
                    ModuleCase{"vga_80x50", {"vga", "80x50", Adapter::vga, 3, 50}, dos_scene},
                    ModuleCase{"vga_40x25", {"vga", "40x25", Adapter::vga, 1, 25}, dos_scene},
                    ModuleCase{"ega_80x43", {"ega", "80x43", Adapter::ega, 3, 43}, dos_scene},
                    ModuleCase{"cga_80x25", {"cga", "80x25", Adapter::cga, 3, 25}, dos_scene},
                    ModuleCase{"cga_40x25", {"cga", "40x25", Adapter::cga, 1, 25}, dos_scene},
                    ModuleCase{"mda_80x25", {"mda", "80x25", Adapter::mda, 7, 25}, dos_scene},
                    ModuleCase{"hercules_80x25", {"hercules", "80x25", Adapter::hercules, 7, 25}, dos_scene}),
    [](const testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.name); });

TEST(ModuleUnderNode, RunsNothingForAModeTheAdapterLacks) {
    const auto scene = web_support::write_temporary("vortane-web-empty-" + std::to_string(getpid()), "");
    for (const char* request : {"cga 80x50", "mda 40x25", "cga 80x43"}) {
        const shell_support::Result result = shell_support::shell(
            web_support::node_command("web_module_check.js") + " " + shell_support::quoted(web_support::page_dir) +
            " " + request + " " + shell_support::quoted(scene));
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(web_support::fields_of(result.output)["frames"], "0") << request;
    }
    std::filesystem::remove(scene);
    EXPECT_FALSE(web_support::native_run({"cga", "80x50", Adapter::cga, 3, 50}, "").valid);
}

TEST(SceneLines, KeepTheLinesThatFitAboveTheCursorsLine) {
    struct Case {
        std::string text;
        int rows;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"", 25, {}},
        {"a\nb\n", 25, {"a", "b"}},
        {"a\nb", 25, {"a", "b"}},            // the last line may lack its line feed
        {"a\n\n\n", 25, {"a", "", ""}},      // empty lines count
        {"1\n2\n3\n4\n", 3, {"3", "4"}},     // the oldest scroll away, one row stays for the cursor
        {"1\n2\n", 1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web::visible_scene(web::scene_lines(c.text), c.rows), c.kept) << c.text << " on " << c.rows;
    }
}

}  // namespace
