#pragma once
// The lines and texts of a profile DXF file as they stand in it, in file
// order: what the tests measure the sheets of DXF and DXF All by.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/text.h"

namespace talvo::app::testing {

struct DxfEntity {
    std::string type;   // "LINE" or "TEXT"
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // a text: its insertion point twice
    std::string text;
    double Top() const { return std::max(y1, y2); }
    double Bottom() const { return std::min(y1, y2); }
    double Right() const { return std::max(x1, x2); }
};

inline std::vector<DxfEntity> ReadProfileDxf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<DxfEntity> entities;
    std::string code, value;
    DxfEntity* e = nullptr;
    const auto line = [](std::string s) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
    };
    while (std::getline(in, code) && std::getline(in, value)) {
        const std::string c(common::Trim(line(code)));
        const std::string v = line(value);
        if (c == "0") {
            const std::string type(common::Trim(v));
            e = type == "LINE" || type == "TEXT" ? &entities.emplace_back(DxfEntity{type}) : nullptr;
            continue;
        }
        if (!e) continue;
        if (c == "1") e->text = v;
        else if (c == "10") e->x1 = e->x2 = std::stod(v);
        else if (c == "20") e->y1 = e->y2 = std::stod(v);
        else if (c == "11") e->x2 = std::stod(v);
        else if (c == "21") e->y2 = std::stod(v);
    }
    return entities;
}

}  // namespace talvo::app::testing
