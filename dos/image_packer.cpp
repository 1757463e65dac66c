// Packs the linked VORTANE image for its unpacking stub (unpack_stub.asm): a host tool run by the build.
//
// The format is a small LZ77 code with no tables. The decoder reads one stream
// of bytes; control bits come MSB first from bytes that it takes from the
// stream whenever it needs a bit and has none left, and literal bytes and offset
// bytes come from the stream where it stands at that moment. The first byte is
// a literal with no flag. Then, repeatedly:
//   0                         a literal byte follows
//   1                         a match; straight after a literal, one more bit:
//     1 gamma(length)           copied again from the last match's offset
//     0 gamma(high + 1) low     a new offset (high * 256 + low + 1), the offset
//       gamma(length - 1)       10000h ending the stream, and at least two bytes
// After a match the second bit is left out: a match follows with a new offset.
// gamma(v), for v >= 1, is the interleaved Elias code: after the leading 1 bit
// of v, each further bit of v comes as a 0 and the bit itself; a 1 ends it.
//
// The stub unpacks in place: the packed stream is moved to end at an address
// just past the unpacked image, far enough that the decoder's writes never
// catch up with its reads. That distance is worked out here and handed to the
// stub together with the stream.
//
// Usage: image_packer IMAGE PACKED INCLUDE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t load_address = 0x100;
constexpr std::size_t longest_match = 1024;
constexpr std::size_t largest_offset = 0xFFFF;
constexpr uint32_t end_offset = 0x10000;
constexpr int unreachable = 1 << 30;

int gamma_bits(uint32_t value) {
    int length = 0;
    for (uint32_t v = value; v != 0; v >>= 1) {
        ++length;
    }
    return 2 * length - 1;
}

int offset_bits(std::size_t offset) {
    return gamma_bits(static_cast<uint32_t>(((offset - 1) >> 8) + 1)) + 8;
}

struct Step {
    std::size_t length;  // 1 with offset 0: a literal
    std::size_t offset;
    bool repeat;         // the last match's offset again
};

std::size_t match_length(const std::vector<uint8_t>& data, std::size_t at, std::size_t offset) {
    std::size_t length = 0;
    while (at + length < data.size() && length < longest_match && data[at - offset + length] == data[at + length]) {
        ++length;
    }
    return length;
}

// A cheap parse, found forwards: each position keeps its cheapest way in, with
// the offset and the kind of step that way leaves behind for the next step.
std::vector<Step> cheap_parse(const std::vector<uint8_t>& data) {
    struct Way {
        int bits = unreachable;
        std::size_t from = 0;
        Step step{1, 0, false};
        std::size_t last_offset = 0;
        bool after_literal = true;
    };
    const std::size_t n = data.size();
    std::vector<Way> best(n + 1);
    best[1] = Way{8, 0, Step{1, 0, false}, 0, true};
    auto relax = [&](std::size_t to, int bits, std::size_t from, Step step, std::size_t last, bool literal) {
        if (bits < best[to].bits) {
            best[to] = Way{bits, from, step, last, literal};
        }
    };
    for (std::size_t i = 1; i < n; ++i) {
        const Way& here = best[i];
        relax(i + 1, here.bits + 9, i, Step{1, 0, false}, here.last_offset, true);
        if (here.after_literal && here.last_offset != 0) {
            const std::size_t length = match_length(data, i, here.last_offset);
            for (std::size_t l = 1; l <= length; ++l) {
                relax(i + l, here.bits + 2 + gamma_bits(static_cast<uint32_t>(l)), i,
                      Step{l, here.last_offset, true}, here.last_offset, false);
            }
        }
        const int kind_bits = here.after_literal ? 2 : 1;
        for (std::size_t offset = 1; offset <= i && offset <= largest_offset; ++offset) {
            const std::size_t length = match_length(data, i, offset);
            for (std::size_t l = 2; l <= length; ++l) {
                relax(i + l, here.bits + kind_bits + offset_bits(offset) + gamma_bits(static_cast<uint32_t>(l - 1)), i,
                      Step{l, offset, false}, offset, false);
            }
        }
    }
    std::vector<Step> steps;
    for (std::size_t at = n; at != 0; at = best[at].from) {
        steps.insert(steps.begin(), best[at].step);
    }
    return steps;
}

