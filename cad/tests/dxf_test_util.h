#pragma once
// Helpers for the DXF tests: scratch files and running the ezdxf scripts.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/dxf/tag_reader.h"
#include "test_support/scratch_dir.h"

namespace talvo::cad::test {

// A scratch folder of its own for each test, so that ctest can run them in parallel.
inline std::filesystem::path ScratchDir(const std::string& name) {
    return ::talvo::scratch::Dir("dxf-" + name);
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

struct RunResult {
    int status;
    std::string output;
};

// Runs a script of cad/tests/fixtures with the project's python; output captured.
inline RunResult RunFixtureScript(const std::string& script, const std::vector<std::string>& args,
                                  const std::filesystem::path& scratch) {
    std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/cad/tests/fixtures/" + script + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    const auto log = scratch / (script + ".log");
    cmd += " > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return {status, ReadAll(log)};
}

// "<code>|<value>" of every tag of a DXF text, for comparing two texts.
inline std::vector<std::string> TagList(const std::string& text) {
    std::vector<std::string> out;
    TagReader reader(text, "text");
    Tag t;
    while (reader.Next(t)) out.push_back(std::to_string(t.code) + "|" + std::string(t.value()));
    return out;
}

}  // namespace talvo::cad::test
