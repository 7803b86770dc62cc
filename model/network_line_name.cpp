#include "model/network_line_name.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

std::string LineWithNames(std::int64_t line, std::string_view up, std::string_view down) {
    return "line " + std::to_string(line) + " (" + ManholePairText(up, down) + ")";
}

}  // namespace

std::string ManholeNameText(std::string_view name) {
    const std::string s(common::Trim(name));
    return s.empty() ? "?" : s;
}

std::string ManholePairText(std::string_view up, std::string_view down) {
    return ManholeNameText(up) + "-" + ManholeNameText(down);
}

// A record read from a file may pad its names with NULs: they are no part of the name.
std::string LineNamesText(const SewerLine& s) { return ManholePairText(s.St1.Content(), s.St2.Content()); }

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
    return LineWithNames(line, s.St1.Content(), s.St2.Content());
}

std::string PlanPointText(const cad::Point3& p) {
    // A coordinate beyond any survey (a damaged drawing) in its short form.
    auto fits = [](double v) { return std::abs(v) < 1e15; };
    char text[96];
    std::snprintf(text, sizeof text, fits(p.x) && fits(p.y) ? "(%.2f, %.2f)" : "(%.6g, %.6g)", p.x, p.y);
    return text;
}

std::string DrawnLineText(const cad::Line& l) {
    const std::string where = "from " + PlanPointText(l.StartPoint()) + " to " + PlanPointText(l.EndPoint());
    std::string up, down;
    try {
        const cad::XDataList g = l.GetXData(kLineApp);
        if (g.Size() > 1) up = common::Trim(ItemText(g.values[1]));
        if (g.Size() > 2) down = common::Trim(ItemText(g.values[2]));
    } catch (const std::exception&) {
        // Data that cannot be read at all: where the line lies serves.
    }
    if (up.empty() && down.empty()) return "the line " + where;
    return "line " + ManholePairText(up, down) + " " + where;
}

}  // namespace talvo::model
