/*
 * Fills the session's command table with lambdas that run the model, capture, attribute and engine
 * work. The bound lambdas receive the session when they run, so they see the drawing, layer and
 * records of that moment. Capture and attribute commands build a context on the bound document,
 * while engine runs go through RunEngine, which also works without a drawing. BindCommands
 * installs the design hooks as well and then calls the binders of the other subsystems.
 */
#include "app/panel/commands.h"

#include "app/panel/session.h"
#include "attributes/ground_check.h"
#include "attributes/ground_levels.h"
#include "attributes/packages.h"
#include "attributes/region_command.h"
#include "attributes/set_area.h"
#include "cad/cad.h"
#include "capture/check_network.h"
#include "capture/match_network.h"
#include "capture/name_network.h"
#include "engine/commands.h"
#include "engine/design_hooks.h"
#include "engine/drawing_error_marks.h"
#include "model/connect_cad.h"
#include "model/dia_canal_tables.h"
#include "model/get_data_loader.h"

namespace talvo::app {
namespace {

cad::CadDoc& BoundDocument(Session& s) { return s.BoundDocument(); }

// Runs an engine command with the session's services.
// Without a bound drawing the markers' messages still reach the log.
template <typename Command>
auto RunEngine(Session& s, Command command) {
    // Both branches must return the same type, since the return type is deduced. The marks and
    // services live only for this call, so a command's result must not refer to them.
    if (!s.doc) {
        engine::RecordingErrorMarks marks(&s.reporter);
        engine::Services services{s.reporter, s.esc, s.prompter, marks};
        return command(s.data, services);
    }
    engine::DrawingErrorMarks marks(*s.doc, s.data, s.prompter, s.reporter);
    engine::Services services{s.reporter, s.esc, s.prompter, marks};
    return command(s.data, services);
}

// A braced list is evaluated from left to right, so BoundDocument runs before DataOfBoundDrawing.
// The context is meant for one command run and is built anew for the next.
attributes::AttributeContext AttributesOf(Session& s) {
    return {s.cad, BoundDocument(s), s.SewerLayer(), s.reporter, s.prompter, s.esc, s.DataOfBoundDrawing()};
}

capture::CaptureContext CaptureOf(Session& s) {
    return {s.cad, BoundDocument(s), s.SewerLayer(), s.reporter, s.prompter, s.esc, s.DataOfBoundDrawing()};
}

void LogWindowNotBuilt(Session& s, const char* what) { s.reporter.LogMessage(std::string(what) + ": not built yet"); }

}  // namespace

void BindCommands(Session& session) {
    PanelCommands& c = session.commands;

    // Computed columns (velocity, depth ratio, self-cleansing slope, depth
    // classes, cost) come from the engine; their messages reach the
    // session's log and boxes.
    struct HookServices {
        // Members are initialised in the order of their declaration, and services is built from
        // marks; marks therefore has to stay declared first.
        explicit HookServices(Session& s) : marks(&s.reporter), services{s.reporter, s.esc, s.prompter, marks} {}
        engine::RecordingErrorMarks marks;
        engine::Services services;
    };
    auto hookServices = std::make_shared<HookServices>(session);
    engine::InstallDesignHooks(session.data, hookServices->services);
    // The session shares ownership of the services, which keeps them alive after this function
    // returns and its local pointer is gone.
    session.designHookServices = hookServices;

    c.connectCad = [](Session& s) {
        // The result replaces s.doc, the pointer RunEngine tests to choose between marks in the
        // drawing and marks that are only recorded.
        s.doc = model::ConnectCad(s.data, s.cad, s.reporter, s.prompter, &s.lastSetDateReported);
    };
    c.loadProject = [](Session& s) {
        model::LoadOptions options;
        options.sewerLayer = s.SewerLayer();
        options.package = s.Package();
        options.command = s.loadCommand;
        options.designNotInDrawing = s.loadAfterUnwrittenDesign;
        // Only the "Project" command asks for a window after the load; for other commands
        // windowAfter keeps its default.
        if (s.loadCommand == "Project") options.windowAfter = "project";
        const model::LoadResult r =
            model::LoadProjectData(s.data, s.cad, BoundDocument(s), options, s.reporter, s.esc, s.prompter);
        // ShowChoice, unlike Choose, does not call onChoice, so showing the table's index does not
        // count as a choice made by the user.
        if (r.diaSelectIndex) s.panel.ShowChoice(Control::DiaSelectBox, *r.diaSelectIndex);
        s.lastLoad = r;
        // The result is kept in lastLoad for every outcome that returns, but only Completed counts
        // as success.
        return r.outcome == model::LoadOutcome::Completed;
    };

    c.checkNetwork = [](Session& s) {
        capture::CaptureContext ctx = CaptureOf(s);
        capture::CheckNetwork(ctx);
    };
    c.matchNetwork = [](Session& s) {
        capture::CaptureContext ctx = CaptureOf(s);
        capture::MatchNetwork(ctx);
    };
    c.nameNetwork = [](Session& s, std::int16_t mode, std::int16_t option) {
        capture::CaptureContext ctx = CaptureOf(s);
        capture::NameNetwork(ctx, mode, option);
    };

    c.setGroundFromGelv = [](Session& s) {
        attributes::AttributeContext ctx = AttributesOf(s);
        attributes::SetGroundFromGelv(ctx);
    };
    c.interpolateGroundLevels = [](Session& s) {
        attributes::AttributeContext ctx = AttributesOf(s);
        // The search radius is the value box's number.
        attributes::InterpolateGroundLevels(ctx, s.panel.Text(Control::ValueBox));
    };

    c.assignAreasFromRegions = [](Session& s) {
        attributes::AttributeContext ctx = AttributesOf(s);
        attributes::AssignAreasFromRegions(ctx);
    };
    c.assignAreasFromPolylines = [](Session& s) {
        attributes::AttributeContext ctx = AttributesOf(s);
        attributes::AssignAreasFromPolylines(ctx);
    };
    c.others[Control::SetPackage] = [](Session& s) {
        attributes::AttributeContext ctx = AttributesOf(s);
        attributes::AssignPackagesFromPolygons(ctx);
    };
    c.scanPackages = [](Session& s) {
        attributes::AttributeContext ctx = AttributesOf(s);
        const attributes::PackageList list = attributes::ScanPackages(ctx);
        // An empty scan leaves the package box with the items it had.
        if (list.entries.empty()) return false;
        s.panel.ClearItems(Control::PackageBox);
        for (const std::string& entry : list.entries) s.panel.AddItem(Control::PackageBox, entry);
        // Choose also calls onChoice, so the first package takes effect just as if it had been
        // picked by hand.
        s.panel.Choose(Control::PackageBox, 0);
        // An incomplete list still fills the box, yet the command reports false.
        return list.complete;
    };

    c.showDiameterTable = [](Session& s) {
        // The table is read again from the bound drawing before the line is logged.
        model::ReloadDiaTable(s.data, s.cad, BoundDocument(s), s.prompter);
        LogWindowNotBuilt(s, "Diameter table window");
    };
    c.showCanalTable = [](Session& s) {
        model::ReloadCanalTable(s.data, BoundDocument(s), s.prompter);
        LogWindowNotBuilt(s, "Canal table window");
    };

    c.solve = [](Session& s) {
        const engine::SolveResult r = RunEngine(s, [](auto& d, auto& sv) { return engine::Solve(d, sv); });
        // The base invert text is shown whenever the engine supplies one, even if the run did not
        // complete.
        if (r.baseInvertText) s.panel.SetText(Control::InvertBaseBox, *r.baseInvertText);
        return r.completed;
    };
    c.qsolve = [](Session& s) { return RunEngine(s, [](auto& d, auto& sv) { return engine::Qsolve(d, sv); }).completed; };
    c.latral = [](Session& s) {
        // A run that stops early logs nothing here; its own messages come from the engine's
        // services.
        if (RunEngine(s, [](auto& d, auto& sv) { return engine::Latral(d, sv); }).completed) LogWindowNotBuilt(s, "Lateral table window");
    };

    // These binders write to the same table, so a later assignment to an entry already set above
    // would replace it.
    BindProfileCommands(session);
    BindTableCommands(session);
    BindAnnotationCommands(session);
    BindPlanToolCommands(session);
    BindExcelCommands(session);
}

}  // namespace talvo::app
