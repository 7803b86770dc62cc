#include "profile/output/plot_bridge.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "profile/output/format_blocks.h"
#include "profile/output/plan_viewport.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/paper_space_target.h"

namespace talvo::profile::output {

cad::Point3 PlanMin(const model::ProjectData& d) {
    double x = 1000000, y = 100000000;
    const std::int32_t n = std::min<std::int32_t>(d.LineCount, static_cast<std::int32_t>(d.SewerLines.size()) - 1);
    for (std::int32_t i = 1; i <= n; ++i) {
        const model::SewerLine& l = d.SewerLines[static_cast<std::size_t>(i)];
        x = std::min({x, double(l.X1), double(l.X2)});
        y = std::min({y, double(l.Y1), double(l.Y2)});
    }
    return {x - 10, y - 10, 0};
}

void DefineFormatsForPlot(OutputSession& s) {
    s.view.ShowPathNumbers = 0;
    cad::CadDoc* doc = s.Doc();
    if (!doc) return;
    const cad::Point3 corner = PlanMin(s.data);
    CfgPlot(*doc, s.data, corner.x, corner.y, s.prompter);
}

void DrawPlanStripForPlot(OutputSession& s, plotter::PlotContext& c, std::int32_t last, std::int32_t first,
                          PlanStripMemo* memo) {
    ProfileView& v = c.view;
    PlanBand band;
    band.plotMode = v.PlotMode;
    band.planDraw = v.PlanDraw;
    band.insert = {v.InsertPoint[0], v.InsertPoint[1], v.InsertPoint[2]};
    band.planHeight = v.PlanHeight;
    band.bandY = v.BandBase;
    band.direction = c.state.Direction;
    band.startX = c.state.BandX0;
    band.x = c.state.RunX;
    band.xNext = c.state.RunXEnd;
    band.profileType = v.ProfileType;
    band.tableDepth = c.state.RowTop;
    band.selectionStart = v.SelStart;
    band.selectedPosition = v.SelEnd;
    band.selectionBandY = v.BandRef;
    cad::CadDoc* doc = band.plotMode == kPlotBlockAttrib ? s.Doc() : nullptr;
    if (doc && doc->drawing().version == cad::DxfVersion::R12) {
        // An R12 drawing holds no paper-space viewports: said once, not per band.
        if (!s.toldR12) c.reporter.LogMessage("Plan Draw: an R12 drawing cannot hold plan viewports; none drawn");
        s.toldR12 = true;
        doc = nullptr;
    }
    PlanStripServices services{doc, c.reporter, s.prompter, c.esc, [&s] { DefineFormatsForPlot(s); }, memo};
    ScrPlan(c.data, band, last, first, services);
    v.BandBase = band.bandY;
    v.BandRef = band.selectionBandY;
    c.state.Direction = band.direction;
    c.state.BandX0 = band.startX;
    c.state.RunX = band.x;
    c.state.RunXEnd = band.xNext;
}

plotter::PlotHooks MakePlotHooks(OutputSession& s, PlanStripMemo* memo) {
    plotter::PlotHooks h;
    h.defineFormatBlocks = [&s] { DefineFormatsForPlot(s); };
    h.drawPlanStrip = [&s, memo](plotter::PlotContext& c, std::int32_t last, std::int32_t first) {
        DrawPlanStripForPlot(s, c, last, first, memo);
    };
    h.showError = [&s](std::string_view text) { s.prompter.Message(text); };
    return h;
}

namespace {

SheetPlotReport Report(const plotter::PlotOutcome& o) {
    SheetPlotReport r;
    r.completed = o.completed;
    r.outputFailed = o.outputFailed;
    r.failure = o.failure;
    return r;
}

}  // namespace

SheetDriver MakeSheetDriver(OutputSession& s, std::function<std::int32_t()> sheetCount,
                            std::function<void(std::int32_t)> chooseSheet, SheetRedraw redraw) {
    SheetDriver d;
    d.sheetCount = std::move(sheetCount);
    d.chooseSheet = std::move(chooseSheet);
    d.useTableProfile = [&s] {
        if (s.view.ProfileType != 2) {
            s.view.ProfileType = 2;
            s.view.ProfileHeightStep = -1;
        }
    };
    d.plotDxf = [&s, redraw](std::ostream& out, const DxfOffsets& o) {
        s.view.DxfOffsetX = o.x;
        s.view.DxfOffsetY = o.y;
        plotter::DxfTarget target(out, s.view);
        SheetPlotReport r = Report(redraw(kPlotDxf, &target, MakePlotHooks(s)));
        if (!target.Flush()) {
            r.outputFailed = true;
            if (r.failure.empty()) r.failure = target.FailureText();
        }
        return r;
    };
    struct Held {
        bool on = false;
        cad::CadDoc* doc = nullptr;
        std::optional<plotter::PaperSpaceTarget> target;
        std::optional<PlanStripMemo> planStrip;
    };
    auto held = std::make_shared<Held>();
    d.plotDrawing = [&s, redraw, held](int mode, const cad::Point3& insert) {
        cad::CadDoc* doc = s.Doc();
        if (!doc) return SheetPlotReport{false, false, "No drawing is open"};
        s.view.InsertPoint = {insert.x, insert.y, insert.z};
        if (!held->on) {
            plotter::PaperSpaceTarget target(*doc, s.view);
            return Report(redraw(mode, &target, MakePlotHooks(s)));
        }
        if (!held->target || held->doc != doc) {
            held->planStrip.reset();
            held->target.reset();
            held->target.emplace(*doc, s.view);
            held->planStrip.emplace();
            held->doc = doc;
        }
        return Report(redraw(mode, &*held->target, MakePlotHooks(s, &*held->planStrip)));
    };
    d.holdDrawingTarget = [held](bool hold) {
        held->on = hold;
        if (!hold) {
            held->planStrip.reset();
            held->target.reset();
            held->doc = nullptr;
        }
    };
    d.sheetLabel = [] { return std::string("0"); };
    return d;
}

SheetRedraw DirectRedraw(OutputSession& s) {
    return [&s](int mode, plotter::PlotTarget* target, const plotter::PlotHooks& hooks) {
        plotter::PlotContext c(s.data, s.view, s.reporter, s.esc);
        c.targets.byMode[static_cast<std::size_t>(mode)] = target;
        if (mode == kPlotLineText || mode == kPlotBlockAttrib) c.targets.byMode[3] = c.targets.byMode[4] = target;
        c.hooks = hooks;
        s.view.PlotMode = mode;
        return plotter::PlotSheetAt(c, s.view.CurrentSheet);
    };
}

}  // namespace talvo::profile::output
