#include "model/project_data.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "common/huge_pages.h"
#include "model/design_since_load.h"
#include "model/sheeting.h"

namespace talvo::model {

namespace {

// `rows` default rows in `v`; nothing of what it held survives. Room that
// has to grow is taken anew, and a large one in huge pages: a fresh page
// costs far more to fault in than to fill, and a network of 30,000 lines
// needs a thousand of them.
template <class Row>
void AssignRows(std::vector<Row>& v, std::size_t rows) {
    if (v.capacity() < rows) {
        std::vector<Row>().swap(v);
        v.reserve(rows);
        common::AdviseHugePages(v.data(), rows * sizeof(Row));
    }
    v.assign(rows, Row{});
}

// No line is loaded: what stood on the lines (paths, sheets, times, the
// solved state) goes with them.
void CountNoLines(ProjectData& d) {
    d.LineCount = 0;
    d.LoadedPackage.clear();
    d.ImportedSheet.clear();
    d.OutletBlocks.clear();
    d.InflowStarts.clear();
    d.PathTable.assign(1, PathRow{});
    d.PathCount = 0;
    DropSheets(d);
    d.TimeWorkedOut.clear();
    DropDesign(d);
}

}  // namespace

void ProjectData::AllocateLines(std::int32_t n, std::int32_t m) {
    if (n < 0 || m < n) throw std::invalid_argument("line counts out of order");
    const auto rows = static_cast<std::size_t>(n) + kSpareLineRows + 1;
    AssignRows(SewerLines, rows);
    AssignRows(LineResults, rows);
    AssignRows(LineLinks, rows);
    AssignRows(LineEntities, static_cast<std::size_t>(m) + 1);
    AssignRows(OutsideLines, static_cast<std::size_t>(m - n) + 1);
    AssignRows(OutsidePackages, static_cast<std::size_t>(m - n) + 1);
    CountNoLines(*this);
}

std::int32_t FindDiaRow(const ProjectData& data, double d) {
    const std::int32_t count = std::min<std::int32_t>(data.DiaCount, kMaxTableRows);
    for (std::int32_t k = 1; k <= count; ++k)
        if (data.DiaTable[static_cast<std::size_t>(k)].Dia >= d) return k;
    return 0;
}

std::int32_t FindCanalRow(const ProjectData& data, double w) {
    const std::int32_t count = std::min<std::int32_t>(data.CanalCount, kMaxTableRows);
    for (std::int32_t k = 1; k <= count; ++k)
        if (data.CanalTable[static_cast<std::size_t>(k)].BedWidth >= w) return k;
    return 0;
}

void ResetProject(ProjectData& data) {
    // Element 0 is the blank template; without it there is nothing to clear.
    const auto last = data.SewerLines.empty()
                          ? std::size_t{0}
                          : std::min<std::size_t>(static_cast<std::size_t>(std::max(data.LineCount, 0)),
                                                  data.SewerLines.size() - 1);
    for (std::size_t i = 1; i <= last; ++i) {
        data.SewerLines[i] = data.SewerLines[0];
        if (i < data.LineLinks.size()) data.LineLinks[i] = data.LineLinks[0];
        data.SewerLines[i].St2 = "        ";
    }
    CountNoLines(data);
    data.SolveMode = "D";
    ProjectSettings& s = data.Settings;
    for (int t = 1; t <= 4; ++t) s.Titles[static_cast<std::size_t>(t)].clear();
    s.Titles[7] = "5";
    for (int k = 1; k <= 5; ++k) s.DepthFactors[static_cast<std::size_t>(k)] = 1;
    s.WaterFactor = 1;
    s.Connect1 = 100;
    s.Connect2 = 100;
    s.NVariable = "N";
    s.Population1 = 1;
    s.Population2 = 1;
    s.GroundWaterLevel = 0;
    s.Inflow = 0;
    s.MinCover = 0;
    s.MhHeadLoss = 0;
    s.Rain1.C1 = 0;
}

float ProjectData::DesignTime(std::int32_t i) const {
    if (!IsLine(i)) return 0;
    const auto k = static_cast<std::size_t>(i);
    if (k < TimeWorkedOut.size() && TimeWorkedOut[k]) return 0;
    return SewerLines[k].CT;
}

const InflowStart* FindInflowStart(const ProjectData& data, std::int32_t line) {
    const auto& starts = data.InflowStarts;
    const auto it = std::lower_bound(starts.begin(), starts.end(), line,
                                     [](const InflowStart& b, std::int32_t l) { return b.line < l; });
    return it != starts.end() && it->line == line ? &*it : nullptr;
}

}  // namespace talvo::model
