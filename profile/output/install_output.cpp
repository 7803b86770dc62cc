/*
 * Connects the buttons of a profile window to the output commands. One shared state object holds
 * the session, the Draw frame, the design snapshot and the sheet driver, and the button hooks keep
 * it alive between clicks. A click first passes the checks its command needs, then runs the
 * command on the drawing open at that moment. Sheets reach a file or drawing through the window's
 * own redraw, whose targets and hooks are swapped for the length of one plot.
 */
#include "profile/output/install_output.h"

#include <memory>
#include <string_view>

#include "model/design_since_load.h"
#include "model/imported_lines.h"
#include "profile/output/format_blocks.h"
#include "profile/output/format_removal.h"
#include "profile/output/output_commands.h"
#include "profile/output/plan_viewport.h"
#include "profile/output/plan_writeback.h"
#include "profile/output/plot_bridge.h"

namespace talvo::profile::output {

namespace {

// What the hooks share while the window lives.
struct Installed {
    // The snapshot is taken here, when the output is installed, so it holds the design values from
    // before any button was used.
    Installed(editor::ProfileController& c, cad::CadApp& app, cad::Reporter& r, cad::Prompter& p, cad::EscPoll& e)
        : session{c.data(), c.view, app, r, p, e}, snapshot(TakeDesignSnapshot(c.data())) {}
    OutputSession session;
    DrawFrameState frame;
    DesignSnapshot snapshot;
    SheetDriver driver;
};

// The drawing the command works on, or a message saying there is none.
cad::CadDoc* DocOrTell(OutputSession& s, std::string_view caption) {
    // Asked anew at each click, since the drawing may have been opened or closed since the last
    // one. A null return means the user has been told and the caller just leaves.
    cad::CadDoc* doc = s.Doc();
    if (!doc) s.prompter.Message(std::string(caption) + ": no drawing is open. Start or open a drawing first.");
    return doc;
}

// The sheets and the design values come from a design run: after a load
// that cleared them the outputs refuse.
bool NoDesignToWrite(OutputSession& s, std::string_view caption) {
    // True means the command must stop; the refusal has already been given the reporter and
    // prompter to speak through.
    return model::RefuseWithoutDesign(s.data, s.reporter, s.prompter, caption, "nothing written");
}

}  // namespace

void InstallProfileOutput(editor::ProfileController& c, cad::CadApp& app, cad::Reporter& reporter,
                          cad::Prompter& prompter, cad::EscPoll& esc) {
    // The button hooks hold this pointer by value, which keeps `s` valid after this function
    // returns. The controller is captured by reference instead, so the hooks must not be used
    // after it is gone.
    auto st = std::make_shared<Installed>(c, app, reporter, prompter, esc);
    OutputSession& s = st->session;
    c.plotHooks = MakePlotHooks(s);
    // The shown sheet plotted by the window's own redraw, with the output's
    // target in its mode (3 and 4 share the drawing's).
    SheetRedraw redraw = [&c](int mode, plotter::PlotTarget* target, const plotter::PlotHooks& hooks) {
        const auto savedTargets = c.outputTargets;
        const plotter::PlotHooks savedHooks = c.plotHooks;
        // All targets are emptied first, so that the plot reaches the one passed in and not
        // another left set in the controller.
        c.outputTargets = {};
        c.outputTargets[static_cast<std::size_t>(mode)] = target;
        if (mode == kPlotLineText || mode == kPlotBlockAttrib) c.outputTargets[3] = c.outputTargets[4] = target;
        c.plotHooks = hooks;
        const plotter::PlotOutcome out = c.RedrawProfile(mode);
        // Put back so that the window's next ordinary redraw does not write to the target of a
        // finished command.
        c.outputTargets = savedTargets;
        c.plotHooks = savedHooks;
        return out;
    };
    // The functions given to the driver capture `c` and not `st`: a driver holding the pointer to
    // its own owner would keep the state from ever being freed. The sheet count is read at each
    // call, so it follows changes in the list.
    st->driver = MakeSheetDriver(
        s, [&c] { return static_cast<std::int32_t>(c.SheetItems().size()); },
        [&c](std::int32_t i) { c.ChooseSheet(i); }, redraw);
    // The loops over every sheet call this with true at their start and false at their end,
    // however they end.
    st->driver.holdPicture = [&c](bool hold) { c.HoldPicture(hold); };

    editor::ProfileOutputHooks& h = c.output;
    auto dxf = [st](bool all) {
        OutputSession& s = st->session;
        // Checked before the export asks for a file name. No open drawing is required here, as the
        // output goes to a file.
        if (NoDesignToWrite(s, all ? "DXF All" : "DXF")) return;
        ExportProfileDxf({s.reporter, s.prompter, s.esc}, st->driver, all);
    };
    h.exportDxf = [dxf] { dxf(false); };
    h.exportDxfAll = [dxf] { dxf(true); };
    auto draw = [st](bool all) {
        OutputSession& s = st->session;
        const std::string_view caption = all ? "Draw All" : "Draw";
        if (NoDesignToWrite(s, caption)) return;
        cad::CadDoc* doc = DocOrTell(s, caption);
        if (!doc) return;
        // Read at each click, so a changed setting counts from the next Draw. The rest of the
        // frame is kept: unless a new pick is asked for, a second Draw reuses the insertion point
        // 80 higher, so y 0 becomes 80, then 160.
        st->frame.lineText = s.view.LineTextDraw;
        model::CommandContext ctx{s.app, *doc, "", s.reporter, s.prompter, s.esc, s.data};
        if (all)
            DrawAllSheets(ctx, st->driver, st->frame);
        else
            DrawSheet(ctx, st->driver, st->frame);
    };
    h.draw = [draw] { draw(false); };
    h.drawAll = [draw] { draw(true); };
    h.setDwg = [st] {
        OutputSession& s = st->session;
        if (NoDesignToWrite(s, "SetDWG")) return;
        // A further condition of SetDWG alone: DXF and Draw do not make this check here.
        if (model::RefuseImportedLines(s.data, s.reporter, s.prompter, "SetDWG")) return;
        cad::CadDoc* doc = DocOrTell(s, "SetDWG");
        if (!doc) return;
        model::CommandContext ctx{s.app, *doc, "", s.reporter, s.prompter, s.esc, s.data};
        MnuAcadClick(ctx, &st->snapshot);
    };
    // "Del Block" and "Del Formats" do the same.
    auto remove = [st, &c](std::string_view caption) {
        // No design is asked for, so blocks can also be removed after a load that cleared it.
        OutputSession& s = st->session;
        if (cad::CadDoc* doc = DocOrTell(s, caption))
            DeleteFormatBlocks(*doc, s.prompter, s.reporter, [&c] { c.RedrawProfile(); }, caption);
    };
    h.removeProfiles = [remove] { remove("Del Block"); };
    h.removeFormats = [remove] { remove("Del Formats"); };
    h.redefineFormats = [st, &c] {
        OutputSession& s = st->session;
        // The window is redrawn between the two steps, after the removal and before the blocks are
        // defined again.
        if (cad::CadDoc* doc = DocOrTell(s, "Set Block"))
            RedefineFormatBlocks(*doc, s.prompter, s.reporter, [&c] { c.RedrawProfile(); },
                                 [st] { return DefineFormatsForPlot(st->session); });
    };
    h.removeReferences = [st] {
        OutputSession& s = st->session;
        if (cad::CadDoc* doc = DocOrTell(s, "Del Ref.")) {
            const std::size_t n = DeleteSheetReferences(*doc);
            s.reporter.LogMessage("Del Ref.: " + std::to_string(n) + " sheet reference texts and lines erased");
        }
    };
    h.plan = [st] {
        OutputSession& s = st->session;
        cad::CadDoc* doc = DocOrTell(s, "Plan");
        if (!doc) return;
        // The plan is model space, also after a Draw left the drawing in paper space.
        doc->SetActiveSpace(cad::ActiveSpaceKind::ModelSpace);
        doc->SetMSpace(false);
        // The selection is read at the click. A false result is only logged, without a message
        // box.
        if (!ZoomPlanToPosition(s.app, s.data, s.view.SelEnd))
            s.reporter.LogMessage("Plan: no line is selected in the profile");
    };
}

std::function<void(editor::ProfileController&)> ProfileOutputPreparation(cad::CadApp& app, cad::Reporter& reporter,
                                                                         cad::Prompter& prompter, cad::EscPoll& esc) {
    // Each call makes a state of its own, so two windows share neither insertion point nor
    // snapshot. The four services are held by reference and must outlive the returned function.
    return [&app, &reporter, &prompter, &esc](editor::ProfileController& c) {
        InstallProfileOutput(c, app, reporter, prompter, esc);
    };
}

}  // namespace talvo::profile::output
