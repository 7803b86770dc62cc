/*
 * Joins the output commands to the sheet plotter. A command's plot runs from the driver's plotDxf
 * or plotDrawing through PlotForCommand and the given redraw to the plotter, which draws on the
 * target and calls back through the hooks for format blocks and plan strips. Settings such as the
 * insertion point or the DXF offsets travel through the session's view, so they are stored there
 * before the redraw starts. The driver and the hooks hold the session by reference, so it must
 * outlive them.
 */
#include "profile/output/plot_bridge.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "cad/cad_errors.h"

#include "profile/output/format_blocks.h"
#include "profile/output/plan_viewport.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/paper_space_target.h"

namespace talvo::profile::output {

// Takes the smallest x and y over both ends of the lines, then goes 10 further out: a smallest x
// of 500 gives 490. Without lines the starting values stand, giving 999990 and 99999990.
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

CfgPlotResult DefineFormatsForPlot(OutputSession& s) {
    // Switched off before the drawing is looked for, so the toggle is off even when the call ends
    // for want of one.
    s.view.ShowPathNumbers = 0;
    cad::CadDoc* doc = s.Doc();
    if (!doc) return {false, "no drawing is open", 0};
    const cad::Point3 corner = PlanMin(s.data);
    return CfgPlot(*doc, s.data, corner.x, corner.y, s.prompter);
}

// The plotter's values are copied into a PlanBand, changed there by ScrPlan and copied back, so
// the strip code does not depend on the plot context. A value ScrPlan changes reaches the plotter
// only if it is also in the copy at the end.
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
    // Without a document ScrPlan draws nothing but still moves the band values on, so it is called
    // in every mode and only the document is held back.
    cad::CadDoc* doc = band.plotMode == kPlotBlockAttrib ? s.Doc() : nullptr;
    if (doc && doc->drawing().version == cad::DxfVersion::R12) {
        // An R12 drawing holds no paper-space viewports: said once, not per band.
        if (!s.toldR12) c.reporter.LogMessage("Plan Draw: an R12 drawing cannot hold plan viewports; none drawn");
        // The flag lives in the session, so later sheets and commands of that session stay quiet
        // too. Clearing `doc` skips the drawing but not the band values.
        s.toldR12 = true;
        doc = nullptr;
    }
    // Failures of the strip go to the plot's own error hook, so whoever replaced that hook, as
    // PlotForCommand does, hears of them as well.
    PlanStripServices services{doc, c.reporter, s.prompter, c.esc, [&s] { DefineFormatsForPlot(s); }, memo,
                               c.hooks.showError};
    // A cancelled strip records where it stopped only if no stop is noted yet, so the text names
    // the first place.
    const PlanStripResult strip = ScrPlan(c.data, band, last, first, services);
    // The plot goes on without the strip; only in the drawing is anything left out.
    if (strip.cancelled && doc && c.state.EscStop.empty())
        c.state.EscStop = "at the plan strip of profile positions " + std::to_string(last) + " to " +
                          std::to_string(first) + ", which is not drawn";
    // Copied back whatever the result, cancelled or failed included, because the rest of the band
    // is placed from these values.
    v.BandBase = band.bandY;
    v.BandRef = band.selectionBandY;
    c.state.Direction = band.direction;
    c.state.BandX0 = band.startX;
    c.state.RunX = band.x;
    c.state.RunXEnd = band.xNext;
}

// `memo` is kept as a bare pointer in the strip hook, so it must live as long as the hooks. Null
// means that each strip works on its own.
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

// Carries over the plotter's outcome only; the step failures and the drawing's refusal are added
// by PlotForCommand.
SheetPlotReport Report(const plotter::PlotOutcome& o, const model::ProjectData& data) {
    SheetPlotReport r;
    r.completed = o.completed;
    r.outputFailed = o.outputFailed;
    r.failure = o.failure;
    r.cancelled = o.cancelled;
    r.escStop = o.escStop;
    r.leftOff = NameLeftOffBands(data, o.cuts);
    r.pastFrame = o.pastFrame;
    return r;
}

