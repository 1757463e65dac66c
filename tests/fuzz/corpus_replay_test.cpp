// Replays a fuzz target's stored corpus (its seeds and every finding so far) as a test of the normal suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus_directory.h"
#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_files() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzz::corpus_directory)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A broken property aborts the process, and the test with it: the input's name is on standard error.
TEST(FuzzCorpus, EveryStoredInputKeepsEveryProperty) {
    const std::vector<fs::path> files = corpus_files();
    ASSERT_FALSE(files.empty()) << "no corpus in " << fuzz::corpus_directory;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "%s\n", file.filename().c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

}  // namespace
