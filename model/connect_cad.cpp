/*
 * Binds to a drawing and brings it to the state the program works with. ConnectCad takes the
 * active document or a new one, adds the standard layers, and looks for a circle on the table
 * layer. If one exists, its centre becomes the project's base point; if not, a base point is
 * worked out from the drawing's lines and the default tables and marker are drawn there. The base
 * point in ProjectData is thus what links the search, the placing and the drawing.
 */
#include "model/connect_cad.h"

#include <initializer_list>

#include "cad/entities/circle.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/selection_rule.h"
#include "cad/procedures/standard_blocks.h"
#include "model/dia_canal_tables.h"
#include "model/drawing_stamps.h"
#include "model/xdata_formats.h"

namespace talvo::model {

const StandardLayer kStandardLayers[15] = {
    {"EDIT", 0}, {"Pview", 0}, {"sewer", 1}, {"area", 6}, {"subarea", 60},
    {"area-pline", 60}, {"Den-pline", 5}, {"area-density", 3}, {"density", 0},
    {"Latral", 5}, {"SHEET-index", 0}, {"Grid", 0}, {"POP-TXT", 4}, {"GELV", 2},
    {"PACKAGE", 0},
};

namespace {

// Whether the drawing already carries a project: a circle on the layer
// "BRIMA" (in any case, as the drawing host compares names). Its centre
// becomes the base point.
bool FindTableCircle(ProjectData& data, cad::CadDoc& doc) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "TEST3");
    set.Select(cad::SelectMode::All, {{0, "CIRCLE"}, {8, std::string(kTableLayer)}});
    for (const cad::Entity& e : set.Entities()) {
        // The first match in selection order decides. Only x and y are taken from it; BasePoint[2]
        // keeps its value.
        if (common::SameName(e.Layer(), kTableLayer) && e.EntityName() == "AcDbCircle") {
            const cad::Point3 c = cad::Circle(e).Center();
            data.BasePoint[0] = c.x;
            data.BasePoint[1] = c.y;
            return true;
        }
    }
    return false;
}

// A new drawing's base point: up and to the right of the first lines.
void PlaceBasePoint(ProjectData& data, cad::CadDoc& doc) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "TEST3");
    set.Select(cad::SelectMode::All, {{0, "Line"}});
    // At most 100 lines are looked at, which bounds the work on a large drawing.
    const std::size_t walk = std::min<std::size_t>(set.Count(), 100);
    for (std::size_t i = 0; i < walk; ++i) {
        const cad::Point3 s = cad::Line(set.Item(i)).StartPoint();
        // The point moves only when a start point lies beyond it. From x = 0, starts at 200, 600
        // and 900 give 700, then no change, then 1400. x and y move independently, starting from
        // what BasePoint already holds.
        if (data.BasePoint[0] < s.x) data.BasePoint[0] = s.x + 500;
        if (data.BasePoint[1] < s.y) data.BasePoint[1] = s.y + 500;
    }
}

// A group of reals, written as the literal values.
cad::XDataList Reals(std::string_view app, std::initializer_list<double> values) {
    cad::XDataList g = XDataGroup(app);
    for (double v : values) AddItem(g, kRealCode, v);
    return g;
}

}  // namespace

void WriteDefaultTables(ProjectData& data, cad::CadDoc& doc) {
    doc.Layers().Add(kTableLayer);
    cad::Space ms = doc.ModelSpace();

    // Written as the literal values (not through the single-precision row),
    // so the drawing holds 0.004, not its single-precision neighbour.
    auto circle = [&](int loop, double minSlope) {
        // loop is the drawn diameter: 20 gives radius 10 and a stored size of 200, the same scale
        // of 20 to 1 between size and radius that DrawDiameterCircle uses.
        cad::Circle c = ms.AddCircle({data.BasePoint[0], data.BasePoint[1], data.BasePoint[2]}, loop / 2.0);
        c.SetLayer(kTableLayer);
        c.SetXData(Reals(kDiameterApp, {c.Diameter() * 10.0, minSlope, 3.0, 0.7, 0.013, 0.0, 0.0, 0.0, 2.0, 1.0}));
    };
    // Five circles with sizes 200 to 400, then six with sizes 500 to 1000 and the smaller slope.
    for (int loop = 20; loop <= 40; loop += 5) circle(loop, 0.004);
    for (int loop = 50; loop <= 100; loop += 10) circle(loop, 0.002);

    // A real-valued loop: its accumulated rounding is what is stored.
    int guard = 0;
    // Widths run from 0.3 to about 1.8 in steps of 0.3; guard caps the outlines at six, whatever
    // the rounding of b.
    for (double b = 0.3; b <= 1.8 && guard < 6; b += 0.3, ++guard) {
        const double x0 = data.BasePoint[0], y0 = data.BasePoint[1];
        // An open outline: down the left side, along the bed and up the right side. Its height
        // equals its width b.
        cad::Polyline p = ms.AddPolyline(std::vector<cad::Point3>{
            {x0, y0 + b, 0}, {x0, y0, 0}, {x0 + b, y0, 0}, {x0 + b, y0 + b, 0}});
        p.SetLayer(kTableLayer);
        p.SetXData(Reals(kCanalApp, {b, 0.001, 3.0, 1.0, 0.014, b + 0.3, 0.3, 0.0, 2.0, 1.0}));
    }

    const cad::Point3 base{data.BasePoint[0], data.BasePoint[1], data.BasePoint[2]};
    cad::Text marker = ms.AddText(kMarkerText, base, 100);
    marker.SetLayer(kTableLayer);
    marker.SetAlignment(cad::TextAlignment::Middle);
    marker.SetTextAlignmentPoint(base);
    for (const cad::XDataList& g : ProjectXDataGroups(data.Settings)) marker.SetXData(g);
}

cad::CadDoc* ConnectCad(ProjectData& data, cad::CadApp& app, cad::Reporter& reporter, cad::Prompter& prompter,
                        bool* stampReported) {
    // Cleared before anything can return or throw, so that an early end leaves it false.
    if (stampReported) *stampReported = false;
    reporter.LogMessage("Connect To AutoCAD");
    cad::CadDoc* doc = app.ActiveDocumentOrNull();
    if (!doc) doc = &app.NewDocument();
    reporter.LogMessage("Ok");
    reporter.LogMessage("ActiveDocument=" + doc->Name());
    app.SetVisible(true);
    app.ActivateWindow();
    // A drawing is already bound, and perhaps newly created, at this point, but nothing has been
    // added to it.
    if (IsRelease14(app.Version())) {
        prompter.Message(kRelease14Message);
        return nullptr;
    }

    // An exception ends the preparation but not the binding: its text is shown, what was already
    // added stays, and the drawing is still returned.
    try {
        for (const StandardLayer& l : kStandardLayers) {
            cad::LayerEntry layer = doc->Layers().Add(l.name);
            if (l.colour) layer.SetColor(l.colour);
        }
        // The tables are written only where no circle is found, so a repeated Start does not draw
        // them twice. The base point must be placed first, because WriteDefaultTables draws
        // everything at it.
        if (!FindTableCircle(data, *doc)) {
            PlaceBasePoint(data, *doc);
            WriteDefaultTables(data, *doc);
        }
        doc->Layers().Add("Error");
        cad::DefineStandardBlocksIfMissing(*doc);
        if (!HoldsDictionaries(*doc)) prompter.Message(kNoDictionariesMessage);
        ReportLastSetDate(*doc, reporter);
        if (stampReported) *stampReported = true;
    } catch (const std::exception& e) {
        prompter.Message(e.what());
    }
    return doc;
}

}  // namespace talvo::model