// The drawing seen by a sheet plot of Draw and Draw All, telling a drawing
// that takes nothing more (out of handles: every call fails to the end of
// the sheet; a block still undefined after the formats were defined), which
// no later sheet can get past, from one value it refuses (a scale of 0).
class RefusalWatch : public plotter::PlotTarget {
public:
    // Only a reference to the target is kept, so the target must outlive the watch.
    explicit RefusalWatch(plotter::PlotTarget& inner) : t_(inner) {}
    // Meant to be asked once the sheet is done. A block missed twice is final at once, while other
    // failures count only if at least three stand unbroken at the end: fail, fail, success, fail
    // leaves a streak of 1 and gives an empty text.
    std::string Refusal() const {
        if (!refusal_.empty()) return refusal_;
        return streak_ >= kRefusedToTheEnd ? streakText_ : std::string();
    }

    void Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) override {
        Watch([&] { t_.Line(x1, y1, x2, y2, colour, lineType); });
    }
    bool DrawsLineTypes() const override { return t_.DrawsLineTypes(); }
    void Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view style,
              std::string_view text) override {
        Watch([&] { t_.Text(x, y, colour, height, rotationDegrees, style, text); });
    }
    void FilledBox(double x1, double y1, double x2, double y2, std::uint32_t rgb) override {
        Watch([&] { t_.FilledBox(x1, y1, x2, y2, rgb); });
    }
    void Solid(const std::array<plotter::SheetPoint, 4>& corners, std::string_view layer) override {
        Watch([&] { t_.Solid(corners, layer); });
    }
    plotter::PlotBlock InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                                   double rotationRadians) override {
        // Names already missed are kept in a set, and the insertion fails on a repeat, so it is
        // the second miss of the same name that refuses the drawing. Two different blocks missed
        // once each do not. The exception is passed on either way, since the plot needs it to
        // define the formats and try again.
        try {
            return Watch([&] { return t_.InsertBlock(name, x, y, xScale, yScale, rotationRadians); });
        } catch (const cad::BlockNotDefined&) {
            // The first miss makes the plot define the formats and try again.
            if (!missing_.insert(std::string(name)).second) Refuse("block " + std::string(name) + " is not defined");
            throw;
        }
    }
    void SetBlockColour(plotter::PlotBlock block, int colour) override {
        Watch([&] { t_.SetBlockColour(block, colour); });
    }
    std::optional<std::array<double, 2>> BlockSpanX(plotter::PlotBlock block) override {
        return Watch([&] { return t_.BlockSpanX(block); });
    }
    void FillAttribute(plotter::PlotBlock block, std::string_view tag, std::string_view text, bool explode) override {
        Watch([&] { t_.FillAttribute(block, tag, text, explode); });
    }
    void PaperText(double x, double y, std::string_view text, double height, double rotationRadians, int colour,
                   std::string_view layer) override {
        Watch([&] { t_.PaperText(x, y, text, height, rotationRadians, colour, layer); });
    }
    void SetLayerColour(std::string_view layer, int colour) override {
        Watch([&] { t_.SetLayerColour(layer, colour); });
    }
    void PlanText(const plotter::PlanPoint& at, std::string_view text, double height, double rotationRadians,
                  std::string_view layer) override {
        Watch([&] { t_.PlanText(at, text, height, rotationRadians, layer); });
    }
    void PlanLine(const plotter::PlanPoint& from, const plotter::PlanPoint& to, std::string_view layer) override {
        Watch([&] { t_.PlanLine(from, to, layer); });
    }
    std::optional<std::array<plotter::PlanPoint, 2>> PlanLineEnds(std::uint64_t handle) override {
        return Watch([&] { return t_.PlanLineEnds(handle); });
    }
    bool Failed() const override { return t_.Failed(); }
    std::string FailureText() const override { return t_.FailureText(); }

