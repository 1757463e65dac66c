// The BIOS keyboard buffer: keys typed ahead wait here until the program reads them.
#pragma once

#include <cstdint>
#include <deque>

namespace model {

class Keyboard {
public:
    void push(uint16_t key) { queue_.push_back(key); }
    bool has_key() const { return !queue_.empty(); }
    std::size_t queued() const { return queue_.size(); }
    // Takes the oldest key; the caller makes sure there is one.
    uint16_t take() {
        const uint16_t key = queue_.front();
        queue_.pop_front();
        return key;
    }

private:
    std::deque<uint16_t> queue_;
};

}  // namespace model
