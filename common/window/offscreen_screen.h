#pragma once
// Window tests that depend on the screen's size run on Qt's offscreen
// platform with a screen of a given size, which it reads from a file.

#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace talvo::common {

// Adds "-platform offscreen:configfile=..." to `args` when no other platform
// is chosen; `platform` holds the argument's text and must outlive `args`.
inline void UseOffscreenScreen(std::vector<char*>& args, std::string& platform, const std::filesystem::path& folder,
                               int width, int height) {
    const QByteArray env = qgetenv("QT_QPA_PLATFORM");
    if (!env.isEmpty() && env != "offscreen") return;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::filesystem::path config = folder / ("screen-" + size + ".json");
    std::filesystem::create_directories(folder);
    // Written aside and renamed: the test processes that ctest runs side by
    // side read the same file, never a half-written one.
    const std::filesystem::path aside = config.string() + "." + std::to_string(getpid());
    std::ofstream(aside) << R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": )" << width
                         << R"(, "height": )" << height << R"(, "logicalDpi": 96}]})";
    std::filesystem::rename(aside, config);
    platform = "offscreen:configfile=" + config.string();
    args.push_back(const_cast<char*>("-platform"));
    args.push_back(platform.data());
}

}  // namespace talvo::common