private:
    // Calls that failed one after the other up to the end of the sheet.
    static constexpr int kRefusedToTheEnd = 3;

    // Runs one call on the real target and keeps the streak: a call that returns sets it to 0, one
    // that throws adds 1. Exceptions are passed on, so the plot behaves as it would without the
    // watch. A missing block neither adds to the streak nor ends it, as InsertBlock judges that
    // case by name.
    template <class F>
    auto Watch(F&& f) -> decltype(f()) {
        try {
            // A void call has no result to hold while the streak is reset, so it needs a branch of
            // its own.
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                streak_ = 0;
            } else {
                auto result = f();
                streak_ = 0;
                return result;
            }
        } catch (const cad::BlockNotDefined&) {
            throw;
        } catch (const std::exception& e) {
            // The text comes from the first failure of the streak; a later streak replaces it.
            if (streak_++ == 0) streakText_ = e.what();
            throw;
        }
    }
    // The first refusal stays, whatever follows it.
    void Refuse(std::string text) {
        if (refusal_.empty()) refusal_ = std::move(text);
    }
    plotter::PlotTarget& t_;
    std::string refusal_;
    std::set<std::string> missing_;
    int streak_ = 0;
    std::string streakText_;
};

// A sheet plot of the output commands: a failing step is kept for the
// command to say once, not shown as a box of its own (a drawing out of
// handles fails every step that follows).
SheetPlotReport PlotForCommand(const model::ProjectData& data, const SheetRedraw& redraw, int mode,
                               plotter::PlotTarget* target, plotter::PlotHooks hooks) {
    int failures = 0;
    std::string first;
    // `hooks` came by value, so the caller's own error hook is untouched. The new one refers to
    // locals of this call and must not be used after the redraw returns. It counts every failure
    // but keeps only the first text.
    hooks.showError = [&](std::string_view text) {
        if (failures++ == 0) first = std::string(text);
    };
    std::optional<RefusalWatch> watch;
    // Only the two modes that draw into the drawing are watched; a DXF plot gets its target
    // directly and its report names no refusal.
    if (target && (mode == kPlotLineText || mode == kPlotBlockAttrib)) watch.emplace(*target);
    SheetPlotReport r = Report(redraw(mode, watch ? &*watch : target, hooks), data);
    r.stepFailures = failures;
    r.firstStepFailure = std::move(first);
    // Read after the redraw, because the streak means something only once the sheet has ended.
    if (watch) r.drawingRefused = watch->Refusal();
    return r;
}

}  // namespace