// Writes bits and bytes in the order the decoder takes them from its stream.
class Stream {
public:
    void bit(bool value) {
        if (used_ == 8) {
            bit_byte_ = bytes.size();
            bytes.push_back(0);
            used_ = 0;
        }
        if (value) {
            bytes[bit_byte_] = static_cast<uint8_t>(bytes[bit_byte_] | (0x80 >> used_));
        }
        ++used_;
    }
    void byte(uint8_t value) { bytes.push_back(value); }
    void gamma(uint32_t value) {
        int top = 31;
        while (!(value >> top)) {
            --top;
        }
        for (int b = top - 1; b >= 0; --b) {
            bit(false);
            bit((value >> b) & 1);
        }
        bit(true);
    }
    void match(const Step& step, bool after_literal) {
        bit(true);
        if (after_literal) {
            bit(step.repeat);
        }
        if (step.repeat) {
            gamma(static_cast<uint32_t>(step.length));
            return;
        }
        const uint32_t offset = static_cast<uint32_t>(step.offset);
        gamma(((offset - 1) >> 8) + 1);
        byte(static_cast<uint8_t>((offset - 1) & 0xFF));
        if (offset != end_offset) {
            gamma(static_cast<uint32_t>(step.length - 1));
        }
    }

    std::vector<uint8_t> bytes;

private:
    std::size_t bit_byte_ = 0;
    int used_ = 8;
};

struct Packed {
    std::vector<uint8_t> stream;
    long lead = 0;  // the most that the decoder's output ever runs ahead of its input
};

Packed pack(const std::vector<uint8_t>& data) {
    Stream s;
    Packed packed;
    std::size_t out = 0;
    bool after_literal = true;
    for (const Step& step : cheap_parse(data)) {
        if (step.offset == 0) {
            if (out != 0) {
                s.bit(false);
            }
            s.byte(data[out]);
        } else {
            s.match(step, after_literal);
        }
        after_literal = step.offset == 0;
        out += step.length;
        const long lead = static_cast<long>(out) - static_cast<long>(s.bytes.size());
        packed.lead = lead > packed.lead ? lead : packed.lead;
    }
    s.match(Step{0, end_offset, false}, after_literal);
    packed.stream = s.bytes;
    return packed;
}

// Decodes as the stub does, to prove the stream before it is shipped.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& stream) {
    std::size_t at = 0;
    uint8_t bits = 0x80;
    auto next_bit = [&]() {
        const bool top = bits & 0x80;
        bits = static_cast<uint8_t>(bits << 1);
        if (bits != 0) {
            return top;
        }
        const uint8_t b = stream.at(at++);
        bits = static_cast<uint8_t>((b << 1) | 1);
        return (b & 0x80) != 0;
    };
    auto gamma = [&]() {
        uint32_t v = 1;
        while (!next_bit()) {
            v = v * 2 + (next_bit() ? 1 : 0);
        }
        return v;
    };
    std::vector<uint8_t> out{stream.at(at++)};
    bool after_literal = true;
    uint32_t offset = 0;
    for (;;) {
        if (!next_bit()) {
            out.push_back(stream.at(at++));
            after_literal = true;
            continue;
        }
        uint32_t length;
        if (after_literal && next_bit()) {
            length = gamma();
        } else {
            const uint32_t high = gamma() - 1;
            offset = ((high << 8) | stream.at(at++)) + 1;
            if (offset == end_offset) {
                return out;
            }
            length = gamma() + 1;
        }
        if (offset == 0 || offset > out.size()) {
            return {};
        }
        for (uint32_t i = 0; i != length; ++i) {
            out.push_back(out.at(out.size() - offset));
        }
        after_literal = false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: image_packer IMAGE PACKED INCLUDE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty() || image.size() > 0xF000) {
        std::cerr << "image_packer: " << argv[1] << " is empty or too large\n";
        return 1;
    }
    const Packed packed = pack(image);
    if (unpack(packed.stream) != image) {
        std::cerr << "image_packer: the packed stream does not unpack to the image\n";
        return 1;
    }
    // The stream ends this far past the image, so that no write overtakes a read.
    const long slack = packed.lead - (static_cast<long>(image.size()) - static_cast<long>(packed.stream.size()));
    const uint32_t stream_end = static_cast<uint32_t>(load_address + image.size() + (slack > 0 ? slack : 0) + 2) & ~1u;

    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.stream.data()), static_cast<std::streamsize>(packed.stream.size()));
    std::ofstream include(argv[3]);
    include << "; Written by image_packer for " << argv[1] << "\n"
            << "UNPACKED_BYTES equ " << image.size() << "\n"
            << "STREAM_END equ " << stream_end << "\n";
    std::cout << "image_packer: " << image.size() << " bytes packed into " << packed.stream.size() << "\n";
    return 0;
}
