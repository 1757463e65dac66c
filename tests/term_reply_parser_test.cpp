// The terminal's replies are picked out of its input, however the reads split them, and typed keys are kept apart.
#include <gtest/gtest.h>

#include <string>

#include "term/reply_parser.h"

namespace {

void feed(term::ReplyParser& parser, const std::string& bytes) {
    parser.feed(bytes.data(), bytes.size());
}

TEST(ReplyParser, ReadsTheCursorPositionFromOneByteAtATime) {
    term::ReplyParser parser;
    for (const char c : std::string("\033[12;34R")) {
        feed(parser, std::string(1, c));
    }
    ASSERT_TRUE(parser.cursor_seen());
    EXPECT_EQ(parser.cursor_row(), 11);
    EXPECT_EQ(parser.cursor_column(), 33);
    EXPECT_EQ(parser.other_bytes(), "");
}

TEST(ReplyParser, KeepsKeysTypedAroundTheRepliesIncludingOtherEscapeSequences) {
    term::ReplyParser parser;
    feed(parser, "ab\033[A\033[?2026;2$y\033[");
    feed(parser, "5;1Rc");
    EXPECT_TRUE(parser.cursor_seen());
    EXPECT_EQ(parser.cursor_row(), 4);
    EXPECT_TRUE(parser.sync_supported());
    EXPECT_EQ(parser.other_bytes(), "ab\033[Ac");
}

TEST(ReplyParser, KeepsTheFirstPositionAndCountsLaterReports) {
    term::ReplyParser parser;
    feed(parser, "\033[7;3R\033[7;9R");
    EXPECT_EQ(parser.cursor_reports(), 2);
    EXPECT_EQ(parser.cursor_row(), 6);
    EXPECT_EQ(parser.cursor_column(), 2);
    EXPECT_EQ(parser.last_cursor_column(), 8);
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

}  // namespace
