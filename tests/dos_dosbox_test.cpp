// VORTANE.COM under DOSBox on each machine type, set up and recorded by the DOS case runner RUNCASE.COM.
//
// Every case is one headless DOSBox run in a directory of its own, so CTest can
// run them side by side; each run takes the program's real five-second pause.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos_record.h"

namespace {

namespace fs = std::filesystem;
using dos_record::Record;

constexpr int rows = 25;
constexpr uint16_t blank_07 = 0x0720;          // a space in light grey on black
constexpr uint8_t colour_fill = 0x1E;          // what RUNCASE fills the screen with
constexpr uint8_t mono_fill = 0x70;
constexpr uint8_t bright_white = 0x0F;
constexpr uint8_t light_grey = 0x07;
constexpr uint16_t cursor_off = 0x2000;        // start-line bit 5: the cursor is not shown
constexpr int dosbox_timeout_s = 60;
constexpr uint8_t mono_mode = 7;
constexpr uint8_t colour_80 = 3;
constexpr uint8_t colour_40 = 1;

const std::string title_line = std::string(10, ' ') + "Vortane version 1.35" + std::string(10, ' ');

struct Machine {
    const char* name;
    uint8_t text_mode;
    bool colour;
};

const Machine vgaonly{"vgaonly", colour_80, true};
const Machine ega{"ega", colour_80, true};
const Machine cga{"cga", colour_80, true};
const Machine hercules{"hercules", mono_mode, false};

void PrintTo(const Machine& machine, std::ostream* out) {
    *out << machine.name;
}

// One run: what the case runner sets up, and what runs before it.
struct Case {
    uint8_t mode;
    uint8_t row;
    uint8_t column;
    bool break_on = true;
    bool redirect = false;
    const char* before = "";  // a DOSBox shell command run first
};

// The screen as RUNCASE leaves it before the run: row r filled with the letter 'A' + r.
std::vector<uint16_t> filled_screen(int columns, uint8_t mode) {
    const uint8_t attribute = mode == mono_mode ? mono_fill : colour_fill;
    std::vector<uint16_t> cells;
    for (int row = 0; row != rows; ++row) {
        for (int column = 0; column != columns; ++column) {
            cells.push_back(static_cast<uint16_t>(('A' + row) | (attribute << 8)));
        }
    }
    return cells;
}

void put_text(std::vector<uint16_t>& cells, int columns, int row, const std::string& text, uint8_t attribute) {
    for (std::size_t i = 0; i != text.size(); ++i) {
        cells.at(row * columns + i) = static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (attribute << 8));
    }
}

void blank_row(std::vector<uint16_t>& cells, int columns, int row, uint8_t attribute) {
    put_text(cells, columns, row, std::string(columns, ' '), attribute);
}

// Compares the displayed page of a snapshot with what it should show, row by row.
void expect_page(const dos_record::Snapshot& shot, const std::vector<uint16_t>& expected, int columns,
                 const char* when) {
    for (int row = 0; row != rows; ++row) {
        for (int column = 0; column != columns; ++column) {
            const uint16_t want = expected.at(row * columns + column);
            const uint16_t got = shot.at(row, column, columns);
            if (want != got) {
                ADD_FAILURE() << when << ": row " << row << " column " << column << " holds " << std::hex << got
                              << ", expected " << want << "; the row reads \"" << shot.text(row, 0, columns, columns)
                              << "\"";
                return;
            }
        }
    }
}

