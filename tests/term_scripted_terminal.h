// The terminal's side of the input reader for tests on a clock they drive: bytes that arrive at their moments,
// the input queue, and what the shell reads once the program has gone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "term/input/input_port.h"

// Pushed bytes go to the end of the queue, as TIOCSTI puts them.
class ScriptedPort : public term::InputPort {
public:
    struct Byte {
        int64_t at_ns;
        char byte;
    };
    // bytes arrive from at_ns on, step_ns apart.
    void arrive(const std::string& bytes, int64_t at_ns, int64_t step_ns = 0) {
        for (const char c : bytes) {
            script_.push_back({at_ns, c});
            at_ns += step_ns;
        }
    }
    // What the shell reads once the program has gone: the queue, then what comes later.
    std::string shell_reads() {
        take_arrived();
        std::string bytes = queue_;
        for (; next_ < script_.size(); ++next_) bytes += script_[next_].byte;
        return bytes;
    }

    int64_t now_ns() override { return now_ns_; }
    // The clock moves on to the next byte's arrival, or to the deadline.
    bool wait_readable(int64_t deadline_ns) override {
        take_arrived();
        if (!queue_.empty()) return true;
        now_ns_ = std::max(now_ns_, std::min(next_arrival_ns(), deadline_ns));
        take_arrived();
        return !queue_.empty();
    }
    size_t read_some(char* bytes, size_t length) override {
        take_arrived();
        size_t got = 0;
        for (; got < length && !queue_.empty(); ++got) {
            bytes[got] = queue_.front();
            queue_.erase(queue_.begin());
        }
        return got;
    }
    size_t waiting() override {
        take_arrived();
        return queue_.size();
    }
    bool push(char byte) override {
        queue_ += byte;
        return true;
    }

protected:
    static constexpr int64_t never = INT64_MAX;
    void take_arrived() {
        for (; next_ < script_.size() && script_[next_].at_ns <= now_ns_; ++next_) queue_ += script_[next_].byte;
    }
    int64_t next_arrival_ns() const { return next_ < script_.size() ? script_[next_].at_ns : never; }

    std::vector<Byte> script_;
    size_t next_ = 0;
    std::string queue_;
    int64_t now_ns_ = 0;
};
