// The mode table: one row per mode an adapter offers, at each row count its fonts allow.
#include "model/adapters.h"

#include <span>

#include "model/machine.h"
#include "platform/bios_data_area.h"

namespace model {

namespace {

constexpr uint16_t B800 = bda::colour_video_segment;
constexpr uint16_t B000 = bda::mono_video_segment;
constexpr uint16_t A000 = graphics_segment;
constexpr uint16_t CLR = colour_crtc_port;
constexpr uint16_t MON = mono_crtc_port;

// mode, rows, columns, page length, pages, segment, CRT port, text, character height.
// The monochrome adapters share one table: the MDA's text mode and the Hercules graphics.
constexpr ModeInfo mono_modes[] = {
    {0x07, 25, 80, 4096, 1, B000, MON, true, 14},
    {0x08, 25, 90, 32768, 1, B000, MON, false, 14},  // Hercules 720x348 graphics
};

constexpr ModeInfo cga_modes[] = {
    {0x00, 25, 40, 2048, 8, B800, CLR, true, 8},    {0x01, 25, 40, 2048, 8, B800, CLR, true, 8},
    {0x02, 25, 80, 4096, 4, B800, CLR, true, 8},    {0x03, 25, 80, 4096, 4, B800, CLR, true, 8},
    {0x04, 25, 40, 16384, 1, B800, CLR, false, 8},  {0x05, 25, 40, 16384, 1, B800, CLR, false, 8},
    {0x06, 25, 80, 16384, 1, B800, CLR, false, 8},
};

constexpr ModeInfo ega_modes[] = {
    {0x00, 25, 40, 2048, 8, B800, CLR, true, 14},   {0x01, 25, 40, 2048, 8, B800, CLR, true, 14},
    {0x02, 25, 80, 4096, 8, B800, CLR, true, 14},   {0x03, 25, 80, 4096, 8, B800, CLR, true, 14},
    {0x00, 43, 40, 3440, 8, B800, CLR, true, 8},    {0x01, 43, 40, 3440, 8, B800, CLR, true, 8},
    {0x02, 43, 80, 6880, 4, B800, CLR, true, 8},    {0x03, 43, 80, 6880, 4, B800, CLR, true, 8},
    {0x04, 25, 40, 16384, 1, B800, CLR, false, 8},  {0x05, 25, 40, 16384, 1, B800, CLR, false, 8},
    {0x06, 25, 80, 16384, 1, B800, CLR, false, 8},  {0x0D, 25, 40, 8192, 1, A000, CLR, false, 8},
    {0x0E, 25, 80, 16384, 1, A000, CLR, false, 8},  {0x10, 25, 80, 32768, 1, A000, CLR, false, 14},
};

constexpr ModeInfo vga_modes[] = {
    {0x00, 25, 40, 2048, 8, B800, CLR, true, 16},   {0x01, 25, 40, 2048, 8, B800, CLR, true, 16},
    {0x02, 25, 80, 4096, 8, B800, CLR, true, 16},   {0x03, 25, 80, 4096, 8, B800, CLR, true, 16},
    {0x00, 28, 40, 2240, 8, B800, CLR, true, 14},   {0x01, 28, 40, 2240, 8, B800, CLR, true, 14},
    {0x02, 28, 80, 4480, 7, B800, CLR, true, 14},   {0x03, 28, 80, 4480, 7, B800, CLR, true, 14},
    {0x00, 43, 40, 3440, 8, B800, CLR, true, 8},    {0x01, 43, 40, 3440, 8, B800, CLR, true, 8},
    {0x02, 43, 80, 6880, 4, B800, CLR, true, 8},    {0x03, 43, 80, 6880, 4, B800, CLR, true, 8},
    {0x00, 50, 40, 4000, 8, B800, CLR, true, 8},    {0x01, 50, 40, 4000, 8, B800, CLR, true, 8},
    {0x02, 50, 80, 8000, 4, B800, CLR, true, 8},    {0x03, 50, 80, 8000, 4, B800, CLR, true, 8},
    {0x07, 25, 80, 4096, 8, B000, MON, true, 16},   {0x04, 25, 40, 16384, 1, B800, CLR, false, 8},
    {0x05, 25, 40, 16384, 1, B800, CLR, false, 8},  {0x06, 25, 80, 16384, 1, B800, CLR, false, 8},
    {0x0D, 25, 40, 8192, 1, A000, CLR, false, 8},   {0x0E, 25, 80, 16384, 1, A000, CLR, false, 8},
    {0x10, 25, 80, 32768, 1, A000, CLR, false, 14}, {0x12, 30, 80, 38400, 1, A000, CLR, false, 16},
    {0x13, 25, 40, 64000, 1, A000, CLR, false, 8},
    {0x55, 25, 132, 6600, 4, B800, CLR, true, 16},  // extended 132-column text
};

std::span<const ModeInfo> modes_of(Adapter adapter) {
    switch (adapter) {
        case Adapter::mda:
        case Adapter::hercules: return mono_modes;
        case Adapter::cga: return cga_modes;
        case Adapter::ega: return ega_modes;
        case Adapter::vga: break;
    }
    return vga_modes;
}

}  // namespace

const ModeInfo* find_mode(Adapter adapter, uint8_t mode, uint8_t rows) {
    for (const ModeInfo& m : modes_of(adapter)) {
        if (m.mode == mode && (!m.text || m.rows == rows)) return &m;
    }
    return nullptr;
}

bool is_monochrome(Adapter adapter) {
    return adapter == Adapter::mda || adapter == Adapter::hercules;
}

uint8_t start_mode(Adapter adapter) {
    return is_monochrome(adapter) ? bda::mono_text_mode : bda::colour_text_80_mode;
}

}  // namespace model
