// The install tree and the Debian package, made from this build and checked file by file; lintian when it is there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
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

// A fresh folder of the build tree for one test.
fs::path fresh_folder(const std::string& name) {
    const fs::path folder = build_dir / "package-tests" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string architecture() {
    std::string arch = shell("dpkg --print-architecture").output;
    arch.erase(arch.find_last_not_of('\n') + 1);
    return arch;
}

// Makes the Debian package in folder and answers its path.
fs::path make_package(const fs::path& folder) {
    const Result made = shell("cd " + quoted(build_dir) + " && " + CPACK_COMMAND + " -G DEB -B " + quoted(folder));
    EXPECT_EQ(made.status, 0) << made.output;
    return folder / ("vortane_1.35-1_" + architecture() + ".deb");
}

std::string field(const fs::path& deb, const std::string& name) {
    std::string value = shell("dpkg-deb -f " + quoted(deb) + " " + name).output;
    value.erase(value.find_last_not_of('\n') + 1);
    return value;
}

TEST(Install, PutsTheProgramItsManualTheDosProgramAndTheReadmeUnderThePrefix) {
    const fs::path prefix = fresh_folder("prefix");
    const Result installed = shell(std::string(CMAKE_COMMAND) + " --install " + quoted(build_dir) + " --prefix " +
                                   quoted(prefix));
    ASSERT_EQ(installed.status, 0) << installed.output;

    EXPECT_EQ(access((prefix / "bin/vortane").c_str(), X_OK), 0);
    EXPECT_EQ(contents(prefix / "share/man/man1/vortane.1"), contents(source_dir / "vortane.1"));
    EXPECT_EQ(contents(prefix / "share/vortane/VORTANE.COM"), contents(build_dir / "VORTANE.COM"));
    EXPECT_EQ(contents(prefix / "share/doc/vortane/README.md"), contents(source_dir / "README.md"));
    EXPECT_EQ(contents(prefix / "share/doc/vortane/LICENSE"), contents(source_dir / "LICENSE"));
    EXPECT_FALSE(fs::exists(prefix / "share/doc/vortane/copyright")) << "Debian's files stay out of a plain install";

    const Result version = shell(quoted(prefix / "bin/vortane") + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.output.starts_with("vortane 1.35\n")) << version.output;
}

TEST(DebianPackage, IsNamedForItsVersionAndHoldsTheDebianLayout) {
    const fs::path deb = make_package(fresh_folder("deb"));
    ASSERT_TRUE(fs::exists(deb)) << deb;

    EXPECT_EQ(field(deb, "Package"), "vortane");
    EXPECT_EQ(field(deb, "Version"), "1.35-1");
    EXPECT_EQ(field(deb, "Section"), "utils");
    EXPECT_EQ(field(deb, "Maintainer"), "Vortane developers <vortane@example.org>");
    EXPECT_NE(field(deb, "Depends").find("libc6 (>="), std::string::npos) << "computed from the binary";
    EXPECT_NE(field(deb, "Depends").find("libtinfo"), std::string::npos);
    const std::string description = field(deb, "Description");
    EXPECT_TRUE(description.starts_with("clear the terminal with the banded wipe")) << description;
    EXPECT_GT(std::count(description.begin(), description.end(), '\n'), 3) << "an extended description";

    // Regular files only, one a line: the listing's last column.
    const Result listing = shell("dpkg-deb -c " + quoted(deb) + " | awk '/^-/ {print $6}' | sort");
    EXPECT_EQ(listing.output,
              "./usr/bin/vortane\n"
              "./usr/share/doc/vortane/README.md\n"
              "./usr/share/doc/vortane/changelog.Debian.gz\n"
              "./usr/share/doc/vortane/copyright\n"
              "./usr/share/lintian/overrides/vortane\n"
              "./usr/share/man/man1/vortane.1.gz\n"
              "./usr/share/vortane/VORTANE.COM\n");

    const fs::path unpacked = deb.parent_path() / "unpacked";
    ASSERT_EQ(shell("dpkg-deb -x " + quoted(deb) + " " + quoted(unpacked)).status, 0);
    const Result manual = shell("gzip -dc " + quoted(unpacked / "usr/share/man/man1/vortane.1.gz"));
    EXPECT_TRUE(manual.output == contents(source_dir / "vortane.1")) << "the manual page, compressed";
    EXPECT_TRUE(contents(unpacked / "usr/share/doc/vortane/copyright")
                    .starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    const Result changelog = shell("gzip -dc " + quoted(unpacked / "usr/share/doc/vortane/changelog.Debian.gz"));
    EXPECT_TRUE(changelog.output.starts_with("vortane (1.35-1) ")) << changelog.output;
    const Result stripped = shell("readelf -S " + quoted(unpacked / "usr/bin/vortane"));
    EXPECT_EQ(stripped.output.find(".debug_"), std::string::npos) << "the binary is stripped";
}

TEST(DebianPackage, LintianReportsNoErrorOrWarning) {
    if (shell("command -v lintian").status != 0) {
        GTEST_SKIP() << "lintian is not installed (tools/deps installs it)";
    }
    const fs::path deb = make_package(fresh_folder("lintian"));
    const Result report = shell("lintian --fail-on error,warning " + quoted(deb));
    EXPECT_EQ(report.status, 0) << report.output;
}

}  // namespace
