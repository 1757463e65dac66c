// Finds the controlling terminal's device node (not /dev/tty, which every terminal shares) and locks it with flock.
#include "term/device/terminal_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "term/device/clock.h"
#include "term/device/messages.h"

namespace term {

namespace {

constexpr int tty_field = 7;  // tty_nr in /proc/<pid>/stat
const char* const device_folders[] = {"/dev/pts", "/dev"};
// A run that waits for the lock tries again this often.
constexpr int64_t lock_retry_ns = 50'000'000;
constexpr int64_t ns_per_s = 1'000'000'000;

// The kernel packs a device number as minor bits 0-7, major bits 8-19, the rest of the minor above.
dev_t unpacked(unsigned long packed) {
    return makedev((packed >> 8) & 0xFFF, (packed & 0xFF) | ((packed >> 12) & 0xFFF00));
}

// The controlling terminal's device number from /proc/self/stat, or 0 when there is none.
dev_t device_from_proc() {
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (stat == nullptr) {
        return 0;
    }
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char* after_name = read ? std::strrchr(line, ')') : nullptr;  // the name may hold spaces
    if (after_name == nullptr) {
        return 0;
    }
    char state = 0;
    long parent = 0, group = 0, session = 0, tty = 0;
    if (std::sscanf(after_name + 1, " %c %ld %ld %ld %ld", &state, &parent, &group, &session, &tty) != tty_field - 2) {
        return 0;
    }
    return unpacked(static_cast<unsigned long>(tty));
}

// The device behind /dev/tty: the kernel tells it (TIOCGDEV); /proc where it does not.
dev_t controlling_device(int tty_fd) {
    unsigned int packed = 0;
    if (ioctl(tty_fd, TIOCGDEV, &packed) == 0 && packed != 0) {
        return unpacked(packed);
    }
    return device_from_proc();
}

// For reading where allowed, else for writing: flock needs only a descriptor on the node.
int open_node(const std::string& node) {
    const int fd = open(node.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 ? fd : open(node.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
}

bool is_device(const std::string& path, dev_t device) {
    struct stat node {};
    return stat(path.c_str(), &node) == 0 && S_ISCHR(node.st_mode) && node.st_rdev == device;
}

// The node of the device: a standard handle's name where one is the terminal, else a search of /dev.
std::string node_of(dev_t device) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        const char* name = isatty(fd) ? ttyname(fd) : nullptr;
        if (name != nullptr && is_device(name, device)) {
            return name;
        }
    }
    for (const char* folder : device_folders) {
        DIR* entries = opendir(folder);
        if (entries == nullptr) {
            continue;
        }
        std::string found;
        while (const dirent* entry = readdir(entries)) {
            const std::string path = std::string(folder) + "/" + entry->d_name;
            if (entry->d_name[0] != '.' && is_device(path, device)) {
                found = path;
                break;
            }
        }
        closedir(entries);
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

void tell_cannot_lock(const std::string& node) {
    tell_user("cannot lock " + node + " (" + std::strerror(errno) + "); another run may overlap this one");
}

}  // namespace

int wait_for_terminal_lock(int tty_fd, Clock& clock) {
    const dev_t device = controlling_device(tty_fd);
    const std::string node = device != 0 ? node_of(device) : std::string();
    if (node.empty()) {
        return -1;
    }
    const int fd = open_node(node);
    if (fd < 0) {
        tell_cannot_lock(node);
        return -1;
    }
    const int64_t start_ns = clock.now_ns();
    bool told = false;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            tell_cannot_lock(node);
            close(fd);
            return -1;
        }
        const int64_t waited_ns = clock.now_ns() - start_ns;
        if (waited_ns >= longest_lock_wait_ns) {
            tell_user("another run has held this terminal for " + std::to_string(longest_lock_wait_ns / ns_per_s) +
                      " s; going on without waiting for it");
            close(fd);
            return -1;
        }
        if (!told && waited_ns >= lock_wait_told_after_ns) {
            tell_user("waiting for another run on this terminal to end");
            told = true;
        }
        clock.sleep_until_ns(clock.now_ns() + lock_retry_ns);
    }
    return fd;
}

}  // namespace term
