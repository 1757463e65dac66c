// Capabilities read from an entry: those that cannot be used safely count as missing.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "term/input/terminal_caps.h"
#include "term_terminfo_entry.h"

namespace term_terminal_caps_test {

constexpr const char* entry_name = "vortane-test";

// Loads caps from an entry made of the given capabilities, as TERM and TERMINFO name it.
term::Caps caps_of(const std::string& capabilities) {
    const TerminfoEntry entry(std::string(entry_name) + "|an entry of the tests,\n\t" + capabilities + "\n");
    EXPECT_TRUE(entry.compiled());
    setenv("TERMINFO", entry.directory().c_str(), 1);
    setenv("TERM", entry_name, 1);
    term::Caps caps;
    const int fd = open("/dev/null", O_RDWR);
    EXPECT_TRUE(term::load_caps(fd, caps));
    close(fd);
    return caps;
}

constexpr const char* plain = "am, cols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m, ";

TEST(EntryCapabilities, AStringParameterInCupMakesAnEntryThatOnlyPrintsLines) {
    const term::Caps caps = caps_of("am, cols#80, lines#25, cup=\\E[%i%p1%s;%p2%dH, sgr0=\\E[m,");
    EXPECT_FALSE(caps.addressable());
    EXPECT_EQ(caps.cursor_address, "");
}

TEST(EntryCapabilities, AStringParameterElsewhereLosesThatCapabilityAlone) {
    const term::Caps caps = caps_of(std::string(plain) + "setaf=\\E[3%p1%sm, csr=\\E[%p1%l%dr, cuf=\\E[%p1%dC,");
    EXPECT_TRUE(caps.addressable());
    EXPECT_EQ(caps.set_foreground, "");
    EXPECT_EQ(caps.change_scroll_region, "");
    EXPECT_EQ(caps.cursor_right_n, "\033[%p1%dC");
}

// One entry per case: each load replaces the last, and a case loads only once.
struct CursorEntry {
    const char* name;
    const char* capabilities;
    const char* hides;  // civis as the front end takes it
};

class CursorCapabilities : public testing::TestWithParam<CursorEntry> {};

TEST_P(CursorCapabilities, HideTheCursorOnlyWhereItCanBeShownAgain) {
    const term::Caps caps = caps_of(std::string(plain) + GetParam().capabilities);
    EXPECT_EQ(caps.cursor_invisible, GetParam().hides);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CursorCapabilities,
    testing::Values(CursorEntry{"HidingWithoutShowing", "civis=\\E[?25l,", ""},
                    CursorEntry{"HidingAndShowing", "civis=\\E[?25l, cnorm=\\E[?25h,", "\033[?25l"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_terminal_caps_test
