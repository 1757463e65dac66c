// The emulated processors themselves: which instructions the 8086 refuses, how it shifts, pushes FLAGS and SP,
// and what instructions cost on the 8088, 80286 and 386SX clocks, each shown on a small program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/x86_8086_rules.h"
#include "tests/x86_decode.h"
#include "tests/x86_machines.h"
#include "tests/x86_snippet.h"

namespace x86_processor_test {

using Bytes = std::vector<uint8_t>;

// --- The rules, from bytes alone ----------------------------------------------------------------------------

struct RuleCase {
    const char* name;
    Bytes bytes;
    const char* refusal;  // a part of the reason given, or nullptr for an instruction the 8086 has
};

void PrintTo(const RuleCase& rule, std::ostream* out) { *out << rule.name; }

const RuleCase rule_cases[] = {
    {"nop", {0x90}, nullptr},
    {"mov_ax_immediate", {0xB8, 0x34, 0x12}, nullptr},
    {"mov_from_bp_minus_2", {0x8B, 0x46, 0xFE}, nullptr},
    {"es_override_mov", {0x26, 0x8B, 0x07}, nullptr},
    {"rep_movsb", {0xF3, 0xA4}, nullptr},
    {"in_al_dx", {0xEC}, nullptr},
    {"shl_ax_cl", {0xD3, 0xE0}, nullptr},
    {"shr_ax_1", {0xD1, 0xE8}, nullptr},
    {"alias_82_add_byte", {0x82, 0xC0, 0x01}, nullptr},
    {"mov_ds_ax", {0x8E, 0xD8}, nullptr},
    {"les_from_memory", {0xC4, 0x1E, 0x34, 0x12}, nullptr},
    {"div_cl", {0xF6, 0xF1}, nullptr},
    {"test_memory_word_immediate", {0xF7, 0x06, 0x34, 0x12, 0x78, 0x56}, nullptr},
    {"far_call_through_memory", {0xFF, 0x1E, 0x34, 0x12}, nullptr},
    {"aam_base_16", {0xD4, 0x10}, nullptr},
    {"operand_size_prefix", {0x66, 0x40}, "66h"},
    {"address_size_prefix", {0x67, 0x8B, 0x00}, "67h"},
    {"fs_prefix", {0x64, 0x8B, 0x07}, "FS or GS"},
    {"gs_prefix", {0x65, 0x8B, 0x07}, "FS or GS"},
    {"movzx", {0x0F, 0xB6, 0xC0}, "0Fh"},
    {"near_jcc_rel16", {0x0F, 0x84, 0x00, 0x00}, "0Fh"},
    {"pusha", {0x60}, "PUSHA"},
    {"popa", {0x61}, "POPA"},
    {"bound", {0x62, 0x06, 0x00, 0x00}, "BOUND"},
    {"arpl", {0x63, 0xC0}, "ARPL"},
    {"push_immediate_word", {0x68, 0x34, 0x12}, "PUSH of an immediate"},
    {"push_immediate_byte", {0x6A, 0x01}, "PUSH of an immediate"},
    {"imul_immediate_word", {0x69, 0xC0, 0x01, 0x00}, "IMUL"},
    {"imul_immediate_byte", {0x6B, 0xC0, 0x02}, "IMUL"},
    {"insb", {0x6C}, "INS"},
    {"outsw", {0x6F}, "OUTS"},
    {"shl_word_by_immediate", {0xC1, 0xE0, 0x04}, "by an immediate"},
    {"shr_byte_by_immediate", {0xC0, 0xE8, 0x02}, "by an immediate"},
    {"enter", {0xC8, 0x04, 0x00, 0x00}, "ENTER"},
    {"leave", {0xC9}, "LEAVE"},
    {"mov_fs_ax", {0x8E, 0xE0}, "segment register beyond DS"},
    {"mov_ax_gs", {0x8C, 0xE8}, "segment register beyond DS"},
    {"mov_cs_ax", {0x8E, 0xC8}, "into CS"},
    {"coprocessor", {0xD8, 0xC1}, "coprocessor"},
    {"lea_of_a_register", {0x8D, 0xC0}, "register operand"},
    {"far_call_through_a_register", {0xFF, 0xD8}, "register operand"},
    {"test_alias_f6_1", {0xF6, 0xC8, 0x01}, "undocumented TEST"},
    {"salc", {0xD6}, "D6h"},
    {"icebp", {0xF1}, "F1h"},
    {"fe_reg_2", {0xFE, 0xD0}, "FEh"},
    {"ff_reg_7", {0xFF, 0xF8}, "FFh"},
    {"pop_form_8f_1", {0x8F, 0xC8}, "8Fh"},
    {"mov_form_c7_1", {0xC7, 0xC8, 0x00, 0x00}, "C7h"},
    {"shift_form_6", {0xD1, 0xF0}, "reg field 6"},
    {"cut_short", {0xB8, 0x34}, "end before"},
};

class Rule8086 : public testing::TestWithParam<RuleCase> {};

TEST_P(Rule8086, AllowsOnlyWhatThe8086Documents) {
    const RuleCase& rule = GetParam();
    const char* refusal = x86::lacking_on_8086(rule.bytes.data(), rule.bytes.size());
    if (rule.refusal == nullptr) {
        EXPECT_EQ(refusal, nullptr) << refusal;
    } else {
        ASSERT_NE(refusal, nullptr);
        EXPECT_NE(std::strstr(refusal, rule.refusal), nullptr) << refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(Instructions, Rule8086, testing::ValuesIn(rule_cases),
                         [](const testing::TestParamInfo<RuleCase>& test_case) { return std::string(test_case.param.name); });

struct LengthCase {
    const char* name;
    Bytes bytes;  // exactly one instruction
};

void PrintTo(const LengthCase& length, std::ostream* out) { *out << length.name; }

const LengthCase length_cases[] = {
    {"one_byte", {0x90}},
    {"modrm_disp16", {0x8B, 0x86, 0x34, 0x12}},
    {"direct_address_and_immediate", {0xC7, 0x06, 0x34, 0x12, 0x78, 0x56}},
    {"f7_test_has_an_immediate", {0xF7, 0x06, 0x34, 0x12, 0x78, 0x56}},
    {"f7_neg_has_none", {0xF7, 0xD8}},
    {"far_jump", {0xEA, 0x00, 0x00, 0x00, 0xF0}},
    {"accumulator_from_offset", {0xA1, 0x34, 0x12}},
    {"enter_word_and_byte", {0xC8, 0x04, 0x00, 0x00}},
    {"ret_immediate", {0xC2, 0x02, 0x00}},
    {"prefixes_and_string", {0x26, 0xF3, 0xA5}},
    {"dword_immediate", {0x66, 0xB8, 0x78, 0x56, 0x34, 0x12}},
    {"sib_without_displacement", {0x67, 0x8B, 0x04, 0x24}},
    {"sib_with_disp32", {0x67, 0x8B, 0x04, 0x25, 0x00, 0x00, 0x00, 0x00}},
    {"two_byte_near_jcc", {0x0F, 0x84, 0x00, 0x00}},
    {"two_byte_movzx", {0x66, 0x0F, 0xB7, 0xE4}},
    {"two_byte_bt_immediate", {0x0F, 0xBA, 0xE0, 0x03}},
};

class Decoding : public testing::TestWithParam<LengthCase> {};

TEST_P(Decoding, MeasuresTheWholeInstructionAndNeedsAllOfIt) {
    const Bytes& bytes = GetParam().bytes;
    Bytes padded = bytes;
    padded.resize(x86::longest_instruction, 0x90);
    EXPECT_EQ(x86::decode(padded.data(), padded.size()).length, bytes.size());
    EXPECT_EQ(x86::decode(bytes.data(), bytes.size() - 1).length, 0u);
}

INSTANTIATE_TEST_SUITE_P(Instructions, Decoding, testing::ValuesIn(length_cases),
                         [](const testing::TestParamInfo<LengthCase>& test_case) { return std::string(test_case.param.name); });

// --- Small programs on the emulated PC -----------------------------------------------------------------------

constexpr uint16_t result_offset = 0x0200;  // where the programs below leave what they found
const Bytes store_ax = {0xA3, 0x00, 0x02};              // mov [0200h], ax
const Bytes store_flags = {0x9C, 0x58, 0xA3, 0x02, 0x02};  // pushf; pop ax; mov [0202h], ax
constexpr uint16_t carry_flag = 0x0001;

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes program;
    for (const Bytes& part : parts) {
        program.insert(program.end(), part.begin(), part.end());
    }
    return program;
}

using x86::Snippet;

TEST(Processor8086, StopsAtTheFirstInstructionItLacksWithItsAddressAndBytes) {
    const Bytes program = joined({{0x90, 0xC1, 0xE0, 0x04}});  // nop; shl ax, 4
    const Snippet on_8086(program);
    EXPECT_EQ(on_8086.trace().exit_status, -1);
    ASSERT_EQ(on_8086.trace().violations.size(), 1u);
    const std::string& said = on_8086.trace().violations.front();
    EXPECT_NE(said.find("by an immediate"), std::string::npos) << said;
    EXPECT_NE(said.find("C1 E0 04"), std::string::npos) << said;
    EXPECT_NE(said.find("at 1000:0101"), std::string::npos) << said;

    const Snippet on_386(program, x86::i386_machine);
    EXPECT_TRUE(on_386.ran_clean());
}

TEST(Processor8086, WantsInterruptsOffAroundAStringInstructionWithSeveralPrefixes) {
    const Bytes prepare = {0xB9, 0x02, 0x00, 0xBF, 0x00, 0x03, 0xBE, 0x00, 0x04};  // cx = 2, di = 300h, si = 400h
    const Bytes es_rep_movsb = {0x26, 0xF3, 0xA4};
    const Snippet enabled(joined({prepare, es_rep_movsb}));
    ASSERT_EQ(enabled.trace().violations.size(), 1u);
    EXPECT_NE(enabled.trace().violations.front().find("several prefixes"), std::string::npos);
    const Snippet disabled(joined({prepare, {0xFA}, es_rep_movsb, {0xFB}}));
    EXPECT_TRUE(disabled.trace().violations.empty()) << disabled.trace().violations.front();
}

TEST(Processor8086, RunsNoCodeItWroteWithinItsPrefetchQueue) {
    // mov byte [0105h], 90h writes the first byte of the instruction after it (at 0105h), or one 6 bytes on
    const auto writing = [](uint8_t offset) {
        return Bytes{0xC6, 0x06, offset, 0x01, 0x90, 0xB0, 0x01, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
    };
    const Snippet next_instruction(writing(0x05));
    ASSERT_EQ(next_instruction.trace().violations.size(), 1u);
    EXPECT_NE(next_instruction.trace().violations.front().find("already fetched"), std::string::npos);
    EXPECT_TRUE(Snippet(writing(0x0B)).ran_clean()) << "six bytes on is beyond the queue";
    EXPECT_TRUE(Snippet(writing(0x05), x86::i386_machine).ran_clean());
}

struct FlagsCase {
    const char* name;
    x86::Processor processor;
    uint16_t pushed_high;         // FLAGS bits 12-15 as PUSHF stores them at the start
    uint16_t after_popf_0000;     // and after POPF of 0000h
    uint16_t after_popf_7000;     // and after POPF of 7000h
};

void PrintTo(const FlagsCase& flags, std::ostream* out) { *out << flags.name; }

const FlagsCase flags_cases[] = {
    {"i8086", x86::Processor::i8086, 0xF000, 0xF000, 0xF000},
    {"i286", x86::Processor::i286, 0x0000, 0x0000, 0x0000},
    {"i386", x86::Processor::i386, 0x0000, 0x0000, 0x7000},
};

class FlagsWord : public testing::TestWithParam<FlagsCase> {};

TEST_P(FlagsWord, PushfStoresTheHighBitsAsTheProcessorHoldsThem) {
    const x86::Machine machine{"", GetParam().processor, false, x86::Clock::fixed};
    const Bytes pushed = joined({{0x9C, 0x58}, store_ax});
    EXPECT_EQ(Snippet(pushed, machine).word_at(result_offset) & 0xF000, GetParam().pushed_high);
    // mov ax, value; push ax; popf; pushf; pop ax
    const Bytes popped_0000 = joined({{0xB8, 0x00, 0x00, 0x50, 0x9D, 0x9C, 0x58}, store_ax});
    EXPECT_EQ(Snippet(popped_0000, machine).word_at(result_offset) & 0xF000, GetParam().after_popf_0000);
    const Bytes popped_7000 = joined({{0xB8, 0x00, 0x70, 0x50, 0x9D, 0x9C, 0x58}, store_ax});
    EXPECT_EQ(Snippet(popped_7000, machine).word_at(result_offset) & 0xF000, GetParam().after_popf_7000);
}

INSTANTIATE_TEST_SUITE_P(Processors, FlagsWord, testing::ValuesIn(flags_cases),
                         [](const testing::TestParamInfo<FlagsCase>& test_case) { return std::string(test_case.param.name); });

TEST(Processor8086, PushesSpAsItIsAfterThePush) {
    // push sp; pop ax; mov [0200h], ax; mov ax, sp; mov [0202h], ax
    const Bytes program = joined({{0x54, 0x58}, store_ax, {0x89, 0xE0, 0xA3, 0x02, 0x02}});
    const Snippet on_8086(program);
    EXPECT_EQ(on_8086.word_at(result_offset), static_cast<uint16_t>(on_8086.word_at(result_offset + 2) - 2));
    const Snippet on_386(program, x86::i386_machine);
    EXPECT_EQ(on_386.word_at(result_offset), on_386.word_at(result_offset + 2));
}

// The 8086 shifts one bit at a time, count times.
struct Shifted {
    uint16_t value;
    bool carry;
};

Shifted shift_one_bit_at_a_time(unsigned operation, unsigned bits, uint16_t value, bool carry, unsigned count) {
    const uint32_t top = 1u << (bits - 1);
    const uint32_t mask = (1u << bits) - 1;
    uint32_t v = value & mask;
    bool cf = carry;
    for (unsigned i = 0; i < count; ++i) {
        const bool msb = (v & top) != 0;
        const bool lsb = (v & 1) != 0;
        switch (operation) {
            case 0: v = ((v << 1) | (msb ? 1 : 0)) & mask; cf = msb; break;                  // ROL
            case 1: v = (v >> 1) | (lsb ? top : 0); cf = lsb; break;                          // ROR
            case 2: v = ((v << 1) | (cf ? 1 : 0)) & mask; cf = msb; break;                   // RCL
            case 3: v = (v >> 1) | (cf ? top : 0); cf = lsb; break;                           // RCR
            case 4: v = (v << 1) & mask; cf = msb; break;                                     // SHL
            case 5: v >>= 1; cf = lsb; break;                                                 // SHR
            default: v = (v >> 1) | (msb ? top : 0); cf = lsb; break;                         // SAR
        }
    }
    return {static_cast<uint16_t>(v), cf};
}

TEST(Processor8086, ShiftsAndRotatesByClAsGivenNotModulo32) {
    const unsigned operations[] = {0, 1, 2, 3, 4, 5, 7};
    const uint8_t counts[] = {1, 15, 16, 17, 31, 32, 33, 40, 48, 255};
    const uint16_t values[] = {0x8001, 0x1234};
    for (const unsigned bits : {8u, 16u}) {
        for (const unsigned operation : operations) {
            for (const uint8_t count : counts) {
                for (const uint16_t value : values) {
                    for (const bool carry : {false, true}) {
                        const uint8_t opcode = bits == 8 ? 0xD2 : 0xD3;
                        const auto modrm = static_cast<uint8_t>(0xC0 | operation << 3);  // on AL or AX
                        // mov ax, value; mov cl, count; clc or stc; shift; store AX and the flags
                        const Bytes program = joined({{0xB8, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                                       0xB1, count, static_cast<uint8_t>(carry ? 0xF9 : 0xF8), opcode, modrm},
                                                      store_ax, store_flags});
                        const Snippet ran(program);
                        const Shifted expected = shift_one_bit_at_a_time(operation, bits, value, carry, count);
                        const uint16_t kept_high = bits == 8 ? static_cast<uint16_t>(value & 0xFF00) : 0;
                        SCOPED_TRACE(testing::Message() << "operation " << operation << ", " << bits << " bits, count "
                                                        << int{count} << ", value " << value << ", carry " << carry);
                        ASSERT_TRUE(ran.trace().violations.empty()) << ran.trace().violations.front();
                        EXPECT_EQ(ran.word_at(result_offset), static_cast<uint16_t>(kept_high | expected.value));
                        EXPECT_EQ((ran.word_at(result_offset + 2) & carry_flag) != 0, expected.carry);
                    }
                }
            }
        }
    }
}

TEST(Processor8086, ShiftsItsOwnCountRegisterByItself) {
    // mov cl, 33; rol cl, cl (33 = 8 * 4 + 1: once round and one step); store CX
    const Bytes program = joined({{0xB9, 0x21, 0x00, 0xD2, 0xC1, 0x89, 0xC8}, store_ax});
    const Snippet ran(program);
    ASSERT_TRUE(ran.trace().violations.empty()) << ran.trace().violations.front();
    EXPECT_EQ(ran.word_at(result_offset), 0x0042);
}

struct QuotientCase {
    const char* name;
    Bytes program;  // sets up and divides
    bool divide_error_on_8086;
};

void PrintTo(const QuotientCase& quotient, std::ostream* out) { *out << quotient.name; }

// mov ax, dividend; mov bl, divisor; idiv bl. mov dx:ax, dividend; mov bx, divisor; idiv bx. And through memory,
// with the divisor at [0200h] or [bp+si] (SS:0200h).
const QuotientCase quotient_cases[] = {
    {"byte_minus_128", {0xB8, 0x80, 0xFF, 0xB3, 0x01, 0xF6, 0xFB}, true},
    {"byte_minus_127", {0xB8, 0x81, 0xFF, 0xB3, 0x01, 0xF6, 0xFB}, false},
    {"byte_plus_128_over_minus_1", {0xB8, 0x80, 0x00, 0xB3, 0xFF, 0xF6, 0xFB}, true},
    {"word_minus_32768", {0xBA, 0xFF, 0xFF, 0xB8, 0x00, 0x80, 0xBB, 0x01, 0x00, 0xF7, 0xFB}, true},
    {"word_minus_32767", {0xBA, 0xFF, 0xFF, 0xB8, 0x01, 0x80, 0xBB, 0x01, 0x00, 0xF7, 0xFB}, false},
    {"word_through_memory", {0xC7, 0x06, 0x00, 0x02, 0x02, 0x00,            // mov word [0200h], 2
                             0xBA, 0xFF, 0xFF, 0xB8, 0x00, 0x00, 0xF7, 0x3E, 0x00, 0x02}, true},
    {"word_through_bp_and_si", {0xC7, 0x06, 0x00, 0x02, 0x02, 0x00, 0x31, 0xED, 0xBE, 0x00, 0x02,  // bp = 0, si = 200h
                                0xBA, 0xFF, 0xFF, 0xB8, 0x00, 0x00, 0xF7, 0x3A}, true},
};

class Quotient8086 : public testing::TestWithParam<QuotientCase> {};

TEST_P(Quotient8086, TakesTheMostNegativeQuotientForAnOverflow) {
    const Bytes program = GetParam().program;
    const Snippet on_8086(program);
    const bool refused = !on_8086.trace().violations.empty() &&
                         on_8086.trace().violations.front().find("divide error") != std::string::npos;
    EXPECT_EQ(refused, GetParam().divide_error_on_8086)
        << (on_8086.trace().violations.empty() ? "" : on_8086.trace().violations.front());
    EXPECT_TRUE(Snippet(program, x86::i386_machine).ran_clean());
}

INSTANTIATE_TEST_SUITE_P(Divisions, Quotient8086, testing::ValuesIn(quotient_cases),
                         [](const testing::TestParamInfo<QuotientCase>& test_case) { return std::string(test_case.param.name); });

// --- The clocks ---------------------------------------------------------------------------------------------

// A body of code between two reads of the status port (in al, dx), and the cycles from the first read to the
// second, worked out by hand from the published counts: the body's and the second IN's.
struct ClockCase {
    const char* name;
    x86::Machine machine;
    Bytes before;  // run before the first read
    Bytes body;
    uint64_t cycles;
};

void PrintTo(const ClockCase& clock, std::ostream* out) { *out << clock.name; }

const Bytes status_port = {0xBA, 0xDA, 0x03};  // mov dx, 3DAh
const Bytes read_status = {0xEC};              // in al, dx
// jmp short to the next instruction: the 8088's queue then holds one byte, so each case starts alike
const Bytes empty_queue = {0xEB, 0x00};

// On the 8088 the body's first byte is in the queue as it starts: the first IN (8 cycles, 4 of them reading
// the port) leaves 4 free for it. Each wait for a byte not yet fetched is 4 cycles less the free ones already
// under way; the bus is free whenever the instruction moves no data (4 cycles a byte, a word 4 more than the
// 8086's count); a taken transfer leaves the byte at its target alone in the queue.
const ClockCase clock_cases[] = {
    // nop 3, free: 3 cycles into the IN's fetch; in: waits the last 1, then 8
    {"i8088_nop", x86::i8088_machine, {}, {0x90}, 3 + 1 + 8},
    // mov ax, [0200h]: waits 8 for two bytes; 10 + 4 for the word, 8 of them on the bus: the IN fetched in 6
    {"i8088_word_load", x86::i8088_machine, {}, {0xA1, 0x00, 0x02}, 8 + 14 + 8},
    // mov al, [0200h]: waits 8; 10, 4 of them on the bus
    {"i8088_byte_load", x86::i8088_machine, {}, {0xA0, 0x00, 0x02}, 8 + 10 + 8},
    // mov ax, [bx+si+4]: waits 8; 8 + EA 7 + 4 for the displacement + 4 for the word
    {"i8088_based_indexed_displacement", x86::i8088_machine, {}, {0x8B, 0x40, 0x04}, 8 + 23 + 8},
    // es: mov ax, [bx]: the prefix is a byte to fetch too, waits 8; 8 + EA 5 + 2 for the override + 4
    {"i8088_segment_override", x86::i8088_machine, {}, {0x26, 0x8B, 0x07}, 8 + 19 + 8},
    // push ax: in the queue; 11 + 4 for the word, 8 on the bus, the IN fetched in the other 7
    {"i8088_push", x86::i8088_machine, {}, {0x50}, 15 + 8},
    // mov cl, 4 before; shl ax, cl: waits 4; 8 + 4 a bit
    {"i8088_shift_by_cl", x86::i8088_machine, {0xB1, 0x04}, {0xD3, 0xE0}, 4 + 24 + 8},
    // mov bl, 3 before; mul bl (77) fills the queue with the four nops and the IN, while each nop's
    // 3 cycles fetch most of a byte: the queue hides every fetch after the first
    {"i8088_queue_filled_ahead", x86::i8088_machine, {0xB3, 0x03}, {0xF6, 0xE3, 0x90, 0x90, 0x90, 0x90},
     4 + 77 + 4 * 3 + 8},
    // mov bl, 3 before; mul bl fills the queue to its four bytes alone; mov word [0200h], 1234h, six bytes,
    // waits 8 for the two that did not fit; 10 + EA 6 + 4 for the word, the IN fetched in its free 12
    {"i8088_queue_holds_four_bytes", x86::i8088_machine, {0xB3, 0x03},
     {0xF6, 0xE3, 0xC7, 0x06, 0x00, 0x02, 0x34, 0x12}, 4 + 77 + 8 + 20 + 8},
    // jmp short to the IN: waits 4 for its displacement; 15; the IN is the byte the jump fetched
    {"i8088_jump", x86::i8088_machine, {}, {0xEB, 0x01, 0x90}, 4 + 15 + 8},
    // mov cx, 3 before; l: loop l: each round waits 4 for the displacement, twice taken (17), once not (5)
    {"i8088_loop", x86::i8088_machine, {0xB9, 0x03, 0x00}, {0xE2, 0xFE}, 4 + 17 + 4 + 17 + 4 + 5 + 8},
    // cx = 5, di = 300h before; rep stosw: waits 4; 9 + 10 an element + 4 for each word's second byte
    {"i8088_rep_stosw", x86::i8088_machine, {0xB9, 0x05, 0x00, 0xBF, 0x00, 0x03}, {0xF3, 0xAB},
     4 + 9 + 50 + 20 + 8},
    // on the 286: in al, dx 5; jmp short over a nop to the IN: 7 + its length (1)
    {"i286_nop", x86::i286_machine, {}, {0x90}, 3 + 5},
    {"i286_jump", x86::i286_machine, {}, {0xEB, 0x01, 0x90}, 7 + 1 + 5},
    {"i286_shift_by_cl", x86::i286_machine, {0xB1, 0x04}, {0xD3, 0xE0}, 5 + 4 + 5},
    // on the 386SX: in al, dx 13; a doubleword load 4, and 2 for its second bus cycle
    {"i386sx_word_load", x86::i386sx_machine, {}, {0xA1, 0x00, 0x02}, 4 + 13},
    {"i386sx_doubleword_load", x86::i386sx_machine, {}, {0x66, 0xA1, 0x00, 0x02}, 4 + 2 + 13},
};

class Clocks : public testing::TestWithParam<ClockCase> {};

TEST_P(Clocks, ChargeThePublishedCyclesAndTheBus) {
    const ClockCase& clock = GetParam();
    const Snippet ran(joined({status_port, clock.before, empty_queue, read_status, clock.body, read_status}),
                      clock.machine);
    ASSERT_EQ(ran.trace().status_reads.size(), 2u);
    const x86::ClockRate rate = x86::rate_of(clock.machine.clock);
    const int64_t elapsed_ns = ran.trace().status_reads[1].time_ns - ran.trace().status_reads[0].time_ns;
    const int64_t expected_ns = static_cast<int64_t>(clock.cycles) * rate.ns_per / rate.cycles_per;
    EXPECT_NEAR(static_cast<double>(elapsed_ns), static_cast<double>(expected_ns), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Instructions, Clocks, testing::ValuesIn(clock_cases),
                         [](const testing::TestParamInfo<ClockCase>& test_case) { return std::string(test_case.param.name); });

}  // namespace x86_processor_test
