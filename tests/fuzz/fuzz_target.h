// What every fuzz target shares: its entry point, the check that reports a broken property, and a reader of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// libFuzzer's entry point; the corpus replay calls it the same way for each stored input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// A property that does not hold is a finding: it is reported and the process aborts, so
// that libFuzzer keeps the input and the replay fails.
[[noreturn]] inline void finding(const char* property, const std::string& detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
    std::abort();
}

inline void check(bool holds, const char* property, const std::string& detail = {}) {
    if (!holds) {
        finding(property, detail);
    }
}

// Takes the input apart front to back; once it runs out, every read gives zeros and empty strings.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return empty() ? 0 : data_[at_++]; }
    // A number from lowest to highest, both included, from one or two bytes.
    int in_range(int lowest, int highest) {
        const unsigned span = static_cast<unsigned>(highest - lowest) + 1;
        unsigned raw = byte();
        if (span > 256) {
            raw = raw << 8 | byte();
        }
        return lowest + static_cast<int>(raw % span);
    }
    bool flag() { return (byte() & 1) != 0; }
    // Bytes up to the next NUL (or the end), the NUL taken too.
    std::string text() {
        std::string out;
        while (!empty() && data_[at_] != 0) {
            out += static_cast<char>(data_[at_++]);
        }
        ++at_;
        return out;
    }
    // What is left, all of it.
    std::string_view rest() {
        const size_t from = at_ < size_ ? at_ : size_;
        at_ = size_;
        return {reinterpret_cast<const char*>(data_) + from, size_ - from};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Bytes shown as hexadecimal, for a finding's report.
inline std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 0xF];
    }
    return out;
}

}  // namespace fuzz
