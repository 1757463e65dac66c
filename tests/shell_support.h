// Shell commands and whole files for the tests of what ships: the install tree, the package and the documents.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shell_support {

// The trees of this build, as the test's compile definitions name them.
inline const std::filesystem::path source_dir = VORTANE_SOURCE_DIR;
inline const std::filesystem::path build_dir = VORTANE_BUILD_DIR;

struct Result {
    int status;          // the exit status, or -1 when the command did not exit normally
    std::string output;  // standard output and error together
};

inline Result shell(const std::string& command) {
    Result result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A path as one word of a shell command.
inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

inline std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace shell_support
