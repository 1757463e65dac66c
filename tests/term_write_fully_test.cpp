// The one write loop: everything written where there is room, a full non-blocking descriptor given
// up on after its wait (so that a signal handler never hangs), and failures told by their errno.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "term/device/write_fully.h"

namespace term_write_fully_test {

constexpr int short_wait_ms = 10;

struct Pipe {
    Pipe() {
        EXPECT_EQ(pipe(ends), 0);
    }
    ~Pipe() {
        for (const int fd : ends) {
            if (fd >= 0) close(fd);
        }
    }
    // Fills the pipe to the brim, non-blocking.
    void fill() {
        fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(ends[1], block.data(), block.size()) > 0) {
        }
    }
    int ends[2] = {-1, -1};
};

TEST(WriteFully, WritesEverythingWhereThereIsRoomAndLeavesErrnoAlone) {
    Pipe pipe;
    errno = EDOM;
    EXPECT_EQ(term::write_fully(pipe.ends[1], "frame", 5, term::wait_forever_ms), 0);
    EXPECT_EQ(errno, EDOM);
    char got[8] = {};
    EXPECT_EQ(read(pipe.ends[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "frame");
}

TEST(WriteFully, GivesUpOnAFullNonBlockingDescriptorAfterItsWait) {
    Pipe pipe;
    pipe.fill();
    EXPECT_EQ(term::write_fully(pipe.ends[1], "restore", 7, short_wait_ms), EAGAIN);
}

TEST(WriteFully, TellsAFailureByItsErrno) {
    signal(SIGPIPE, SIG_IGN);  // as the program sets it
    Pipe pipe;
    close(pipe.ends[0]);
    pipe.ends[0] = -1;
    EXPECT_EQ(term::write_fully(pipe.ends[1], "x", 1, term::wait_forever_ms), EPIPE);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(term::write_fully(full, "x", 1, term::wait_forever_ms), ENOSPC);
    close(full);
}

}  // namespace term_write_fully_test
