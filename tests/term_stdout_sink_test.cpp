// Redirected output reaches its file descriptor, and failures come back as the DOS errors the console maps to its reports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "term/device/stdout_sink.h"

namespace term_stdout_sink_test {

TEST(DosErrorOf, MapsUnixFailuresToTheDosCodesOfTheirKind) {
    EXPECT_EQ(term::dos_error_of(EACCES), dos_error::access_denied);
    EXPECT_EQ(term::dos_error_of(EROFS), dos_error::write_protected);
    EXPECT_EQ(term::dos_error_of(ENXIO), dos_error::unknown_unit);
    EXPECT_EQ(term::dos_error_of(EBADF), dos_error::invalid_handle);
    // Five different errno values share one DOS code, so the message prints the number to show
    // which one failed.
    for (const int generic : {ENOSPC, EIO, EPIPE, EFBIG, EDQUOT}) {
        EXPECT_EQ(term::dos_error_of(generic), dos_error::general_failure) << generic;
    }
}

TEST(WriteToFd, WritesEverythingToAPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Six bytes fit in the pipe's buffer, so this write returns before anything has read them.
    EXPECT_EQ(term::write_to_fd(ends[1], "line\r\n", 6), dos_error::none);
    // read adds no terminator; the two zero bytes left after the six read end the string for the
    // comparison below.
    char got[8] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 6);
    EXPECT_STREQ(got, "line\r\n");
    close(ends[0]);
    close(ends[1]);
}

TEST(WriteToFd, AFullDeviceIsAGeneralFailure) {
    // Linux's /dev/full opens normally but fails each write with ENOSPC.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(term::write_to_fd(full, "x", 1), dos_error::general_failure);
    close(full);
}

TEST(WriteToFd, AClosedPipeIsAFailureNotADeath) {
    // Without this the write below would kill the test process; ignored, the signal gives way to
    // EPIPE.
    signal(SIGPIPE, SIG_IGN);  // as the program sets it
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With a reader still open, the byte would be buffered and the write would succeed.
    close(ends[0]);
    EXPECT_EQ(term::write_to_fd(ends[1], "x", 1), dos_error::general_failure);
    close(ends[1]);
}

}  // namespace term_stdout_sink_test
