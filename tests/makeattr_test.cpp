// MAKEATTR composes attribute bytes exactly as the adapter reads them.
#include <gtest/gtest.h>

#include "model/machine.h"
#include "screen/screen.h"

namespace makeattr_test {

// Checks MAKEATTR through its third argument, which it fills in place: first a table of colour
// pairs with the word expected for each, then one call that must leave the simulated clock
// untouched. Both tests preset the result to 0xFFFF, so a store of the low byte alone would leave
// FFh above it and fail.
struct AttributeCase {
    uint16_t foreground;
    uint16_t background;
    uint16_t stored;
};

class MakeattrTable : public testing::TestWithParam<AttributeCase> {};

TEST_P(MakeattrTable, StoresTheWholeWordOfTheAttribute) {
    const AttributeCase c = GetParam();
    uint16_t result = 0xFFFF;
    MAKEATTR(c.foreground, c.background, result);
    EXPECT_EQ(result, c.stored) << "foreground " << c.foreground << ", background " << c.background;
}

// Foreground bit 4 lands in bit 7, so 30 (16 + 14) gives 8Eh; background bits 0 to 3 land in bits
// 4 to 7, so 8 sets that same bit 7. Higher bits drop out: 39 acts as 7, and background 17 as 1.
INSTANTIATE_TEST_SUITE_P(TellingRows, MakeattrTable,
                         testing::Values(AttributeCase{7, 0, 0x0007}, AttributeCase{15, 0, 0x000F},
                                         AttributeCase{15, 1, 0x001F}, AttributeCase{0, 7, 0x0070},
                                         AttributeCase{16, 0, 0x0080}, AttributeCase{30, 0, 0x008E},
                                         AttributeCase{31, 15, 0x00FF}, AttributeCase{7, 8, 0x0087},
                                         AttributeCase{7, 15, 0x00F7}, AttributeCase{32, 0, 0x0000},
                                         AttributeCase{39, 0, 0x0007}, AttributeCase{255, 0, 0x008F},
                                         AttributeCase{7, 16, 0x0007}, AttributeCase{7, 17, 0x0017},
                                         AttributeCase{0x107, 0x200, 0x0007}));

TEST(Makeattr, IsPureBitArithmeticWithNoPlatformCall) {
    model::Machine machine;
    const int64_t before_ns = machine.now_ns();
    uint16_t attribute = 0xFFFF;
    MAKEATTR(7, 0, attribute);
    EXPECT_EQ(attribute, 0x0007);
    EXPECT_EQ(machine.now_ns(), before_ns) << "MAKEATTR made a platform call";
}

}  // namespace makeattr_test
