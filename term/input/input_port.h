// Where the input reader's bytes come from and where typed keys go back: the terminal, or a test's script.
#pragma once

#include <cstddef>
#include <cstdint>

#include "term/device/key_store.h"

namespace term {

class TerminalSignals;

class InputPort {
public:
    virtual ~InputPort() = default;
    // Nanoseconds on the clock that the reader's deadlines are set on.
    virtual int64_t now_ns() = 0;
    // Waits until a byte can be read, or now_ns() reaches deadline_ns; false at the deadline.
    // A stop meanwhile, whose restore may have read what was awaited, ends it too: true then,
    // though no byte may be there.
    virtual bool wait_readable(int64_t deadline_ns) = 0;
    // Reads at most length bytes without waiting; answers how many (0: none is there).
    virtual size_t read_some(char* bytes, size_t length) = 0;
    // Bytes waiting in the input queue, unread.
    virtual size_t waiting() = 0;
    // Puts a byte at the end of the input queue, as if typed; false where it did not go in.
    virtual bool push(char byte) = 0;
};

// The terminal's descriptor, non-blocking, on the steady clock. Its waits are the loop's:
// a signal that comes meanwhile is acted on there.
class TtyPort final : public InputPort {
public:
    TtyPort(int fd, TerminalSignals* signals, PushByte pusher) : fd_(fd), signals_(signals), push_(pusher) {}
    int64_t now_ns() override;
    bool wait_readable(int64_t deadline_ns) override;
    size_t read_some(char* bytes, size_t length) override;
    size_t waiting() override;
    bool push(char byte) override { return push_(fd_, byte); }

private:
    int fd_;
    TerminalSignals* signals_;  // null: waits are plain polls
    PushByte push_;
};

}  // namespace term
