// The link's pace from the terminal's answers: a delivery rate and a round trip each from its own evidence,
// frames sent while the bytes in flight stay under their product, a few requests a round trip, and a
// terminal whose answers stop is taken as fast.
#include <gtest/gtest.h>

#include <vector>

#include "term/pace/link_estimate.h"
#include "term/pace/link_pace.h"

namespace term_link_pace_test {

using term::AnswerSample;
using term::LinkEstimate;
using term::LinkPace;

constexpr int64_t frame_ns = 14'268'000;
constexpr int64_t ms = 1'000'000;
constexpr size_t unlimited = LinkPace::unlimited;
constexpr size_t title_bytes = 71;  // the title frame, the only one before the wipe
constexpr size_t wipe_frame_bytes = 430;  // a wipe frame at 80x25, some 9,000 bytes in 21 frames

struct EstimateCase {
    const char* name;
    int64_t start_round_trip_ns;
    std::vector<AnswerSample> samples;
    int64_t least_bytes_per_s;
    int64_t most_bytes_per_s;
    int64_t round_trip_ns;
};

class LinkEstimates : public testing::TestWithParam<EstimateCase> {};

TEST_P(LinkEstimates, TellTheRateFromTheRoundTrip) {
    LinkEstimate estimate(GetParam().start_round_trip_ns);
    for (const AnswerSample& sample : GetParam().samples) {
        estimate.answered(sample);
    }
    EXPECT_GE(estimate.bytes_per_s(), GetParam().least_bytes_per_s);
    EXPECT_LE(estimate.bytes_per_s(), GetParam().most_bytes_per_s);
    EXPECT_EQ(estimate.round_trip_ns(), GetParam().round_trip_ns);
}

// A title frame answered 0.5 ms beyond the round trip, watched for (the look before a
// millisecond earlier), and the same frame seen only at the frame boundary after.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkEstimates,
    testing::Values(
        // 150 ms away with room to spare: the frame took no time beyond the round trip, so the
        // latency is no lack of bandwidth; the rate is at least the frame over the wait's
        // resolution, less the 4 bytes that the start-up round trip's answer came behind.
        EstimateCase{"AFarFastLinkIsFastFromItsFirstFrame", 150 * ms,
                     {{0, 150 * ms + ms / 2, 149 * ms + ms / 2, title_bytes, title_bytes, 150 * ms + ms / 2}},
                     67'000, 67'000, 150 * ms},
        // 9,600 baud, no delay: the start-up request's first 4 bytes took 4.2 ms; the title's
        // 71 bytes took 74 ms more.
        EstimateCase{"ASerialLineShowsItsOwnRate", 4'200'000,
                     {{0, 78'200'000, 77'200'000, title_bytes, title_bytes, 78'200'000}},
                     900, 1'000, 4'200'000},
        // Without the start-up round trip, only what was answered over the time it took counts:
        // a far link looks slow until it has carried more.
        EstimateCase{"WithoutAStartRoundTripOnlyBytesOverTimeCount", 0,
                     {{0, 150 * ms, 149 * ms, title_bytes, title_bytes, 150 * ms}},
                     473, 474, 150 * ms},
        // Seen at a frame boundary, the answer could have come any time in the frame before.
        EstimateCase{"ALookAFrameLateBoundsTheRateByTheFrame", 150 * ms,
                     {{0, 150 * ms + frame_ns, 150 * ms, title_bytes, title_bytes, 150 * ms + frame_ns}},
                     4'695, 4'696, 150 * ms},
        // The round trip is the fastest answer's; the rate the highest of the recent samples.
        EstimateCase{"TheRoundTripIsTheFastestAnswers", 0,
                     {{0, 30 * ms, 29 * ms, 100, 100, 30 * ms},
                      {40 * ms, 60 * ms, 59 * ms, 100, 100, 20 * ms},
                      {70 * ms, 110 * ms, 109 * ms, 100, 100, 50 * ms}},
                     5'000, 5'000, 20 * ms},
        // Eight slower samples push an old fast one out: a link that slows down is followed.
        EstimateCase{"OldSamplesAreForgotten", 0,
                     {{0, 10 * ms, 9 * ms, 1000, 1000, 10 * ms},
                      {20 * ms, 30 * ms, 29 * ms, 10, 10, 10 * ms}, {40 * ms, 50 * ms, 49 * ms, 10, 10, 10 * ms},
                      {60 * ms, 70 * ms, 69 * ms, 10, 10, 10 * ms}, {80 * ms, 90 * ms, 89 * ms, 10, 10, 10 * ms},
                      {100 * ms, 110 * ms, 109 * ms, 10, 10, 10 * ms}, {120 * ms, 130 * ms, 129 * ms, 10, 10, 10 * ms},
                      {140 * ms, 150 * ms, 149 * ms, 10, 10, 10 * ms}, {160 * ms, 170 * ms, 169 * ms, 10, 10, 10 * ms}},
                     1'000, 1'000, 10 * ms}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A title frame sent at 0 and answered at answered_ns, watched for.
LinkPace after_title(int64_t start_round_trip_ns, int64_t answered_ns) {
    LinkPace pace(true, frame_ns, false, start_round_trip_ns);
    pace.sent(0, title_bytes);
    pace.look(answered_ns, 1, true);
    return pace;
}

TEST(LinkPace, BeforeAnyAnswerSendsOneFrameWholeAndWaitsForIt) {
    LinkPace pace(true, frame_ns, false, 150 * ms);
    EXPECT_TRUE(pace.may_send());
    EXPECT_EQ(pace.budget_bytes(), unlimited);
    EXPECT_TRUE(pace.wants_answer(0));
    pace.sent(0, 5000);
    EXPECT_FALSE(pace.may_send());
    EXPECT_TRUE(pace.in_flight());
    EXPECT_EQ(pace.bytes_in_flight(), 5000u);
}

// 150 ms away, ample bandwidth: every frame of the wipe goes out at the display's time,
// although none is answered within the wipe's first round trip; and only a few ask.
TEST(LinkPace, AFarFastLinkTakesEveryFrameAndIsAskedAFewTimesARoundTrip) {
    LinkPace pace = after_title(150 * ms, 150 * ms + ms / 2);
    int asked = 0;
    const int64_t wipe_ns = 5 * 1000 * ms;
    for (int frame = 0; frame < 10; ++frame) {
        const int64_t now_ns = wipe_ns + frame * frame_ns;
        pace.look(now_ns, 0);
        ASSERT_TRUE(pace.may_send()) << "frame " << frame;
        ASSERT_GE(pace.budget_bytes(), wipe_frame_bytes) << "frame " << frame;
        const bool asks = pace.wants_answer(now_ns);
        asked += asks ? 1 : 0;
        pace.sent(now_ns, wipe_frame_bytes, asks);
    }
    EXPECT_TRUE(pace.asks());
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 4) << "one in about a third of a round trip, 143 ms of frames";
}

// 9,600 baud: a frame carries what the line takes in a frame (some 13 bytes, and never fewer
// than 16), the line holds twice that, and a frame that would pass it waits for an answer.
TEST(LinkPace, ASerialLineHoldsFramesToItsRate) {
    LinkPace pace = after_title(4'200'000, 78'200'000);
    EXPECT_EQ(pace.limit_bytes(), 25u);
    ASSERT_TRUE(pace.may_send());
    EXPECT_EQ(pace.budget_bytes(), 16u);
    pace.sent(100 * ms, 16);
    EXPECT_FALSE(pace.may_send()) << "no room for 16 bytes more";
    pace.look(100 * ms + 16 * 1'000'000'000LL / 960 + 4'200'000, 1, true);
    EXPECT_TRUE(pace.may_send());
}

// A terminal that stops answering is no longer waited for: four times the answer's expected
// time and four frames more. Before any answer, 100 bytes at the slowest rate assumed take
// 0.83 s and the longest round trip assumed is 1 s, 7.39 s in all; a link 0.4 s away is
// waited for although its first frame is small.
TEST(LinkPace, AnAnswerThatNeverComesEndsTheAsking) {
    LinkPace pace(true, frame_ns);
    pace.sent(0, 100);
    pace.look(400 * ms, 0);
    EXPECT_TRUE(pace.asks());
    pace.look(7'300 * ms, 0);
    EXPECT_TRUE(pace.asks());
    EXPECT_FALSE(pace.may_send());
    pace.look(7'400 * ms, 0);
    EXPECT_FALSE(pace.asks());
    EXPECT_TRUE(pace.may_send());
    EXPECT_EQ(pace.budget_bytes(), unlimited);
    EXPECT_EQ(pace.time_to_answer_ns(7'400 * ms), 0);
}

struct QuickCase {
    const char* name;
    bool quick_start;
    int64_t answered_ns;  // when the first frame's answer came, watched for
    bool asks_after;
};

class QuickStart : public testing::TestWithParam<QuickCase> {};

// Asking ends only where the start-up answers were quick and the first frame was answered
// by the look after it at a rate that takes the wipe at the display's pace. The round trip
// the start-up request showed is 0.3 ms; the frame is a title of 71 bytes.
TEST_P(QuickStart, EndsTheAskingOnlyWhenTheFirstFrameCameFastEnough) {
    LinkPace pace(true, frame_ns, GetParam().quick_start, 300'000);
    pace.sent(0, title_bytes);
    for (int64_t at = frame_ns; at < GetParam().answered_ns; at += frame_ns) {
        pace.look(at, 0);
    }
    pace.look(GetParam().answered_ns, 1, true);
    EXPECT_EQ(pace.asks(), GetParam().asks_after);
    EXPECT_TRUE(pace.may_send());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickStart,
    testing::Values(QuickCase{"QuickStartAndQuickFrame", true, 600'000, false},
                    // 115,200 baud behind a terminal that read the whole start-up request at once:
                    // its answers came together, but the title took 6 ms, 11.5 KB/s.
                    QuickCase{"QuickStartButASlowLine", true, 6'500'000, true},
                    QuickCase{"QuickStartAndALateFrame", true, 3 * frame_ns, true},
                    QuickCase{"SlowStartAndQuickFrame", false, 600'000, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Start-up answers spread over a 64th of a frame or less are quick; at 115,200 baud the
// request's bytes between its status requests take a sixth of a frame.
TEST(LinkPace, TakesAStartAsQuickOnlyWithinA64thOfAFrame) {
    EXPECT_TRUE(LinkPace::quick_start_of(0, frame_ns)) << "answers in one write";
    EXPECT_TRUE(LinkPace::quick_start_of(frame_ns / 64, frame_ns));
    EXPECT_FALSE(LinkPace::quick_start_of(frame_ns / 64 + 1, frame_ns));
    EXPECT_FALSE(LinkPace::quick_start_of(frame_ns / 6, frame_ns));
    EXPECT_FALSE(LinkPace::quick_start_of(-1, frame_ns)) << "never answered whole";
}

TEST(LinkPace, ATerminalThatDoesNotAnswerIsNeverWaitedFor) {
    LinkPace pace(false, frame_ns);
    pace.sent(0, 5000);
    EXPECT_TRUE(pace.may_send());
    EXPECT_FALSE(pace.wants_answer(0));
    EXPECT_EQ(pace.budget_bytes(), unlimited);
    EXPECT_EQ(pace.time_to_answer_ns(1), 0);
}

}  // namespace term_link_pace_test