class DosboxRun {
public:
    DosboxRun() {
        std::string pattern = (fs::temp_directory_path() / "vortane-dos-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        fs::copy_file(VORTANE_COM, dir_ / "VORTANE.COM");
        fs::copy_file(RUNCASE_COM, dir_ / "RUNCASE.COM");
    }
    ~DosboxRun() {
        if (::testing::Test::HasFailure()) {
            std::cerr << "DOSBox run kept in " << dir_ << "\n";
        } else {
            fs::remove_all(dir_);
        }
    }

    std::optional<Record> run(const Machine& machine, const Case& c) {
        write_config(machine, c);
        const std::string command = "cd '" + dir_.string() + "' && HOME='" + dir_.string() +
                                    "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 " +
                                    std::to_string(dosbox_timeout_s) + " " DOSBOX
                                    " -conf case.conf -noconsole > dosbox.log 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << "DOSBox failed or timed out; see " << dir_ / "dosbox.log";
        return dos_record::read((dir_ / "RECORD.BIN").string());
    }

    // What the program wrote to its redirected standard output.
    std::string output() const {
        std::ifstream in(dir_ / "OUT.TXT", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void write_config(const Machine& machine, const Case& c) const {
        std::ofstream conf(dir_ / "case.conf");
        conf << "[sdl]\noutput=surface\n"
             << "[dosbox]\nmachine=" << machine.name << "\n"
             << "[cpu]\ncore=normal\ncycles=fixed 20000\n"
             << "[mixer]\nnosound=true\n"
             << "[speaker]\npcspeaker=false\n"
             << "[autoexec]\nmount c \"" << dir_.string() << "\"\nc:\n"
             << c.before << "\n"
             << "RUNCASE " << int{c.mode} << ' ' << int{c.row} << ' ' << int{c.column} << ' '
             << (c.break_on ? 1 : 0) << (c.redirect ? " OUT.TXT" : "") << "\n"
             << "exit\n";
    }

    fs::path dir_;
};

void expect_normal_end(const Record& r, uint8_t mode, int columns) {
    EXPECT_FALSE(r.exec_failed) << "DOS error " << r.exec_error;
    EXPECT_EQ(r.exit_type, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mode, mode);
    EXPECT_EQ(r.columns, columns);
    EXPECT_EQ(r.page, 0);
    EXPECT_TRUE(r.mid_taken);
    EXPECT_EQ(r.mid_shape & cursor_off, cursor_off) << "the cursor shows during the pause";
    EXPECT_EQ(r.cursor_row, 0);
    EXPECT_EQ(r.cursor_column, 0);
    EXPECT_EQ(r.cursor_shape, r.start_shape) << "the cursor is not back in its start shape";
    EXPECT_EQ(r.break_after, r.break_set);
    expect_page(r.end, std::vector<uint16_t>(rows * columns, blank_07), columns, "at the end");
}

class OnEachMachine : public ::testing::TestWithParam<Machine> {
protected:
    uint8_t panel_attribute() const { return GetParam().colour ? bright_white : light_grey; }
    uint8_t mode() const { return GetParam().text_mode; }
};

TEST_P(OnEachMachine, PrintsThePanelAtTheCursorThenBlanksThePageAndHomesTheCursor) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{mode(), 5, 0});
    ASSERT_TRUE(r) << "no record";
    std::vector<uint16_t> mid = filled_screen(80, mode());
    put_text(mid, 80, 5, title_line, panel_attribute());  // the empty line writes nothing
    expect_page(r->mid, mid, 80, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 7);
    EXPECT_EQ(r->mid_cursor_column, 0);
    expect_normal_end(*r, mode(), 80);
    EXPECT_TRUE(r->break_after) << "break checking was not put back on";
}

TEST_P(OnEachMachine, StartedOnTheLastRowScrollsAllRowsButTheLast) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{mode(), 24, 0});
    ASSERT_TRUE(r) << "no record";
    const std::vector<uint16_t> start = filled_screen(80, mode());
    std::vector<uint16_t> mid = start;
    // Three scrolls of rows 0-23: one at the start and one for each line end.
    for (int row = 0; row != 21; ++row) {
        std::copy_n(start.begin() + (row + 3) * 80, 80, mid.begin() + row * 80);
    }
    // The title went onto the row that the first scroll blanked, before the colour was set.
    blank_row(mid, 80, 21, light_grey);
    put_text(mid, 80, 21, title_line, panel_attribute());
    blank_row(mid, 80, 22, panel_attribute());
    blank_row(mid, 80, 23, panel_attribute());
    expect_page(r->mid, mid, 80, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 23);
    expect_normal_end(*r, mode(), 80);
}

TEST_P(OnEachMachine, RedirectedOutputGetsTheLinesAndTheScreenNone) {
    DosboxRun dosbox;
    Case c{mode(), 5, 0};
    c.redirect = true;
    const auto r = dosbox.run(GetParam(), c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), title_line + "\r\n\r\n");
    expect_page(r->mid, filled_screen(80, mode()), 80, "in the pause");
    expect_normal_end(*r, mode(), 80);
}

TEST_P(OnEachMachine, RefusesDos20WithItsLineEndsAndStatus1) {
    DosboxRun dosbox;
    Case c{mode(), 5, 0};
    c.redirect = true;
    c.before = "ver set 2 0";
    const auto r = dosbox.run(GetParam(), c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_EQ(dosbox.output(), "\r\nRequires DOS 2.10 or later\r\n");
    EXPECT_EQ(r->exit_type, 0);
    EXPECT_EQ(r->exit_status, 1);
    expect_page(r->end, filled_screen(80, mode()), 80, "at the end");
    EXPECT_EQ(r->cursor_row, 5);
    EXPECT_EQ(r->cursor_shape, r->start_shape);
    EXPECT_TRUE(r->break_after);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OnEachMachine, ::testing::Values(vgaonly, ega, cga, hercules),
                         [](const auto& info) { return std::string(info.param.name); });

class OnColourMachine : public ::testing::TestWithParam<Machine> {};

TEST_P(OnColourMachine, FortyColumnsTitleFillsItsRowWithNoExtraBlankRow) {
    DosboxRun dosbox;
    const auto r = dosbox.run(GetParam(), Case{colour_40, 3, 0});
    ASSERT_TRUE(r) << "no record";
    std::vector<uint16_t> mid = filled_screen(40, colour_40);
    put_text(mid, 40, 3, title_line, bright_white);
    expect_page(r->mid, mid, 40, "in the pause");
    EXPECT_EQ(r->mid_cursor_row, 5);
    expect_normal_end(*r, colour_40, 40);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OnColourMachine, ::testing::Values(vgaonly, ega, cga),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DosboxBreakChecking, StaysOffWhenItWasOffAtTheStart) {
    DosboxRun dosbox;
    Case c{colour_80, 5, 0};
    c.break_on = false;
    const auto r = dosbox.run(vgaonly, c);
    ASSERT_TRUE(r) << "no record";
    EXPECT_FALSE(r->break_set);
    EXPECT_FALSE(r->break_after);
    EXPECT_EQ(r->exit_status, 0);
}

}  // namespace
