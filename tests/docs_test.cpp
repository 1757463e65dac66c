// The documents that ship: the manual page renders cleanly and says what a user looks for; the picture is current.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell_support.h"

namespace {

namespace fs = std::filesystem;

using shell_support::build_dir;
using shell_support::contents;
using shell_support::quoted;
using shell_support::Result;
using shell_support::shell;
using shell_support::source_dir;

TEST(ManualPage, RendersWithoutAnyGroffWarning) {
    const Result rendered = shell("groff -man -ww -z " + quoted(source_dir / "vortane.1"));
    EXPECT_EQ(rendered.status, 0);
    EXPECT_EQ(rendered.output, "") << "every warning counts";
}

TEST(ManualPage, HasEverySectionAndEveryOptionOfTheHelp) {
    const std::string page = contents(source_dir / "vortane.1");
    for (const char* needed :
         {".TH VORTANE 1 ", ".SH NAME\nvortane \\- ", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH OPTIONS\n",
          ".SH \"EXIT STATUS\"\n", ".SH ENVIRONMENT\n", ".SH FILES\n", ".SH NOTES\n", ".SH \"SEE ALSO\"\n",
          // What those sections must name.
          "\\-\\-help", "\\-h", "\\-\\-version", "\\-V", "\\-\\-speed=", "\\-s", ".B TERM\n", ".B NO_COLOR\n", ".I /dev/tty\n", "VORTANE.COM",
          "DOS 2.10", ".BR clear (1)", ".BR tput (1)", ".BR dosbox (1)", "7136", "8000", "4096"}) {
        EXPECT_NE(page.find(needed), std::string::npos) << needed;
    }
}

TEST(Picture, CommittedPictureIsWhatTheProgramDrawsNow) {
    const fs::path drawn = build_dir / "docs-tests" / "vortane.svg";
    fs::create_directories(drawn.parent_path());
    fs::remove(drawn);
    const Result made = shell(quoted(VORTANE_PICTURE) + " " + quoted(drawn));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string committed = contents(source_dir / "docs" / "vortane.svg");
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(contents(drawn) == committed) << "docs/vortane.svg is stale: run tools/picture and commit it";
}

}  // namespace
