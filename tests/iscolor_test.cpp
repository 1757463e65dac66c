// ISCOLOR answers from the low byte of the CRT controller port word alone.
#include <gtest/gtest.h>

#include "model/machine.h"
#include "platform/bios_data_area.h"
#include "screen/screen.h"

namespace iscolor_test {

// Two parameterised suites check ISCOLOR from opposite ends: IscolorPorts pokes a port word
// straight into the BIOS data area, while IscolorModes lets a mode set put it there. In both, the
// machine is constructed first, because ISCOLOR takes no argument and answers for the machine that
// is current.
struct PortCase {
    uint16_t port_word;
    int16_t answer;
};

class IscolorPorts : public testing::TestWithParam<PortCase> {};

TEST_P(IscolorPorts, AnswersMinusOneOnlyForAColourControllerByte) {
    model::Machine machine;
    machine.poke_bda_word(bda::crtc_port, GetParam().port_word);
    EXPECT_EQ(ISCOLOR(), GetParam().answer) << std::hex << GetParam().port_word;
}

// The last two rows separate the low byte from the whole word: 0x2D4 still gives -1 because its
// low byte is D4h, while 0x3D5 gives 0 although it differs from 0x3D4 in a single bit.
INSTANTIATE_TEST_SUITE_P(PortWords, IscolorPorts,
                         testing::Values(PortCase{0x3D4, -1}, PortCase{0x3B4, 0}, PortCase{0x2D4, -1},
                                         PortCase{0x3D5, 0}));

struct AdapterCase {
    model::Adapter adapter;
    uint8_t mode;
    int16_t answer;
};

class IscolorModes : public testing::TestWithParam<AdapterCase> {};

TEST_P(IscolorModes, DescribesTheControllerOfTheActiveMode) {
    model::Machine machine({.adapter = GetParam().adapter});
    machine.set_mode(GetParam().mode);
    EXPECT_EQ(ISCOLOR(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Adapters, IscolorModes,
                         testing::Values(AdapterCase{model::Adapter::mda, 7, 0}, AdapterCase{model::Adapter::cga, 3, -1},
                                         AdapterCase{model::Adapter::cga, 0, -1}, AdapterCase{model::Adapter::ega, 2, -1},
                                         AdapterCase{model::Adapter::vga, 3, -1}, AdapterCase{model::Adapter::vga, 7, 0},
                                         AdapterCase{model::Adapter::hercules, 7, 0}));

}  // namespace iscolor_test
