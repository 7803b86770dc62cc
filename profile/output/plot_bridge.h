#pragma once
// Where the profile output meets the sheet plotter: the hooks it lends the
// plot (the format blocks, the plan strip) and the sheet driver of the
// output commands, built on a redraw of the shown sheet in a plot mode.

#include <functional>

#include "cad/cad_app.h"
#include "model/project_data.h"
#include "profile/output/format_blocks.h"
#include "profile/output/output_commands.h"
#include "profile/output/plan_viewport.h"
#include "profile/plotter/plot_context.h"
#include "profile/plotter/profile_view.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::output {

// What the output works with while the profile window is open.
struct OutputSession {
    model::ProjectData& data;
    ProfileView& view;
    cad::CadApp& app;
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
    bool toldR12 = false;   // the log said that an R12 drawing takes no viewports
    // The drawing output goes to: the active one, or none.
    cad::CadDoc* Doc() const { return app.ActiveDocumentOrNull(); }
};

// The lower left corner of the plan of the loaded lines, each less 10
// (the base of the key plan block).
cad::Point3 PlanMin(const model::ProjectData& data);

// cfgplot for the plot: the formats defined in the active drawing, the
// lateral-label toggle off. Not completed when no drawing is open.
CfgPlotResult DefineFormatsForPlot(OutputSession& s);
// scrplan for the plot: the band values of the plot context in and out.
// `memo`: shared by the strips of one command (see PlanStripMemo).
void DrawPlanStripForPlot(OutputSession& s, plotter::PlotContext& c, std::int32_t last, std::int32_t first,
                          PlanStripMemo* memo = nullptr);
plotter::PlotHooks MakePlotHooks(OutputSession& s, PlanStripMemo* memo = nullptr);

// Draws the shown sheet in `mode` with `target` serving that mode (and 3
// and 4 together) and `hooks`; the view's mode is 1 again afterwards.
using SheetRedraw =
    std::function<plotter::PlotOutcome(int mode, plotter::PlotTarget* target, const plotter::PlotHooks& hooks)>;

// The output commands' driver: sheets listed and chosen by the view's
// owner, each plotted through `redraw` into the DXF stream or the drawing.
SheetDriver MakeSheetDriver(OutputSession& s, std::function<std::int32_t()> sheetCount,
                            std::function<void(std::int32_t)> chooseSheet, SheetRedraw redraw);

// A redraw without a window: the sheet of view.CurrentSheet plotted
// straight through PlotSheetAt (benchmarks, tests, headless runs).
SheetRedraw DirectRedraw(OutputSession& s);

}  // namespace talvo::profile::output
