// build/vortane against what comes from the terminal during the run: answers late, plain or from afar,
// and keys the user types or pastes. Nothing answered reaches the shell, and nothing typed is lost.
#include <gtest/gtest.h>

#include <string>

#include "term_e2e_support.h"

namespace term_input_e2e_test {

using namespace e2e;
using pty_harness::type_at;

// Answers the terminal gives as it pleases: each is read by the run, however late, and
// none is left in the input queue for the shell.
struct AnswerCase {
    const char* name;
    int64_t reply_delay_ms;
    bool extended_answered_plainly;
};

class TerminalAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswers, AreAllReadAndNoneReachesTheShell) {
    Script script = script_with(25, 80, user_lines(3));
    script.reply_delay_ms = GetParam().reply_delay_ms;
    script.extended_answered_plainly = GetParam().extended_answered_plainly;
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_EQ(run.queued_bytes(), "");
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalAnswers,
    testing::Values(AnswerCase{"PlainReportToTheExtendedRequest", 0, true},  // st
                    AnswerCase{"AnswersAfterThreeTenthsOfASecond", 300, false},
                    // The program sees only the round trip: 150 ms out and 150 ms back.
                    AnswerCase{"LinkOf150msEachWay", 300, false},
                    AnswerCase{"LatePlainAnswers", 300, true},
                    AnswerCase{"AnswersAfterOneAndAHalfSeconds", 1500, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Keys typed in the pause stay the shell's, in order, whatever they are.
struct TypedCase {
    const char* name;
    std::string typed;
    std::string queued;  // what the shell then reads (the terminal turns CR into NL)
};

std::string pasted_lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(static_cast<size_t>(width - 1), static_cast<char>('a' + i % 26)) + "\r";
    }
    return text;
}

std::string as_read(std::string typed) {
    for (char& c : typed) {
        c = c == '\r' ? '\n' : c;
    }
    return typed;
}

class TypedInThePause : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedInThePause, ReachesTheShellWhole) {
    Script script = script_with(25, 80, user_lines(3));
    script.steps.push_back(type_at(Moment::title_shown, GetParam().typed));
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    const std::string queued = run.queued_bytes(GetParam().queued.size());
    EXPECT_EQ(queued.size(), GetParam().queued.size());
    EXPECT_EQ(queued, GetParam().queued);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedInThePause,
    testing::Values(TypedCase{"EscapeKey", "\x1b", "\x1b"},
                    TypedCase{"ShiftF3", "\x1b[1;2R", "\x1b[1;2R"},
                    TypedCase{"ACommand", "ls -l\r", "ls -l\n"},
                    TypedCase{"PasteOf5000Bytes", pasted_lines(100, 50), as_read(pasted_lines(100, 50))}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Keys typed ahead of late start-up answers go back whole, whatever they look like: Shift-F3
// as a cursor report, Alt-[ and a digit as the start of one, Escape before a function key.
struct AheadCase {
    const char* name;
    std::string typed;
};

class TypedAheadOfLateAnswers : public testing::TestWithParam<AheadCase> {};

TEST_P(TypedAheadOfLateAnswers, ComeBackWithNoAnswerAmongThem) {
    Script script = script_with(25, 80, user_lines(3));
    script.reply_delay_ms = 300;
    script.steps.insert(script.steps.begin(), type_at(Moment::query_sent, GetParam().typed));
    Session run(script);
    EXPECT_EQ(exit_status(run.execute(VORTANE_BINARY)), 0);

    EXPECT_EQ(run.queued_bytes(GetParam().typed.size()), GetParam().typed);
    expect_wiped(run.picture());
    expect_settings_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedAheadOfLateAnswers,
    testing::Values(AheadCase{"ShiftF3", "\x1b[1;2R"}, AheadCase{"AltBracketThenOne", "\x1b[1"},
                    AheadCase{"EscapeThenF1", "\x1b\x1bOP"}, AheadCase{"ALetterAndCursorDown", "a\x1b[B"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace term_input_e2e_test
