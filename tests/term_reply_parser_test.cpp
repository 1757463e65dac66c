// The terminal's replies are picked out of its input, however the reads split them, and typed keys are kept apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "term/input/reply_parser.h"

namespace term_reply_parser_test {

void feed(term::ReplyParser& parser, const std::string& bytes) {
    parser.feed(bytes.data(), bytes.size());
}

TEST(ReplyParser, ReadsTheCursorPositionFromOneByteAtATime) {
    term::ReplyParser parser;
    for (const char c : std::string("\033[12;34R")) {
        feed(parser, std::string(1, c));
    }
    ASSERT_EQ(parser.cursor_reports().size(), 1u);
    EXPECT_EQ(parser.cursor_reports()[0].row, 11);
    EXPECT_EQ(parser.cursor_reports()[0].column, 33);
    EXPECT_FALSE(parser.cursor_reports()[0].extended);
    EXPECT_EQ(parser.other_bytes(), "");
}

TEST(ReplyParser, KeepsKeysTypedAroundTheRepliesIncludingOtherEscapeSequences) {
    term::ReplyParser parser;
    feed(parser, "ab\033[A\033[?2026;2$y\033[");
    feed(parser, "5;1Rc");
    ASSERT_EQ(parser.cursor_reports().size(), 1u);
    EXPECT_EQ(parser.cursor_reports()[0].row, 4);
    EXPECT_TRUE(parser.sync_supported());
    EXPECT_EQ(parser.other_bytes(), "ab\033[Ac");
}

TEST(ReplyParser, KeepsEveryPositionInOrderWithItsBytes) {
    term::ReplyParser parser;
    feed(parser, "\033[7;3R\033[?7;9R\033[?2;4;1R");
    ASSERT_EQ(parser.cursor_reports().size(), 3u);
    EXPECT_FALSE(parser.cursor_reports()[0].extended);
    EXPECT_EQ(parser.cursor_reports()[0].row, 6);
    EXPECT_EQ(parser.cursor_reports()[0].column, 2);
    EXPECT_EQ(parser.cursor_reports()[0].bytes, "\033[7;3R");
    EXPECT_TRUE(parser.cursor_reports()[1].extended);
    EXPECT_EQ(parser.cursor_reports()[1].column, 8);
    EXPECT_TRUE(parser.cursor_reports()[2].extended) << "with the page the VT420 adds";
    EXPECT_EQ(parser.cursor_reports()[2].row, 1);
}

// Numbers are bounded, so none overflows; a garbled or impossible position is no answer
// and no key, so it is dropped; sequences of other forms stay keys.
TEST(ReplyParser, TakesOnlyPositionsWithinBoundsAsReports) {
    struct Case {
        const char* bytes;
        bool report;
        const char* kept_as_keys;
    };
    for (const Case& c : {Case{"\033[9999;9999R", true, ""}, Case{"\033[999999999999;-5R", false, ""},
                          Case{"\033[10000;1R", false, ""}, Case{"\033[0;0R", false, ""},
                          Case{"\033[5;0R", false, ""}, Case{"\033[1;2;3R", false, "\033[1;2;3R"},
                          Case{"\033[12R", false, "\033[12R"}}) {
        term::ReplyParser parser;
        feed(parser, c.bytes);
        EXPECT_EQ(parser.cursor_reports().size(), c.report ? 1u : 0u) << c.bytes + 1;
        EXPECT_EQ(parser.other_bytes(), c.kept_as_keys) << c.bytes + 1;
    }
}

TEST(ReplyParser, TakesSynchronizedUpdateAsKnownOnlyWhenReportedSetOrReset) {
    for (const auto& [reply, known] : {std::pair{"\033[?2026;1$y", true}, std::pair{"\033[?2026;2$y", true},
                                       std::pair{"\033[?2026;0$y", false}, std::pair{"\033[?2026;4$y", false},
                                       std::pair{"\033[?25;1$y", false}}) {
        term::ReplyParser parser;
        feed(parser, reply);
        EXPECT_EQ(parser.sync_supported(), known) << reply + 1;
    }
}

// Status reports are counted wherever they fall; anything else ending in n stays a key.
TEST(ReplyParser, CountsStatusReportsAndHandsTheKeysBetweenThemOver) {
    term::ReplyParser parser;
    feed(parser, "x\033[0n\033[");
    feed(parser, "0nq\033[5n\033[3n\033[10n");
    EXPECT_EQ(parser.status_reports(), 3);
    EXPECT_EQ(parser.take_other_bytes(), "xq\033[5n\033[10n");
    feed(parser, "y");
    EXPECT_EQ(parser.take_other_bytes(), "y");
}

// What a run reads, byte tables as the terminal and the user send them: an Escape key never
// spoils the answer after it, a plain report is a key once no position is owed, and an
// Escape at the very end is kept for the shell.
struct RunInput {
    const char* name;
    const char* bytes;
    bool positions_owed;
    int status_reports;
    size_t cursor_reports;
    const char* keys;  // typed bytes and what is left unfinished, in order
};

class RunInputBytes : public testing::TestWithParam<RunInput> {};

TEST_P(RunInputBytes, SplitIntoAnswersAndKeys) {
    const RunInput& c = GetParam();
    for (const size_t split : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {  // however the reads cut them
        term::ReplyParser parser;
        parser.expect_cursor_reports(c.positions_owed);
        const std::string bytes = c.bytes;
        const size_t cut = std::min(split, bytes.size());
        feed(parser, bytes.substr(0, cut));
        feed(parser, bytes.substr(cut));
        EXPECT_EQ(parser.status_reports(), c.status_reports) << "cut at " << cut;
        EXPECT_EQ(parser.cursor_reports().size(), c.cursor_reports) << "cut at " << cut;
        EXPECT_EQ(parser.take_all_but_answers(), c.keys) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, RunInputBytes,
    testing::Values(RunInput{"EscapeKeyThenAnswer", "\x1b\x1b[0n", false, 1, 0, "\x1b"},
                    RunInput{"TwoEscapeKeysThenAnswer", "\x1b\x1b\x1b[3n", false, 1, 0, "\x1b\x1b"},
                    RunInput{"EscapeKeyThenOwedPosition", "\x1b\x1b[4;7R", true, 0, 1, "\x1b"},
                    RunInput{"ShiftF3WhenNoPositionIsOwed", "\x1b[1;2R", false, 0, 0, "\x1b[1;2R"},
                    RunInput{"ShiftF3BesideAnAnswer", "\x1b[0n\x1b[1;2Rx", false, 1, 0, "\x1b[1;2Rx"},
                    RunInput{"ExtendedReportIsAlwaysAnAnswer", "\x1b[?3;3R", false, 0, 1, ""},
                    RunInput{"TrailingEscapeKept", "\x1b[3n\x1b", false, 1, 0, "\x1b"},
                    RunInput{"UnfinishedSequenceKept", "a\x1b[1;", false, 0, 0, "a\x1b[1;"},
                    RunInput{"EscapeAndBracketTypedThenAnswer", "\x1b[\x1b[0n", false, 1, 0, "\x1b["},
                    RunInput{"EscapeAndKeysTypedThenAnswer", "\x1b[0 \x1b[3nz", false, 1, 0, "\x1b[0 z"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_reply_parser_test
