// The retrace rule judged write by write on small hand-made traces of a wipe on a VGA's timing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/machine.h"
#include "model/crt_timing.h"
#include "tests/x86_checks.h"

namespace x86_checks_test {

const model::CrtTiming& vga() { return model::crt_timing_of(model::Adapter::vga); }

constexpr int64_t poll_ns = 100;          // a read this long either side of a rise
constexpr int64_t store_after_ns = 500;   // the store this long after the last rise's read
constexpr int writes = 6;

// A wipe whose every write follows four rises, each waited for with interrupts off from the read of 0 to
// the read of 1, and lands just after the fourth, with interrupts enabled.
x86::Trace kept_wipe(int rises_before_write = x86::rises_per_write, int short_write = -1) {
    x86::Trace trace;
    // start in the displayed part of a line, well clear of the vertical interval
    int64_t now_ns = model::crt::next_rise(vga(), 1'000'000) + 10'000;
    trace.status_reads.push_back({now_ns, model::crt::status_at(vga(), now_ns)});
    for (int write = 0; write < writes; ++write) {
        const int rises = write == short_write ? rises_before_write : x86::rises_per_write;
        for (int rise = 0; rise < rises; ++rise) {
            const int64_t rise_ns = model::crt::next_rise(vga(), now_ns);
            const int64_t zero_ns = rise_ns - poll_ns;
            const int64_t one_ns = rise_ns + poll_ns;
            const std::size_t reads = trace.status_reads.size();
            trace.status_reads.push_back({zero_ns, model::crt::status_at(vga(), zero_ns)});
            trace.status_reads.push_back({one_ns, model::crt::status_at(vga(), one_ns)});
            trace.masked.push_back({zero_ns, one_ns, reads + 1, reads + 2, trace.video_writes.size(),
                                    trace.video_writes.size()});
            now_ns = one_ns;
        }
        now_ns += store_after_ns;
        trace.video_writes.push_back({now_ns, 0xB8000u + 2u * write, 2, 0x0720, true});
    }
    return trace;
}

struct RuleCase {
    const char* name;
    std::function<x86::Trace()> trace;
    std::size_t out_of_rule;
};

void PrintTo(const RuleCase& rule, std::ostream* out) { *out << rule.name; }

const RuleCase rule_cases[] = {
    {"every_write_kept", [] { return kept_wipe(); }, 0},
    {"three_rises_before_one_write", [] { return kept_wipe(3, 2); }, 1},
    {"five_rises_before_one_write", [] { return kept_wipe(5, 2); }, 1},
    {"a_write_after_its_retrace_ended",
     [] {
         x86::Trace trace = kept_wipe();
         trace.video_writes[3].time_ns += 8'000;  // the VGA blanks 6.4 us of a 31.8 us line
         return trace;
     },
     1},
    {"a_write_with_interrupts_disabled",
     [] {
         x86::Trace trace = kept_wipe();
         trace.video_writes[1].interrupts_enabled = false;
         return trace;
     },
     1},
    {"interrupts_off_longer_than_a_line",
     [] {
         x86::Trace trace = kept_wipe();
         trace.masked[4 * 4].from_ns -= 40'000;  // the first wait before write 4
         return trace;
     },
     1},
    {"interrupts_off_after_a_read_of_1",
     [] {
         x86::Trace trace = kept_wipe();
         trace.masked[4 * 2].status_reads_before += 1;  // begins after the read of 1
         return trace;
     },
     1},
    {"no_status_read_at_all",
     [] {
         x86::Trace trace = kept_wipe();
         trace.status_reads.clear();
         trace.masked.clear();
         return trace;
     },
     writes},
};

class RetraceRule : public testing::TestWithParam<RuleCase> {};

TEST_P(RetraceRule, CountsEveryWriteThatBreaksIt) {
    const x86::RuleCount count = x86::retrace_rule_count(GetParam().trace(), vga());
    EXPECT_EQ(count.writes, static_cast<std::size_t>(writes));
    EXPECT_EQ(count.out_of_rule, GetParam().out_of_rule);
}

TEST(RetraceRule, MeasuresHowLateTheLatestWriteCameAfterItsRise) {
    EXPECT_EQ(x86::retrace_rule_count(kept_wipe(), vga()).latest_after_rise_ns, poll_ns + store_after_ns);
    x86::Trace late = kept_wipe();
    late.video_writes[3].time_ns += 8'000;
    EXPECT_EQ(x86::retrace_rule_count(late, vga()).latest_after_rise_ns, poll_ns + store_after_ns + 8'000);
}

INSTANTIATE_TEST_SUITE_P(Traces, RetraceRule, testing::ValuesIn(rule_cases),
                         [](const testing::TestParamInfo<RuleCase>& test_case) { return std::string(test_case.param.name); });

}  // namespace x86_checks_test
