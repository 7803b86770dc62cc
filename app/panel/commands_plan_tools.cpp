// Binds the panel's buttons of the plan display tools, the as-built comparison and the plan sheets.
#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad_errors.h"
#include "plan/tools/asbuilt.h"
#include "plan/tools/line_commands.h"
#include "plan/tools/sheet_grid.h"
#include "plan/tools/symbols_and_colours.h"
#include "plan/tools/update_drawing.h"

namespace talvo::app {
namespace {

// The commands work on the drawing Start bound; without one they end with
// the host's own message.
plan::ToolContext ToolsOf(Session& s) {
    // This call has to come before s.doc is dereferenced below: with no drawing bound it ends the
    // command instead of letting a null pointer be used.
    s.BoundDocument();
    return {s.cad, *s.doc, s.SewerLayer(), s.reporter, s.prompter, s.esc, s.DataOfBoundDrawing()};
}

// Wraps a plan tool as a panel command. The tool also receives the session, for those that read a
// box of the panel.
template <typename Command>
PanelCommands::Command Tool(Command command) {
    // The tool is captured by value because the closure outlives this call. The context is built
    // inside the closure, at each run, so a change of drawing or sewer layer between two clicks is
    // taken up.
    return [command](Session& s) {
        plan::ToolContext ctx = ToolsOf(s);
        command(ctx, s);
    };
}

}  // namespace

// Each control has one entry in this table, so a key used here must not be one that BindCommands
// or BindAnnotationCommands sets; the later assignment would win.
void BindPlanToolCommands(Session& session) {
    auto& others = session.commands.others;
    others[Control::SetSheet] = Tool([](plan::ToolContext& c, Session&) { plan::SetSheet(c); });
    others[Control::DepthVelocity] = Tool([](plan::ToolContext& c, Session&) { plan::ShowDepthVelocity(c); });
    // The base invert is read as text when the button is clicked, not when it is bound;
    // ColourByInvert receives it unparsed.
    others[Control::InvertColour] = Tool([](plan::ToolContext& c, Session& s) {
        plan::ColourByInvert(c, s.panel.Text(Control::InvertBaseBox));
    });
    others[Control::ColorReset] = Tool([](plan::ToolContext& c, Session&) { plan::ResetColours(c); });
    others[Control::LargePipes] = Tool([](plan::ToolContext& c, Session&) { plan::ColourLargePipes(c); });
    others[Control::Main] = Tool([](plan::ToolContext& c, Session&) { plan::CopyMainSewer(c); });
    others[Control::ColorZone] = Tool([](plan::ToolContext& c, Session&) { plan::ColourByZone(c); });
    // The value box is shared with other commands, such as the ground level search radius, so the
    // length is whatever it holds at the click.
    others[Control::SetLength] = Tool([](plan::ToolContext& c, Session& s) {
        plan::SetLength(c, s.panel.Text(Control::ValueBox));
    });
    others[Control::ErrDisplay] = Tool([](plan::ToolContext& c, Session&) { plan::SwitchErrorMarkers(c); });
    others[Control::DataReset] = Tool([](plan::ToolContext& c, Session&) { plan::ResetLineData(c); });
    others[Control::GetMh] = Tool([](plan::ToolContext& c, Session&) { plan::NamesFromTexts(c); });
    others[Control::UpdateDwg] = Tool([](plan::ToolContext& c, Session&) { plan::UpdateDrawing(c); });
    others[Control::AsbuiltData] = Tool([](plan::ToolContext& c, Session&) { plan::WriteAsBuiltFromDesign(c); });
    others[Control::AsbuiltDia] = Tool([](plan::ToolContext& c, Session&) { plan::CompareAsBuiltDiameters(c); });
}

}  // namespace talvo::app
