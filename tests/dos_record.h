// Reads RECORD.BIN, what the DOS case runner (dos_runcase.asm) wrote about one run of VORTANE.COM.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace dos_record {

constexpr int snapshot_cells = 4000;  // 8000 bytes from offset 0 of the video segment
constexpr std::size_t header_bytes = 34;
constexpr std::size_t record_bytes = header_bytes + 2 * 2 * snapshot_cells;

// Video memory as words, character in the low byte, row by row from offset 0.
struct Snapshot {
    std::vector<uint16_t> cells;

    uint16_t at(int row, int column, int columns) const { return cells.at(row * columns + column); }
    std::string text(int row, int column, int length, int columns) const {
        std::string s;
        for (int i = 0; i != length; ++i) {
            s += static_cast<char>(at(row, column + i, columns) & 0xFF);
        }
        return s;
    }
};

struct Record {
    bool exec_failed;
    uint16_t exec_error;
    uint8_t exit_status;
    uint8_t exit_type;  // 0: ended normally
    uint8_t mode;
    uint8_t columns;
    uint8_t page;
    uint8_t rows_less_1;
    uint8_t cursor_row;  // counted from 0, as the BIOS counts
    uint8_t cursor_column;
    uint16_t cursor_shape;
    uint16_t start_shape;
    bool break_set;
    bool break_after;
    bool mid_taken;
    uint8_t mid_cursor_row;
    uint8_t mid_cursor_column;
    uint16_t mid_shape;
    uint8_t brown_after;   // a VGA's palette register 6 at the end
    uint8_t border_after;  // and its border
    uint16_t page_length;  // the BIOS data area's, at the end
    Snapshot mid;
    Snapshot end;
};

inline uint16_t word_at(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

inline Snapshot snapshot_at(const std::vector<uint8_t>& bytes, std::size_t offset) {
    Snapshot s;
    for (int i = 0; i != snapshot_cells; ++i) {
        s.cells.push_back(word_at(bytes, offset + 2 * i));
    }
    return s;
}

// The record in the file, or nothing when the file is missing or malformed.
inline std::optional<Record> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() != record_bytes || std::string(b.begin(), b.begin() + 4) != "VREC" ||
        word_at(b, 28) != 2 * snapshot_cells) {
        return std::nullopt;
    }
    Record r{};
    r.exec_failed = b[4] != 0;
    r.exec_error = word_at(b, 6);
    r.exit_status = b[8];
    r.exit_type = b[9];
    r.mode = b[10];
    r.columns = b[11];
    r.page = b[12];
    r.rows_less_1 = b[13];
    r.cursor_row = b[14];
    r.cursor_column = b[15];
    r.cursor_shape = word_at(b, 16);
    r.start_shape = word_at(b, 18);
    r.break_set = b[20] != 0;
    r.break_after = b[21] != 0;
    r.mid_taken = b[22] != 0;
    r.mid_cursor_column = b[24];
    r.mid_cursor_row = b[25];
    r.mid_shape = word_at(b, 26);
    r.brown_after = b[30];
    r.border_after = b[31];
    r.page_length = word_at(b, 32);
    r.mid = snapshot_at(b, header_bytes);
    r.end = snapshot_at(b, header_bytes + 2 * snapshot_cells);
    return r;
}

}  // namespace dos_record
