// The BIOS data area and the video windows as plain RAM, with every access kept in bounds.
#include "model/memory.h"

#include "platform/bios_data_area.h"

namespace model {

namespace {
constexpr uint8_t open_bus_byte = 0xFF;
}

Memory::Memory() = default;

// Offsets wrap inside the 256-byte data area, so no read or write leaves it.
uint8_t Memory::bda_byte(uint16_t offset) const { return bda_[offset % bda_bytes]; }

uint16_t Memory::bda_word(uint16_t offset) const {
    return static_cast<uint16_t>(bda_byte(offset) | bda_byte(static_cast<uint16_t>(offset + 1)) << 8);
}

uint32_t Memory::bda_dword(uint16_t offset) const {
    return bda_word(offset) | static_cast<uint32_t>(bda_word(static_cast<uint16_t>(offset + 2))) << 16;
}

void Memory::set_bda_byte(uint16_t offset, uint8_t value) { bda_[offset % bda_bytes] = value; }

void Memory::set_bda_word(uint16_t offset, uint16_t value) {
    set_bda_byte(offset, static_cast<uint8_t>(value));
    set_bda_byte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void Memory::set_bda_dword(uint16_t offset, uint32_t value) {
    set_bda_word(offset, static_cast<uint16_t>(value));
    set_bda_word(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

uint8_t* Memory::window(uint16_t segment) {
    if (segment == bda::mono_video_segment) return mono_.data();
    if (segment == bda::colour_video_segment) return colour_.data();
    return nullptr;
}

const uint8_t* Memory::window(uint16_t segment) const {
    return const_cast<Memory*>(this)->window(segment);
}

void Memory::store_word(uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t* w = window(segment);
    if (w == nullptr) return;
    if (offset < video_window_bytes) w[offset] = static_cast<uint8_t>(value);
    const uint32_t high = offset + 1u;
    if (high < video_window_bytes) w[high] = static_cast<uint8_t>(value >> 8);
}

uint16_t Memory::load_word(uint16_t segment, uint16_t offset) const {
    const uint8_t* w = window(segment);
    const uint32_t high = offset + 1u;
    const uint8_t lo = (w != nullptr && offset < video_window_bytes) ? w[offset] : open_bus_byte;
    const uint8_t hi = (w != nullptr && high < video_window_bytes) ? w[high] : open_bus_byte;
    return static_cast<uint16_t>(lo | hi << 8);
}

void Memory::fill_window(uint16_t segment, uint16_t pattern) {
    uint8_t* w = window(segment);
    if (w == nullptr) return;
    for (uint32_t i = 0; i < video_window_bytes; i += 2) {
        w[i] = static_cast<uint8_t>(pattern);
        w[i + 1] = static_cast<uint8_t>(pattern >> 8);
    }
}

}  // namespace model
