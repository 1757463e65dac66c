// Row hashing and the search for the shift that explains most of the rows that changed.
#include "term/scroll_detect.h"

#include <algorithm>

namespace term {

namespace {

struct RowKey {
    uint64_t hash;
    bool recognisable;
};

RowKey key_of(const uint16_t* row, int columns) {
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a offset basis
    bool uniform = true;
    bool unknown = false;
    for (int c = 0; c < columns; ++c) {
        hash = (hash ^ row[c]) * 1099511628211ULL;
        uniform = uniform && row[c] == row[0];
        unknown = unknown || is_unknown(row[c]);
    }
    return {hash, unknown || !uniform};
}

std::vector<RowKey> keys_of(const uint16_t* cells, int rows, int columns) {
    std::vector<RowKey> keys;
    keys.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        keys.push_back(key_of(cells + r * columns, columns));
    }
    return keys;
}

// Rows of the page that equal recognisable rows of the terminal count rows further down.
int matches(const std::vector<RowKey>& page, const std::vector<RowKey>& shown, int bottom, int count) {
    int matched = 0;
    for (int r = 0; r + count <= bottom; ++r) {
        const RowKey& before = shown[static_cast<size_t>(r + count)];
        matched += before.recognisable && before.hash == page[static_cast<size_t>(r)].hash;
    }
    return matched;
}

}  // namespace

Scroll find_scroll(const std::vector<uint16_t>& shown, const PageView& page, int visible_rows) {
    const int rows = std::min(page.rows, visible_rows);
    if (!page.text || rows < 2 || shown.size() != page.cells.size()) {
        return {};
    }
    const auto page_keys = keys_of(page.cells.data(), rows, page.columns);
    const auto shown_keys = keys_of(shown.data(), rows, page.columns);
    Scroll best;
    int best_gain = 0;
    for (const int bottom : {page.rows - 2, page.rows - 1}) {
        if (bottom < 1 || bottom >= rows) {
            continue;
        }
        const int in_place = matches(page_keys, shown_keys, bottom, 0);
        for (int count = 1; count <= bottom; ++count) {
            const int gain = matches(page_keys, shown_keys, bottom, count) - in_place;
            if (gain > best_gain) {
                best_gain = gain;
                best = {bottom, count};
            }
        }
    }
    return best;
}

}  // namespace term
