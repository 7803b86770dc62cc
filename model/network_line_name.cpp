#include "model/network_line_name.h"

#include <cstdio>
#include <exception>

#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

std::string LineWithNames(std::int64_t line, std::string_view up, std::string_view down) {
    return "line " + std::to_string(line) + " (" + ManholeNameText(up) + "-" + ManholeNameText(down) + ")";
}

}  // namespace

std::string ManholeNameText(std::string_view name) {
    const std::string s(common::Trim(name));
    return s.empty() ? "?" : s;
}

std::string NameOfNetworkLine(const cad::Line& l, std::int64_t position) {
    std::string up, down;
    try {
        const cad::XDataList g = l.GetXData(kLineApp);
        if (g.values.size() > 3) {
            SewerLine s;
            ReadLineXData(g, s, false);
            up = std::string(common::Trim(s.St1.View()));
            down = std::string(common::Trim(s.St2.View()));
        }
    } catch (const std::exception&) {
        // Data a later command will refuse: the position serves.
    }
    if (up.empty() && down.empty()) return "network line " + std::to_string(position);
    return LineWithNames(position, up, down);
}

std::string NameOfLineRecord(const SewerLine& s, std::int64_t line) {
    return LineWithNames(line, common::Trim(s.St1.View()), common::Trim(s.St2.View()));
}

std::string PlanPointText(const cad::Point3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f)", p.x, p.y);
    return text;
}

}  // namespace talvo::model
