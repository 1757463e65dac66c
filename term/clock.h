// The real clock that the model's virtual time is held to, behind an interface so that tests can drive it.
#pragma once

#include <cstdint>

namespace term {

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds from a fixed, arbitrary moment; never goes back.
    virtual int64_t now_ns() = 0;
    // Returns once now_ns() has reached at_ns, at once if it has already.
    virtual void sleep_until_ns(int64_t at_ns) = 0;
};

// std::chrono::steady_clock, slept on with std::this_thread.
class SteadyClock final : public Clock {
public:
    int64_t now_ns() override;
    void sleep_until_ns(int64_t at_ns) override;
};

}  // namespace term
