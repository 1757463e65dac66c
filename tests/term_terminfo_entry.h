// A terminfo entry of the test's own, compiled by tic into a directory that TERMINFO can name.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

class TerminfoEntry {
public:
    // source: the entry in terminfo's source form, its first name the one TERM gives.
    explicit TerminfoEntry(const std::string& source) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vortane-terminfo-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        dir_ = pattern;
        const std::filesystem::path source_file = dir_ / "entry.src";
        std::ofstream(source_file) << source;
        const std::string command = "tic -x -o '" + dir_.string() + "' '" + source_file.string() + "' 2>&1";
        compiled_ = std::system(command.c_str()) == 0;
    }
    ~TerminfoEntry() {
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;

    bool compiled() const { return compiled_; }
    std::string directory() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
    bool compiled_ = false;
};
