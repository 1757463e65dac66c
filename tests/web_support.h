// What the web page's tests share: the page's folder, node, and runs recorded natively as the page asks for them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "shell_support.h"
#include "web/run.h"

namespace web_support {

inline const std::filesystem::path page_dir = WEB_PAGE_DIR;

// node with the page's test scripts' modules (puppeteer-core) and the browser they drive in reach.
inline std::string node_command(const std::string& script) {
    return std::string("NODE_PATH=") + shell_support::quoted(WEB_NODE_PATH) + " WEB_BROWSER=" +
           shell_support::quoted(WEB_BROWSER) + " " + shell_support::quoted(WEB_NODE) +
           " " + shell_support::quoted(shell_support::source_dir / "tests" / script);
}

// An adapter and mode as the page names them, with the model's numbers for the same choice.
struct Choice {
    const char* adapter;
    const char* mode;
    model::Adapter model_adapter;
    uint8_t mode_number;
    uint8_t rows;
};

inline web::RunRecord native_run(const Choice& choice, const std::string& scene_bytes) {
    web::RunSetup setup;
    setup.adapter = choice.model_adapter;
    setup.mode = choice.mode_number;
    setup.rows = choice.rows;
    setup.scene = web::scene_lines(scene_bytes);
    return web::record_run(setup);
}

inline std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The key=value words of one line of a script's report.
inline std::map<std::string, std::string> fields_of(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

inline std::filesystem::path write_temporary(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace web_support
