#include "engine/solve_network.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/print_form.h"
#include "common/rounding.h"
#include "engine/accumulation.h"
#include "engine/arithmetic.h"
#include "engine/intensity.h"
#include "engine/inverts.h"
#include "engine/line_design.h"
#include "engine/line_fault_text.h"
#include "engine/name_key.h"
#include "engine/option_code.h"
#include "engine/paths.h"
#include "engine/start_depths.h"
#include "engine/reuse/design_memo.h"
#include "model/sheeting.h"
#include "model/start_depth.h"

namespace talvo::engine {

namespace {

using common::ToSingle;

std::string Num(double v) { return common::PlainForm(v, common::Precision::Single); }

// Lines by their downstream name, in an open table keyed by the name's
// eight characters (GroundLevelsAgree).
struct NameGroup {
    std::uint64_t name = 0;
    std::int32_t first = 0;        // 0: empty slot
    std::int32_t firstOther = 0;   // first line whose level differs from the first's
};

// How the messages about a table name it and its sizes.
struct TableWords {
    const char* table;
    const char* size;
    const char* unit;
    const char* ratio;
    const char* order;
};
constexpr TableWords kDiaWords{"Diameter", "diameter", "mm", "H/D max", "smallest size"};
constexpr TableWords kCanalWords{"canal", "bed width", "m", "H/B max", "narrowest section"};

std::string CountFault(const TableWords& w, std::int32_t count) {
    if (count <= model::kMaxTableRows) return {};
    return std::string("the ") + w.table + " table holds " + std::to_string(count) + " rows, at most " +
           std::to_string(model::kMaxTableRows);
}

// What row k of a table lacks for the design, naming the row and the value
// ("row 12 of the Diameter table: no diameter"); empty when it serves.
// `before` is the size of the row above it (0 above the first).
std::string RowFault(const TableWords& w, std::int32_t k, float size, float minSlope, float ratio, float n,
                     float before) {
    const std::string row = "row " + std::to_string(k) + " of the " + w.table + " table: ";
    auto sized = [&](float v) { return Num(v) + " " + w.unit; };
    if (size == 0) return row + "no " + w.size;
    if (minSlope == 0) return row + "no minimum slope";
    if (ratio == 0) return row + "no largest depth ratio (" + w.ratio + ")";
    if (n == 0) return row + "no Manning n";
    if (size < 0) return row + "the " + w.size + " " + sized(size) + " is below 0";
    if (size < before)
        return row + "the " + w.size + " " + sized(size) + " is below the " + sized(before) + " of row " +
               std::to_string(k - 1) + " (the rows go from the " + w.order + " up)";
    return {};
}

std::string DiaTableFault(Engine& e) {
    if (std::string fault = CountFault(kDiaWords, e.d.DiaCount); !fault.empty()) return fault;
    if (e.DiaCount() <= 0) return "the Diameter table has no rows";
    for (std::int32_t k = 1; k <= e.DiaCount(); ++k) {
        const model::DiaRow& r = e.DiaRowAt(k);
        if (std::string fault = RowFault(kDiaWords, k, r.Dia, r.MinSlope, r.MaxHD, r.N, e.DiaRowAt(k - 1).Dia);
            !fault.empty())
            return fault;
    }
    return {};
}

// The canal table is needed only by a network with canals.
std::string CanalTableFault(Engine& e) {
    if (std::string fault = CountFault(kCanalWords, e.d.CanalCount); !fault.empty()) return fault;
    if (e.CanalCount() <= 0) {
        for (std::int32_t i = 1; i <= e.d.LineCount; ++i)
            if (IsCanal(e.Line(i))) return "the canal table has no rows and " + LineNames(e, i) + " is a canal";
    }
    for (std::int32_t k = 1; k <= e.CanalCount(); ++k) {
        const model::CanalRow& r = e.CanalRowAt(k);
        if (std::string fault =
                RowFault(kCanalWords, k, r.BedWidth, r.MinSlope, r.MaxHB, r.N, e.CanalRowAt(k - 1).BedWidth);
            !fault.empty())
            return fault;
    }
    return {};
}

// The box keeps its text and names the row that fails; the log says it too.
void TableMessage(Engine& e, const char* box, const char* log, const std::string& fault) {
    e.sv.Log(std::string(log) + ": " + fault);
    e.sv.Message(std::string(box) + "\n" + fault);
}

void LoopMessage(Engine& e, std::int32_t start) {
    const std::int32_t line = LoopLine(e, start);
    e.LineMessage(line, "Error: Check line" + std::to_string(line) + " is in a loop", LoopText(e.Line(line)));
}

// C x A and area carried down from the head lines. False when a head's
// downstream walk runs into a loop.
bool AccumulateRunoff(Engine& e, const std::vector<Fate>& fate) {
    const std::int32_t n = e.d.LineCount;
    for (std::int32_t i = n; i >= 1; --i) {
        if (e.Up(i) == 0 && fate[static_cast<std::size_t>(i)] == Fate::Cycle) {
            LoopMessage(e, i);
            return false;
        }
    }
    // Lines reached from a head.
    std::vector<char> reached(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        if (e.Up(i) != 0) continue;
        for (std::int32_t cur = i; cur > 0 && !reached[static_cast<std::size_t>(cur)]; cur = e.Down(cur))
            reached[static_cast<std::size_t>(cur)] = 1;
    }
    const double cValue = ToSingle(e.d.Settings.CValue);
    for (std::int32_t i = 1; i <= n; ++i)
        if (reached[static_cast<std::size_t>(i)] && e.Line(i).C == 0) e.Line(i).C = static_cast<float>(cValue);
    // C x A and area side by side.
    const std::vector<std::array<double, 2>> sums = AccumulateDownstream<2>(
        e, reached,
        [&](std::int32_t i) {
            const model::SewerLine& s = e.Line(i);
            return std::array<double, 2>{static_cast<double>(static_cast<float>(s.AreaSub * s.C)),
                                         static_cast<double>(s.AreaSub)};
        });
    for (std::int32_t i = 1; i <= n; ++i) {
        if (!reached[static_cast<std::size_t>(i)]) continue;
        e.Result(i).SumCA = ToSingle(sums[static_cast<std::size_t>(i)][0]);
        e.Result(i).AreaTotal = ToSingle(sums[static_cast<std::size_t>(i)][1]);
    }
    return true;
}

// Path numbers of a first division; BuildPaths later renumbers every line
// it reaches.
void ProvisionalPaths(Engine& e) {
    const std::int32_t n = e.d.LineCount;
    std::int32_t k = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t u = e.Up(i);
        if (!(u == 0 || HasOption(e.Line(u), 'F'))) continue;
        ++k;
        std::int32_t cur = i;
        for (std::int32_t steps = 0; cur > 0 && steps < n; ++steps) {
            e.Link(cur).Path = k;
            const std::int32_t down = e.Down(cur);
            if (down == 0 || e.Up(down) != cur || HasOption(e.Line(down), 'F')) break;
            cur = down;
        }
    }
}

// Added inflows carried down to the outlets. False when an inflow's
// downstream walk runs into a loop.
bool AccumulateInflows(Engine& e, const std::vector<Fate>& fate) {
    const std::int32_t n = e.d.LineCount;
    for (std::int32_t i = 1; i <= n; ++i) {
        if (e.Line(i).QaddSub != 0 && fate[static_cast<std::size_t>(i)] == Fate::Cycle) {
            LoopMessage(e, i);
            return false;
        }
    }
    std::vector<char> counted(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i) counted[static_cast<std::size_t>(i)] = fate[static_cast<std::size_t>(i)] == Fate::Outlet;
    const std::vector<std::array<double, 1>> q = AccumulateDownstream<1>(
        e, counted, [&](std::int32_t i) { return std::array<double, 1>{static_cast<double>(e.Line(i).QaddSub)}; });
    for (std::int32_t i = 1; i <= n; ++i)
        if (counted[static_cast<std::size_t>(i)])
            e.Result(i).QaddTotal = ToSingle(e.Result(i).QaddTotal + q[static_cast<std::size_t>(i)][0]);
    return true;
}

// One ground level per manhole name. Every pair (i, j) is judged as the
// pairwise comparison would, through the lines grouped by their downstream
// name.
bool GroundLevelsAgree(Engine& e) {
    const std::int32_t n = e.d.LineCount;
    using Group = NameGroup;
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(n)) size *= 2;
    std::vector<Group> groups(size);
    // The slot holding `name`, or the empty slot where it would go.
    auto slotOf = [&](std::uint64_t name) -> Group& {
        std::size_t slot = ((name ^ (name >> 29)) * 0x9E3779B97F4A7C15ULL >> 24) & (size - 1);
        while (groups[slot].first != 0 && groups[slot].name != name) slot = (slot + 1) & (size - 1);
        return groups[slot];
    };
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::uint64_t name = NameKey(e.Line(j).St2);
        Group& g = slotOf(name);
        if (g.first == 0) {
            g.name = name;
            g.first = j;
        } else if (g.firstOther == 0 && e.Line(j).GrDown != e.Line(g.first).GrDown) {
            g.firstOther = j;
        }
    }
    // First line of the group whose downstream level differs from `level`.
    auto firstDiffering = [&](const model::FixedText<8>& name, float level) -> std::int32_t {
        const Group& g = slotOf(NameKey(name));
        if (g.first == 0) return 0;
        if (e.Line(g.first).GrDown != level) return g.first;
        return g.firstOther;
    };
    for (std::int32_t i = 1; i <= n; ++i) {
        e.Link(i).Done = 0;
        const model::SewerLine& si = e.Line(i);
        const std::int32_t j1 = firstDiffering(si.St1, si.GrUp);
        const std::int32_t j2 = firstDiffering(si.St2, si.GrDown);
        if (j1 == 0 && j2 == 0) continue;
        if (j1 != 0 && (j2 == 0 || j1 <= j2)) {
            const model::SewerLine& sj = e.Line(j1);
            e.LineMessage(i, "Error :No " + std::to_string(i) + "Gr.elv " + si.St1.Str() + "=" + Num(si.GrUp) +
                         "and   No" + std::to_string(j1) + "Gr.elv" + sj.St2.Str() + "=" + Num(sj.GrDown),
                         GroundLevelsDifferText(si, true, sj));
            e.sv.Log("Gelv error");
        } else {
            const model::SewerLine& sj = e.Line(j2);
            e.LineMessage(i, " No" + std::to_string(i) + "Gr.elv" + si.St2.Str() + "=" + Num(si.GrDown) + "and   No" +
                         std::to_string(j2) + "Gr.elv" + sj.St2.Str() + "=" + Num(sj.GrDown),
                         GroundLevelsDifferText(si, false, sj));
        }
        return false;
    }
    return true;
}

