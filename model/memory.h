// The memory the program can reach: the BIOS data area and the two text-mode video windows.
#pragma once

#include <array>
#include <cstdint>

namespace model {

constexpr uint16_t video_window_bytes = 0x8000;  // 32 KB at B000h and at B800h
constexpr uint16_t bda_bytes = 256;

class Memory {
public:
    Memory();

    uint8_t bda_byte(uint16_t offset) const;
    uint16_t bda_word(uint16_t offset) const;
    uint32_t bda_dword(uint16_t offset) const;
    void set_bda_byte(uint16_t offset, uint8_t value);
    void set_bda_word(uint16_t offset, uint16_t value);
    void set_bda_dword(uint16_t offset, uint32_t value);

    // A 16-bit store, low byte first; bytes that fall outside the window are dropped.
    void store_word(uint16_t segment, uint16_t offset, uint16_t value);
    // Reads a 16-bit value; bytes outside the window read as FFh, like a bus with nothing on it.
    uint16_t load_word(uint16_t segment, uint16_t offset) const;
    // Fills a whole window with one 16-bit pattern.
    void fill_window(uint16_t segment, uint16_t pattern);

private:
    uint8_t* window(uint16_t segment);
    const uint8_t* window(uint16_t segment) const;

    std::array<uint8_t, bda_bytes> bda_{};
    std::array<uint8_t, video_window_bytes> mono_{};
    std::array<uint8_t, video_window_bytes> colour_{};
};

}  // namespace model
