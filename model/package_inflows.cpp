#include "model/package_inflows.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "model/end_point_index.h"
#include "model/network_line_name.h"

namespace talvo::model {

namespace {

std::string Name(const FixedText<8>& t) { return ManholeNameText(t.View()); }

}  // namespace

std::vector<PackageInflow> InflowsFromOtherPackages(const ProjectData& data) {
    std::vector<PackageInflow> out;
    const auto outside = static_cast<std::int32_t>(data.OutsideLines.size()) - 1;
    const std::int32_t n = std::min<std::int32_t>(data.LineCount, static_cast<std::int32_t>(data.SewerLines.size()) - 1);
    if (outside < 1 || n < 1) return out;
    PointIndex starts;
    for (std::int32_t i = 1; i <= n; ++i) {
        const SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
        starts.Add(s.X1, s.Y1, i);
    }
    starts.Build();
    for (std::int32_t k = 1; k <= outside; ++k) {
        const SewerLine& o = data.OutsideLines[static_cast<std::size_t>(k)];
        starts.Near(o.X2, o.Y2, [&](std::int32_t i) {
            const SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
            if (EndsMeet(o.X2, o.Y2, s.X1, s.Y1)) out.push_back({i, k});
        });
    }
    std::sort(out.begin(), out.end(), [](const PackageInflow& a, const PackageInflow& b) {
        return std::pair{a.line, a.outside} < std::pair{b.line, b.outside};
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string PackageInflowText(const ProjectData& data, const PackageInflow& inflow) {
    const SewerLine& s = data.SewerLines.at(static_cast<std::size_t>(inflow.line));
    const SewerLine& o = data.OutsideLines.at(static_cast<std::size_t>(inflow.outside));
    const auto k = static_cast<std::size_t>(inflow.outside);
    const std::string package(k < data.OutsidePackages.size() ? common::Trim(data.OutsidePackages[k]) : "");
    const std::string line = Name(s.St1) + "-" + Name(s.St2);
    // The outside line ends at the manhole where the receiving line starts.
    return "line " + line + " receives " + Name(o.St1) + "-" + Name(s.St1) + " of package " +
           (package.empty() ? "?" : package) + ": its flow is not part of this package's design (type it as the added inflow of " +
           line + ")";
}

std::int32_t LinesReceivingOtherPackages(const std::vector<PackageInflow>& inflows) {
    std::int32_t count = 0;
    for (std::size_t k = 0; k < inflows.size(); ++k)
        if (k == 0 || inflows[k].line != inflows[k - 1].line) ++count;
    return count;
}

}  // namespace talvo::model