void ApplyGroundSlopes(Engine& e) {
    LineMessageBatch steep(e);
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i) {
        model::SewerLine& s = e.Line(i);
        if (!SlopeFollowsGround(e, s)) continue;
        double g = 0;
        if (!GroundSlopePerMille(s, g)) {
            e.sv.Log("No ground slope, the line has no length: " + LineNames(e, i));
            continue;
        }
        if (g < -0.1 || g > 0.4) {
            s.Slope = ToSingle(g <= 0 ? 0.001 : g);
            steep.Add(i, "Error : Gr.Slope =" + common::PlainForm(g) + "in" + std::to_string(i),
                      GroundSlopeText(s, g, s.Slope));
        }
    }
}

// The length from each path's head to each line's downstream end, which
// the first estimate of a line's time of flow takes. It is the design's
// own: the lines keep CumLen as the path building left it (from the line
// to its path's end), the chainage every sheet and station block shows.
// A line no head's walk reaches takes the measure the path building gave it.
std::vector<float> LengthsFromHeads(Engine& e) {
    model::ProjectData& d = e.d;
    std::vector<float> fromHead(static_cast<std::size_t>(std::max(d.LineCount, 0)) + 1, 0.0f);
    for (std::int32_t i = 1; i <= d.LineCount; ++i) fromHead[static_cast<std::size_t>(i)] = e.Result(i).CumLen;
    for (std::int32_t k = 1; k <= d.PathCount; ++k) {
        const model::PathRow& p = d.PathTable[static_cast<std::size_t>(k)];
        std::int32_t cur = e.Valid(p.Head);
        if (cur == 0) continue;
        fromHead[static_cast<std::size_t>(cur)] = e.Line(cur).Len;
        for (std::int32_t steps = 0; steps < d.LineCount && cur != p.End; ++steps) {
            const std::int32_t down = e.Down(cur);
            if (down == 0) break;
            fromHead[static_cast<std::size_t>(down)] =
                ToSingle(static_cast<double>(fromHead[static_cast<std::size_t>(cur)]) + e.Line(down).Len);
            cur = down;
        }
    }
    return fromHead;
}

