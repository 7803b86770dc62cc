#include "model/package_inflows.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "common/text.h"

namespace talvo::model {

namespace {

bool Meet(double xa, double ya, double xb, double yb) {
    return std::fabs(xa - xb) < 0.1 && std::fabs(ya - yb) < 0.1;
}

// End points by unit cell centred on whole numbers (the loader rounds them
// to whole units); a point within 0.1 of a query lies in a cell that the
// window of +-0.2 around it touches. Points beyond kFar, or not numbers,
// are compared with every line.
constexpr double kFar = 1e14;
bool Ordinary(double x, double y) { return std::fabs(x) < kFar && std::fabs(y) < kFar; }
std::int64_t Cell(double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); }
struct CellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(c.first) * 0x9E3779B97F4A7C15ULL ^
                                          static_cast<std::uint64_t>(c.second));
    }
};

std::string Name(const FixedText<8>& t) {
    const std::string s(common::Trim(t.View()));
    return s.empty() ? "?" : s;
}

}  // namespace

std::vector<PackageInflow> InflowsFromOtherPackages(const ProjectData& data) {
    std::vector<PackageInflow> out;
    const auto outside = static_cast<std::int32_t>(data.OutsideLines.size()) - 1;
    const std::int32_t n = std::min<std::int32_t>(data.LineCount, static_cast<std::int32_t>(data.SewerLines.size()) - 1);
    if (outside < 1 || n < 1) return out;
    std::unordered_multimap<std::pair<std::int64_t, std::int64_t>, std::int32_t, CellHash> starts;
    std::vector<std::int32_t> far;
    for (std::int32_t i = 1; i <= n; ++i) {
        const SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
        if (Ordinary(s.X1, s.Y1))
            starts.emplace(std::pair{Cell(s.X1), Cell(s.Y1)}, i);
        else
            far.push_back(i);
    }
    for (std::int32_t k = 1; k <= outside; ++k) {
        const SewerLine& o = data.OutsideLines[static_cast<std::size_t>(k)];
        auto take = [&](std::int32_t i) {
            const SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
            if (Meet(o.X2, o.Y2, s.X1, s.Y1)) out.push_back({i, k});
        };
        if (!Ordinary(o.X2, o.Y2)) {
            for (std::int32_t i = 1; i <= n; ++i) take(i);
            continue;
        }
        for (std::int64_t cx = Cell(o.X2 - 0.2); cx <= Cell(o.X2 + 0.2); ++cx)
            for (std::int64_t cy = Cell(o.Y2 - 0.2); cy <= Cell(o.Y2 + 0.2); ++cy) {
                const auto [first, last] = starts.equal_range({cx, cy});
                for (auto it = first; it != last; ++it) take(it->second);
            }
        for (std::int32_t i : far) take(i);
    }
    std::sort(out.begin(), out.end(), [](const PackageInflow& a, const PackageInflow& b) {
        return std::pair{a.line, a.outside} < std::pair{b.line, b.outside};
    });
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
