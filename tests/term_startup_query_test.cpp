// The start-up answers matched to their questions: which position is the cursor, which reports were keys typed ahead.
#include <gtest/gtest.h>

#include <string>

#include "term/input/startup_query.h"
#include "term_test_caps.h"

namespace term_startup_query_test {

struct StartUpReplies {
    const char* name;
    const char* bytes;  // everything the terminal sent back, in order
    bool probe_tabs;
    bool cursor_known;
    int cursor_row;  // from 0
    int cursor_column;
    const char* keys;  // given back to the shell
};

class StartUpAnswers : public testing::TestWithParam<StartUpReplies> {};

TEST_P(StartUpAnswers, FindTheCursorAndGiveTypedReportsBack) {
    const StartUpReplies& c = GetParam();
    const term::Caps caps = xterm_like_caps();
    term::QueryPlan plan;
    plan.probe_tabs = c.probe_tabs;
    term::ReplyParser replies;
    const std::string bytes = c.bytes;
    replies.feed(bytes.data(), bytes.size());
    std::string keys;
    const term::Answers answers = term::answers_from(replies, plan, caps, {25, 80}, keys);
    EXPECT_EQ(answers.cursor_known, c.cursor_known);
    if (c.cursor_known) {
        EXPECT_EQ(answers.cursor_row, c.cursor_row);
        EXPECT_EQ(answers.cursor_column, c.cursor_column);
    }
    EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StartUpAnswers,
    testing::Values(
        StartUpReplies{"Extended", "\x1b[0n\x1b[?4;1R\x1b[4;1R\x1b[0n", false, true, 3, 0, ""},
        // st answers the extended request with a plain report: no key, nothing for the shell.
        StartUpReplies{"ExtendedAnsweredPlainly", "\x1b[0n\x1b[4;1R\x1b[4;1R\x1b[0n", false, true, 3, 0, ""},
        StartUpReplies{"ExtendedAnsweredPlainlyWithTabProbe", "\x1b[0n\x1b[4;1R\x1b[4;1R\x1b[4;9R\x1b[0n", true,
                       true, 3, 0, ""},
        StartUpReplies{"ShiftF3TypedAhead", "\x1b[1;2R\x1b[0n\x1b[?4;1R\x1b[4;1R\x1b[0n", false, true, 3, 0,
                       "\x1b[1;2R"},
        StartUpReplies{"ShiftF3TypedAheadOfAPlainTerminal", "\x1b[1;2R\x1b[0n\x1b[4;1R\x1b[4;1R\x1b[0n", false,
                       true, 3, 0, "\x1b[1;2R"},
        StartUpReplies{"NoExtendedAnswerAtAll", "\x1b[0n\x1b[4;1R\x1b[0n", false, true, 3, 0, ""},
        StartUpReplies{"KeysTypedAheadKeepTheirOrder", "a\x1b[1;2Rb\x1b[0n\x1b[?4;1R\x1b[4;1R\x1b[0n", false, true, 3,
                       0, "a\x1b[1;2Rb"},
        // Before the first status report every report is typed, even one at the cursor's position.
        StartUpReplies{"ShiftF3TypedAheadAtTheCursorsPosition", "\x1b[4;1R\x1b[0n\x1b[4;1R\x1b[0n", false, true, 3,
                       0, "\x1b[4;1R"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_startup_query_test
