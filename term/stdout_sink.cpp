// write(2) loops for redirected output and the errno table that maps their failures.
#include "term/stdout_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace term {

uint16_t dos_error_of(int unix_errno) {
    switch (unix_errno) {
    case EACCES:
    case EPERM: return dos_error::access_denied;
    case EBADF: return dos_error::invalid_handle;
    case EROFS: return dos_error::write_protected;
    case ENXIO:
    case ENODEV: return dos_error::unknown_unit;
    case ETIMEDOUT: return dos_error::not_ready;
    default: return dos_error::general_failure;  // ENOSPC, EIO, EPIPE and the rest
    }
}

uint16_t write_to_fd(int fd, const char* data, uint16_t length) {
    uint16_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n > 0) {
            done = static_cast<uint16_t>(done + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
        } else {
            return n == 0 ? dos_error::general_failure : dos_error_of(errno);
        }
    }
    return dos_error::none;
}

}  // namespace term
