/*
 * Finds where a line of one package enters a line of another, and words the log lines about it.
 * Lines outside the loaded records are matched by the place of their ends, in
 * InflowsFromOtherPackages; loaded lines are matched by their downstream links, in
 * InflowsBesideOtherPackages. Both return index pairs sorted by receiving line, and the two
 * counting functions depend on that order. The pairs hold indexes, not records, so they must be
 * used with the same load they were found in.
 */
#include "model/package_inflows.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/text.h"
#include "model/end_point_index.h"
#include "model/network_line_name.h"

namespace talvo::model {

namespace {

// One decimal is kept, so an added inflow of 0.04 passes the tests for non-zero below yet reads
// "0.0 l/s".
std::string Flow(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f l/s", v);
    return text;
}

}  // namespace

std::vector<PackageInflow> InflowsFromOtherPackages(const ProjectData& data) {
    std::vector<PackageInflow> out;
    // Rows count from 1, so a table holding just its spare row 0 gives 0 here and the search ends
    // early.
    const auto outside = static_cast<std::int32_t>(data.OutsideLines.size()) - 1;
    const std::int32_t n = std::min<std::int32_t>(data.LineCount, static_cast<std::int32_t>(data.SewerLines.size()) - 1);
    if (outside < 1 || n < 1) return out;
    // Only the upstream ends of loaded lines go in, so that each outside line asks about the
    // neighbourhood of its downstream end instead of being compared with every loaded line.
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
            // A candidate from the index counts only once EndsMeet accepts it. One outside line
            // may meet several starts and then gives a pair for each.
            if (EndsMeet(o.X2, o.Y2, s.X1, s.Y1)) out.push_back({i, k});
        });
    }
    std::sort(out.begin(), out.end(), [](const PackageInflow& a, const PackageInflow& b) {
        return std::pair{a.line, a.outside} < std::pair{b.line, b.outside};
    });
    // Only equal neighbours are dropped, which is why the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string PackageInflowText(const ProjectData& data, const PackageInflow& inflow) {
    // An index beyond the records throws std::out_of_range here, whereas a missing package name
    // merely reads "?".
    const SewerLine& s = data.SewerLines.at(static_cast<std::size_t>(inflow.line));
    const SewerLine& o = data.OutsideLines.at(static_cast<std::size_t>(inflow.outside));
    const auto k = static_cast<std::size_t>(inflow.outside);
    const std::string package(k < data.OutsidePackages.size() ? common::Trim(data.OutsidePackages[k]) : "");
    const std::string line = LineNamesText(s);
    // The outside line ends at the manhole where the receiving line starts.
    const std::string head = "line " + line + " receives " + ManholePairText(o.St1.Content(), s.St1.Content()) + " of package " +
                             (package.empty() ? "?" : package) + ": its flow ";
    // The typed value may be an inflow of the line's own: it is named, never changed.
    if (s.QaddSub != 0)
        return head + "is carried as the added inflow of " + line + " (" + Flow(s.QaddSub) +
               "); where that was typed for it, take it out before \"All\" is designed";
    return head + "is not part of this package's design (type it as the added inflow of " + line +
           ", and take that out again before \"All\" is designed)";
}

ReceivingLines LinesReceivingOtherPackages(const ProjectData& data, const std::vector<PackageInflow>& inflows) {
    ReceivingLines count;
    for (std::size_t k = 0; k < inflows.size(); ++k) {
        if (k > 0 && inflows[k].line == inflows[k - 1].line) continue;
        const auto i = static_cast<std::size_t>(inflows[k].line);
        ++(i < data.SewerLines.size() && data.SewerLines[i].QaddSub != 0 ? count.withInflow : count.withoutInflow);
    }
    return count;
}

std::vector<InflowBesidePackage> InflowsBesideOtherPackages(const ProjectData& data) {
    std::vector<InflowBesidePackage> out;
    // Bounded by both tables, since the loop reads a link and a record under the same index.
    const std::int32_t n = std::min<std::int32_t>(
        data.LineCount, static_cast<std::int32_t>(std::min(data.SewerLines.size(), data.LineLinks.size())) - 1);
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t i = data.LineLinks[static_cast<std::size_t>(j)].Down;
        // A link to no line, or to one beyond the rows, has no receiving record to look at.
        if (i < 1 || i > n) continue;
        const SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
        if (s.QaddSub != 0 && data.SewerLines[static_cast<std::size_t>(j)].Package != s.Package) out.push_back({i, j});
    }
    // The loop runs by entering line, so the pairs need sorting by receiving line. Each line has
    // one downstream link, so no pair can come twice.
    std::sort(out.begin(), out.end(), [](const InflowBesidePackage& a, const InflowBesidePackage& b) {
        return std::pair{a.line, a.entering} < std::pair{b.line, b.entering};
    });
    return out;
}

std::string InflowBesidePackageText(const ProjectData& data, const InflowBesidePackage& found) {
    const SewerLine& s = data.SewerLines.at(static_cast<std::size_t>(found.line));
    const SewerLine& o = data.SewerLines.at(static_cast<std::size_t>(found.entering));
    const auto k = static_cast<std::size_t>(found.entering);
    // A line without a result row is reported as bringing 0.0 l/s.
    const float entering = k < data.LineResults.size() ? data.LineResults[k].Qd : 0.0f;
    const std::string line = LineNamesText(s);
    return "line " + line + " receives " + LineNamesText(o) + " of package " + std::to_string(o.Package) +
           ", which brings " + Flow(entering) + ", and carries an added inflow of " + Flow(s.QaddSub) +
           ": where that was typed for the flow of " + LineNamesText(o) + " in a design of package " +
           std::to_string(s.Package) + " alone, the flow is counted twice (take it out of " + line + ")";
}

// Takes the list in the order InflowsBesideOtherPackages returns it: a line entered by two others
// has its pairs side by side and adds one.
std::int32_t LinesWithInflowBesidePackages(const std::vector<InflowBesidePackage>& found) {
    std::int32_t count = 0;
    for (std::size_t k = 0; k < found.size(); ++k)
        if (k == 0 || found[k].line != found[k - 1].line) ++count;
    return count;
}

}  // namespace talvo::model
