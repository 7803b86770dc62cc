#include "model/network_line_name.h"

#include <cstdio>
#include <exception>

#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::model {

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
    return "line " + std::to_string(position) + " (" + (up.empty() ? std::string("?") : up) + "-" +
           (down.empty() ? std::string("?") : down) + ")";
}

std::string PlanPointText(const cad::Point3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f)", p.x, p.y);
    return text;
}

}  // namespace talvo::model