// Defaults and first estimates of times, intensities and flows. False
// when an intensity curve is out of order.
bool EstimateFlows(Engine& e, const std::vector<float>& fromHead) {
    model::ProjectSettings& p = e.d.Settings;
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i) {
        e.currentLine = i;
        model::SewerLine& s = e.Line(i);
        model::LineResult& r = e.Result(i);
        FillLineDefaults(p, s);
        s.Mindep = model::StartDepthUsed(s.Mindep);
        const double v = r.Vd != 0 ? r.Vd : 1.0;
        if (e.SetsTime(i)) s.CT = ToSingle(p.InletTime + fromHead[static_cast<std::size_t>(i)] / v / 60);
        const double t = std::max<double>(s.CT, p.Rain1.MinTc);
        if (!SetLineIntensity(p, s, t)) {
            RunoffDataError(e, i);
            return false;
        }
        r.Qd = ToSingle(r.QaddTotal + p.AreaCoef * r.SumCA * 2.78 * s.Inten);
    }
    e.currentLine = 0;
    return true;
}

void DesignPaths(Engine& e) {
    model::ProjectData& d = e.d;
    e.sv.Log("Invert calculation");
    e.sv.report.SetProgress(0);
    const std::int32_t count = d.PathCount;
    auto design = [&](std::int32_t k, std::int32_t progressStep) {
        e.sv.report.SetProgress(static_cast<int>(common::RoundHalfEven(100.0 * progressStep / count)));
        std::int32_t head = e.Valid(d.PathTable[static_cast<std::size_t>(k)].Head);
        if (head > 0) SolveLine(e, head);
    };
    // Between the walks only the progress moves.
    const WalkBatch batch(e);
    for (std::int32_t k = 1; k <= count; ++k) design(k, k - 1);
    for (std::int32_t k = count; k >= 1; --k) design(k, count - k);
    for (std::int32_t k = 1; k <= count; ++k) design(k, k - 1);
}

}  // namespace