// Each callback refers to the one session, while the redraw is copied into both plot callbacks.
// The callbacks ask for the active drawing when they are called, so it may change between sheets.
SheetDriver MakeSheetDriver(OutputSession& s, std::function<std::int32_t()> sheetCount,
                            std::function<void(std::int32_t)> chooseSheet, SheetRedraw redraw) {
    SheetDriver d;
    d.sheetCount = std::move(sheetCount);
    d.chooseSheet = std::move(chooseSheet);
    // The result tells whether the view was changed: false when the profile type was 2 already,
    // and then nothing is touched.
    d.useTableProfile = [&s] {
        if (s.view.ProfileType == 2) return false;
        s.view.ProfileType = 2;
        s.view.ProfileHeightStep = -1;
        return true;
    };
    d.linesOnNoSheet = [&s] { return model::FindLinesOnNoSheet(s.data); };
    // Works without an open drawing too; the line types are then asked for with a null drawing.
    d.dxfLineTypes = [&s] {
        const cad::CadDoc* doc = s.Doc();
        return ProfileDxfLineTypes(s.data, doc ? &doc->drawing() : nullptr);
    };
    d.plotDxf = [&s, redraw](std::ostream& out, const DxfOffsets& o, const std::vector<std::string>& lineTypes) {
        // The offsets go into the view before the target is made from it and before the plot runs.
        s.view.DxfOffsetX = o.x;
        s.view.DxfOffsetY = o.y;
        plotter::DxfTarget target(out, s.view);
        target.DeclaredLineTypes(lineTypes);
        SheetPlotReport r = PlotForCommand(s.data, redraw, kPlotDxf, &target, MakePlotHooks(s));
        // Output may fail only when the last of it is flushed, so a plot that went through can
        // still be reported as failed here. A failure text from the plot itself is kept, as it
        // came first.
        if (!target.Flush()) {
            r.outputFailed = true;
            if (r.failure.empty()) r.failure = target.FailureText();
        }
        return r;
    };
    // What the sheets of one command share while the target is held. It sits behind a shared
    // pointer because plotDrawing and holdDrawingTarget, and any copies of the driver, must see
    // the same state.
    struct Held {
        bool on = false;
        cad::CadDoc* doc = nullptr;
        std::optional<plotter::PaperSpaceTarget> target;
        std::optional<PlanStripMemo> planStrip;
    };
    auto held = std::make_shared<Held>();
    d.plotDrawing = [&s, redraw, held](int mode, const cad::Point3& insert) {
        cad::CadDoc* doc = s.Doc();
        if (!doc) {
            // No later sheet can be drawn either: the command ends here.
            SheetPlotReport none;
            none.completed = false;
            // Filling `drawingRefused` as well marks this as a failure that the following sheets
            // would meet too.
            none.failure = none.drawingRefused = "No drawing is open";
            return none;
        }
        // Set before the redraw, since DrawPlanStripForPlot takes the sheet's position from the
        // view.
        s.view.InsertPoint = {insert.x, insert.y, insert.z};
        // Without a hold each sheet has a target of its own that ends with the call, and its
        // strips share no memo.
        if (!held->on) {
            plotter::PaperSpaceTarget target(*doc, s.view);
            return PlotForCommand(s.data, redraw, mode, &target, MakePlotHooks(s));
        }
        // Made at the first held sheet and again when another drawing has become active, because
        // the target and the memo both belong to one drawing. The two are always made together, so
        // the memo exists wherever the target does.
        if (!held->target || held->doc != doc) {
            held->planStrip.reset();
            held->target.reset();
            held->target.emplace(*doc, s.view);
            held->planStrip.emplace();
            held->doc = doc;
        }
        return PlotForCommand(s.data, redraw, mode, &*held->target, MakePlotHooks(s, &*held->planStrip));
    };
    d.holdDrawingTarget = [held](bool hold) {
        // Turning the hold on makes nothing yet; the first sheet does. Turning it off drops the
        // memo and the target, so a command must do so at its end, or the memo would outlive the
        // time in which layers and blocks may not change.
        held->on = hold;
        if (!hold) {
            held->planStrip.reset();
            held->target.reset();
            held->doc = nullptr;
        }
    };
    d.sheetLabel = [] { return std::string("0"); };
    d.sheetNumber = [&s](std::int32_t index) { return SheetNumber(s.view, index); };
    return d;
}

// Each call builds a new plot context, so plot state in the context does not pass from one sheet
// to the next; what lasts is in the session's data and view.
SheetRedraw DirectRedraw(OutputSession& s) {
    return [&s](int mode, plotter::PlotTarget* target, const plotter::PlotHooks& hooks) {
        plotter::PlotContext c(s.data, s.view, s.reporter, s.esc);
        c.targets.byMode[static_cast<std::size_t>(mode)] = target;
        // For either drawing mode, slots 3 and 4 both get the target, so a step of the plot that
        // asks for the other one finds the same drawing.
        if (mode == kPlotLineText || mode == kPlotBlockAttrib) c.targets.byMode[3] = c.targets.byMode[4] = target;
        c.hooks = hooks;
        // The mode is put into the view as well as choosing the target, because
        // DrawPlanStripForPlot reads it from there.
        s.view.PlotMode = mode;
        return plotter::PlotSheetAt(c, s.view.CurrentSheet);
    };
}

}  // namespace talvo::profile::output
