// Finds the controlling terminal's device node (not /dev/tty, which every terminal shares) and locks it with flock.
#include "term/terminal_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace term {

namespace {

constexpr int tty_field = 7;  // tty_nr in /proc/<pid>/stat
const char* const device_folders[] = {"/dev/pts", "/dev"};

// The controlling terminal's device number from /proc/self/stat, or 0 when there is none.
dev_t controlling_device() {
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
    // The kernel packs the number as minor bits 0-7, major bits 8-19, the rest of the minor above.
    const unsigned long packed = static_cast<unsigned long>(tty);
    return makedev((packed >> 8) & 0xFFF, (packed & 0xFF) | ((packed >> 12) & 0xFFF00));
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

}  // namespace

int wait_for_terminal_lock() {
    const dev_t device = controlling_device();
    const std::string node = device != 0 ? node_of(device) : std::string();
    const int fd = node.empty() ? -1 : open(node.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace term
