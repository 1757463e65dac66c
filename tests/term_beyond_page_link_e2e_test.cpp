// build/vortane on a terminal wider than the page, over slow links: each frame shows every cell beyond the page as its page cell.
#include <gtest/gtest.h>

#include <string>

#include "term_e2e_support.h"

namespace term_beyond_page_link_e2e_test {

using namespace e2e;

constexpr int rows = 50;
constexpr int columns = 200;
constexpr int page_columns = 80;  // the 80x50 page lies at the top left

// Lines with no blank in them, reaching the last column, so every cell shows the user's text.
std::string full_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line;
        for (int c = 0; c < columns; ++c) {
            line += static_cast<char>('a' + (i + c) % 26);
        }
        text += line + "\r\n";
    }
    return text;
}

struct Link {
    const char* name;
    int64_t bytes_per_s;
    int64_t reply_delay_ms;
};

class BeyondThePage : public testing::TestWithParam<Link> {};

// Above the panel, a cell right of column 80 holds the user's text exactly while the page
// cell it mirrors does, in every frame the terminal is sent, however few of the wipe's
// changes the link lets a frame carry.
TEST_P(BeyondThePage, EveryFrameShowsTheCellsBeyondThePageAsTheirPageCells) {
    Script script;
    script.rows = rows;
    script.columns = columns;
    script.user_lines = full_lines(rows - 1);
    script.reports_sync = true;  // so that frames can be told apart
    script.link_bytes_per_s = GetParam().bytes_per_s;
    script.reply_delay_ms = GetParam().reply_delay_ms;
    int title_row = -1;
    int frames = 0;
    int frames_off = 0;
    std::string first_fault;
    script.after_frame = [&](const Picture& frame) {
        for (int r = 0; title_row < 0 && r < rows; ++r) {
            title_row = frame.row_text(r).find("Vortane version") != std::string::npos ? r : -1;
        }
        if (title_row < 0) {
            return;
        }
        ++frames;
        bool off = false;
        for (int r = 0; r < title_row && !off; ++r) {
            for (int c = page_columns; c < columns && !off; ++c) {
                const bool text = frame.cells[static_cast<size_t>(r)][static_cast<size_t>(c)].text != " ";
                const bool page_text =
                    frame.cells[static_cast<size_t>(r)][static_cast<size_t>(c % page_columns)].text != " ";
                off = text != page_text;
                if (off && first_fault.empty()) {
                    first_fault = "frame " + std::to_string(frames) + ", row " + std::to_string(r) + ", column " +
                                  std::to_string(c) + (text ? " keeps text" : " is blank too soon");
                }
            }
        }
        frames_off += off;
    };
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);
    ASSERT_GE(title_row, 0) << "no title";
    EXPECT_GT(frames, 3) << "the wipe came in steps";
    EXPECT_EQ(frames_off, 0) << "of " << frames << " frames; first: " << first_fault;
    expect_wiped(run.picture());
}

INSTANTIATE_TEST_SUITE_P(Links, BeyondThePage,
                         testing::Values(Link{"AnswersTwentyMillisecondsLate", 0, 20},
                                         Link{"NineThousandSixHundredBaud", 960, 0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_beyond_page_link_e2e_test