std::string CriteriaFault(const model::ProjectSettings& s) {
    if (!(s.CValue <= 0 || s.AreaCoef <= 0)) return {};
    const bool c = s.CValue <= 0;
    char text[120];
    std::snprintf(text, sizeof text, "%s is %g and must be above 0",
                  c ? "the run-off coefficient C" : "the area coefficient", c ? s.CValue : s.AreaCoef);
    return text;
}

bool NetworkInputsPass(Engine& e) {
    const model::ProjectData& d = e.d;
    if (d.LineCount < 2) {
        e.sv.Message("Error:Check Sewer data");
        return false;
    }
    if (const std::string fault = DiaTableFault(e); !fault.empty()) {
        TableMessage(e, "Error in Diameter data , check data", "Error in Diameter data", fault);
        return false;
    }
    if (const std::string fault = CanalTableFault(e); !fault.empty()) {
        TableMessage(e, "Error in canal data , check data", "Error in canal data", fault);
        return false;
    }
    if (const std::string fault = CriteriaFault(d.Settings); !fault.empty()) {
        // The box says no more; the log says which value of the project form.
        e.sv.Log("Error in criteria: " + fault + " (project window)");
        e.sv.Message("Error in criteria");
        return false;
    }
    return true;
}

NetworkOutcome SolveNetwork(Engine& e) {
    model::ProjectData& d = e.d;
    NetworkOutcome out;
    const std::int32_t n = d.LineCount;
    // A check that fails leaves the links, paths and sheets as they were.
    if (!NetworkInputsPass(e)) return out;
    NameStartDepthsNotTaken(e);
    d.LineLinks[0] = model::LineLink{};
    for (std::int32_t i = 1; i <= n; ++i) e.Link(i) = d.LineLinks[0];
    // The sheets found their lines through the links just cleared.
    model::DropSheets(d);

    out.connection = ConnectNetwork(e);
    // Esc: the engineer stopped the pass; designing a half-linked network
    // would only be thrown away. The run's closing line says the stop.
    if (out.connection == ConnectOutcome::Cancelled) return out;

    const bool design = e.DesignMode();
    // The design gives every line its time.
    if (design) d.TimeWorkedOut.clear();
    for (std::int32_t i = 1; i <= n; ++i) {
        model::SewerLine& s = e.Line(i);
        if (HasOption(s, 'F') && e.Up(i) == 0) s.Status = "";
        e.Link(i).Done = 0;
        if (design) s.CT = 0;
        model::LineResult& r = e.Result(i);
        r.SumCA = r.AreaTotal = r.QaddTotal = 0;
    }
    const std::vector<Fate> fate = DownstreamFates(e);
    out.unconfirmedTimes = TieTimesToNetwork(e, fate);
    if (!AccumulateRunoff(e, fate)) return out;
    ProvisionalPaths(e);
    BuildPaths(e);
    if (!AccumulateInflows(e, fate)) return out;
    if (!GroundLevelsAgree(e)) return out;
    // An existing line typed with both its levels and no slope takes its
    // slope from them, before the ground's rule would give it one.
    for (std::int32_t i = 1; i <= n; ++i) {
        model::SewerLine& s = e.Line(i);
        if (s.Slope == 0 && KeepsOwnLevels(s) && s.Len != 0)
            s.Slope = ToSingle((s.InvUp - s.InvDown) / static_cast<double>(s.Len));
    }
    ApplyGroundSlopes(e);
    const std::vector<float> fromHead = LengthsFromHeads(e);
    // An existing line still without a slope takes none from the next
    // line's invert, which the last design placed: it stays flat, and the
    // criteria name it.
    for (std::int32_t i = 1; i <= n; ++i) e.Line(i).SlopeIn = e.Line(i).Slope;
    if (!EstimateFlows(e, fromHead)) return out;
    DesignPaths(e);
    e.sv.Log("Solve...");
    model::AssignSheets(d, 0, [&](std::string_view text) { e.sv.Message(text); });
    out.completed = true;
    e.sv.report.SetProgress(0);
    return out;
}

}  // namespace talvo::engine
