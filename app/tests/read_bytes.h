#pragma once
// A file's bytes, for tests that compare what a command wrote.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace talvo::app::testing {

// Empty when there is no file.
inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace talvo::app::testing
