#include "engine/inverts.h"

#include <string>

#include "common/rounding.h"
#include "engine/reuse/design_memo.h"
#include "engine/line_design.h"
#include "engine/option_code.h"

namespace talvo::engine {

bool SlopeFollowsGround(const Engine& e, const model::SewerLine& s) {
    // An existing line's slope is its own, flat or rising too.
    if (HasOption(s, 'E')) return false;
    return s.Slope <= 0 || (e.DesignMode() && !HasOption(s, 'S'));
}

bool GroundSlopePerMille(const model::SewerLine& s, double& slope) {
    if (s.Len == 0) return false;
    slope = common::RoundHalfEven((s.GrUp - s.GrDown) / static_cast<double>(s.Len) * 1000) / 1000;
    return true;
}

bool RepairMissingSlopes(Engine& e) {
    model::ProjectData& d = e.d;
    e.sv.esc.Open();
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        if (e.sv.esc.EscPressed()) {
            e.sv.report.ShowCancelled();
            e.escStop = "in the invert calculation at line " + std::to_string(i) + " of " + std::to_string(d.LineCount);
            return false;
        }
        model::SewerLine& s = e.Line(i);
        // Only a line without a slope takes one (and its slope follows its
        // ground then); after the network pass nearly every line has one,
        // and its ground is not looked at.
        if (!(s.Slope == 0)) continue;
        double g = 0;
        if (!GroundSlopePerMille(s, g)) continue;
        // Only a steep or reversed ground gives a replacement; a line
        // within the range keeps its own slope rather than the last
        // replacement of an earlier line.
        if ((g < -0.1 || g > 0.4) && !HasOption(s, 'E')) s.Slope = common::ToSingle(g <= 0 ? 0.001 : g);
    }
    return true;
}

InvertOutcome CalcInverts(Engine& e) {
    model::ProjectData& d = e.d;
    if (!RepairMissingSlopes(e)) return InvertOutcome::Cancelled;
    e.sv.report.SetStatus("Invert Calculation");
    e.sv.Log("Invert Calculation");
    e.sv.report.SetProgress(0);
    const std::int32_t count = d.PathCount;
    // Between the walks only the progress and DiaSelect, which no design
    // reads, change.
    const WalkBatch batch(e);
    for (std::int32_t k = 1; k <= count; ++k) {
        const int progress = static_cast<int>(common::RoundHalfEven(100.0 * (k - 1) / count));
        e.sv.report.ShowProgress(progress);
        if (d.Settings.DiaSelect == 0) d.Settings.DiaSelect = 3;
        if (static_cast<std::size_t>(k) >= d.PathTable.size()) break;
        const std::int32_t head = e.Valid(d.PathTable[static_cast<std::size_t>(k)].Head);
        if (head > 0) SolveFrom(e, head);
    }
    e.sv.report.SetStatus("");
    e.sv.report.ClearProgress();
    e.sv.Log("Solve...");
    return InvertOutcome::Completed;
}

}  // namespace talvo::engine
