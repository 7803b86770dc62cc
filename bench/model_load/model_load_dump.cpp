// Loads a drawing with Get Data and writes everything the load leaves
// behind as text, every float in hexadecimal: the records, links, entity
// handles, tables, settings, the outcome and its message, the log and the
// prompts. Two dumps compare byte for byte when, and only when, the loads
// gave the same. Used to check that a faster loader still reads exactly
// what it did.
//
// usage: model_load_dump [--match] <drawing.dxf> <sewer layer> [package] [saved.dxf]
//   --match: Edit and Match the drawing first (their log and prompts are
//   dumped too), for drawings that were never matched.
//   saved.dxf: the drawing as the commands leave it, written for comparison.

#include <cstdio>
#include <string>
#include <string_view>

#include "bench/record_dump.h"
#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "capture/check_network.h"
#include "capture/match_network.h"
#include "model/get_data_loader.h"

namespace {

using namespace talvo;

using bench::Dump;

// Adds to the record the caller has opened; the caller writes the label and index before and End
// after. SewerLines and OutsideLines both go through here, so a field left out goes uncompared in
// both.
void DumpLine(Dump& o, const model::SewerLine& s) {
    o.S("LatName", s.LatName.View());
    o.S("Conduit", s.Conduit.View());
    o.S("Status", s.Status.View());
    o.S("St1", s.St1.View());
    o.S("St2", s.St2.View());
    // Only the first entry names std::pair; its type holds for the whole list and the braced rest
    // convert to it. A field wider than AreaSub would be narrowed before it is written.
    for (auto [name, v] : {std::pair{"AreaSub", s.AreaSub}, {"Inten", s.Inten}, {"QaddSub", s.QaddSub},
                           {"Len", s.Len}, {"Dia", s.Dia}, {"WaterDepth", s.WaterDepth}, {"SlopeIn", s.SlopeIn},
                           {"Slope", s.Slope}, {"Drop", s.Drop}, {"InletTime", s.InletTime}, {"Period", s.Period},
                           {"GrUp", s.GrUp}, {"GrDown", s.GrDown}, {"InvUp", s.InvUp}, {"InvDown", s.InvDown},
                           {"Mindep", s.Mindep}, {"C", s.C}, {"CT", s.CT}, {"X1", s.X1}, {"X2", s.X2},
                           {"Y1", s.Y1}, {"Y2", s.Y2}})
        o.F(name, v);
    o.I("Package", s.Package);
}

// Continues the record of the line with the same index, so it opens and ends none itself.
void DumpLink(Dump& o, const model::LineLink& l) {
    for (auto [name, v] : {std::pair{"Down", l.Down}, {"Up2", l.Up2}, {"Up3", l.Up3}, {"Done", l.Done}, {"Up", l.Up},
                           {"Path", l.Path}, {"OutUp1", l.OutUp1}, {"OutUp2", l.OutUp2}, {"OutUp3", l.OutUp3},
                           {"OutDown", l.OutDown}, {"PosLine", l.PosLine}})
        o.I(name, v);
}

// Writes one table row as a record of its own. The values carry no names, so their order in fields
// is their only key; N comes from the array's length.
template <class Row, std::size_t N>
void DumpFloats(Dump& o, const char* what, const Row& row, float Row::* const (&fields)[N]) {
    o.Line(what);
    for (float Row::*f : fields) o.F("", row.*f);
    o.End();
}

void DumpProject(Dump& o, const model::ProjectData& d) {
    o.Line("counts");
    o.I("LineCount", d.LineCount);
    o.I("SewerLines", static_cast<long long>(d.SewerLines.size()));
    o.I("OutsideLines", static_cast<long long>(d.OutsideLines.size()));
    o.I("DiaCount", d.DiaCount);
    o.I("CanalCount", d.CanalCount);
    o.F("BaseX", d.BasePoint[0]);
    o.F("BaseY", d.BasePoint[1]);
    o.F("BaseZ", d.BasePoint[2]);
    o.End();
    // Runs over the whole vector from 0, not up to LineCount, so slots outside the counted lines
    // are compared too.
    for (std::size_t i = 0; i < d.SewerLines.size(); ++i) {
        o.Line("line");
        o.I("", static_cast<long long>(i));
        DumpLine(o, d.SewerLines[i]);
        // A line past the end of LineLinks gets a record without link fields instead of a read out
        // of range.
        if (i < d.LineLinks.size()) DumpLink(o, d.LineLinks[i]);
        o.End();
    }
    for (std::size_t i = 0; i < d.OutsideLines.size(); ++i) {
        o.Line("outside");
        o.I("", static_cast<long long>(i));
        DumpLine(o, d.OutsideLines[i]);
        o.End();
    }
    o.Line("entities");
    for (model::EntityHandle h : d.LineEntities) o.I("", static_cast<long long>(h));
    o.End();
    // The order here is the order in the dump: the fourth value of a dia record is N. Moving an
    // entry makes new dumps differ from old ones even when the loads agree.
    static constexpr float model::DiaRow::*kDia[] = {
        &model::DiaRow::Dia,       &model::DiaRow::MinSlope, &model::DiaRow::MaxVel,    &model::DiaRow::N,
        &model::DiaRow::MaxHD,     &model::DiaRow::BaseDepth, &model::DiaRow::Factor,   &model::DiaRow::PipeCons,
        &model::DiaRow::PipePrice, &model::DiaRow::MhCons};
    static constexpr float model::CanalRow::*kCanal[] = {
        &model::CanalRow::BedWidth, &model::CanalRow::MinSlope, &model::CanalRow::MaxVel,
        &model::CanalRow::N,        &model::CanalRow::MaxHB,    &model::CanalRow::Drop,
        &model::CanalRow::FreeBoard, &model::CanalRow::MinDepth, &model::CanalRow::BaseDepth};
    for (const model::DiaRow& r : d.DiaTable) DumpFloats(o, "dia", r, kDia);
    for (const model::CanalRow& r : d.CanalTable) DumpFloats(o, "canal", r, kCanal);

    const model::ProjectSettings& s = d.Settings;
    o.Line("settings");
    // Starts at 1, so slot 0 is not dumped, and Titles must reach index 7.
    for (int t = 1; t <= 7; ++t) o.S("Title", s.Titles[static_cast<std::size_t>(t)]);
    for (double v : {s.InletTime, s.AreaCoef, s.CValue, s.DiaSelect}) o.F("", v);
    o.I("IntensityFormula", s.IntensityFormula);
    for (const model::RainData* r : {&s.Rain1, &s.Rain2})
        for (double v : {r->ReturnPeriod, r->MinTc, r->A1, r->B1, r->C1, r->IntTc, r->A2, r->B2, r->C2}) o.F("", v);
    for (const model::IntensityCurve* c : {&s.Curve1, &s.Curve2})
        for (double v : {c->T1, c->T2, c->T3, c->I1, c->I2, c->I3}) o.F("", v);
    for (float v : {s.SheetBaseX, s.SheetBaseY, s.SheetLength, s.SheetHeight, s.GridSpace, s.SheetRows, s.SheetCols})
        o.F("", v);
    o.End();
}

}  // namespace

// Returns 2 when arguments are missing, but 0 after a load that did not complete, since the
// outcome is part of the dump.
int main(int argc, char** argv) {
    const bool match = argc > 1 && std::string_view(argv[1]) == "--match";
    if (match) {
        // Drops the flag so that both forms count alike: with --match a.dxf sewer, argc goes from
        // 4 to 3 and argv[1] is a.dxf. The argument check below relies on this.
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: model_load_dump [--match] <drawing.dxf> <sewer layer> [package] [saved.dxf]\n");
        return 2;
    }
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(argv[1]);
    model::ProjectData data;
    cad::MemoryReporter rep;
    cad::NeverEsc never;
    cad::ScriptedPrompter prompter;
    // -1 stays in the dump for a step that was not run.
    int edit = -1, matched = -1;
    if (match) {
        capture::CaptureContext ctx{app, doc, argv[2], rep, prompter, never, data};
        edit = static_cast<int>(capture::CheckNetwork(ctx));
        // Runs whatever CheckNetwork returned; both results are only recorded. The load below then
        // reads the document as these two leave it.
        matched = static_cast<int>(capture::MatchNetwork(ctx));
    }
    const model::LoadOptions options{argv[2], argc > 3 ? argv[3] : "All"};
    const model::LoadResult r = model::LoadProjectData(data, app, doc, options, rep, never, prompter);

    Dump o(stdout);
    o.Line("outcome");
    o.I("", static_cast<int>(r.outcome));
    o.S("message", r.message);
    // An absent index is written as -99, which keeps it apart from an index of 0.
    o.I("diaSelectIndex", r.diaSelectIndex.value_or(-99));
    o.I("selected", r.selected);
    o.I("edit", edit);
    o.I("match", matched);
    o.End();
    for (const std::string& line : rep.logLines) {
        o.S("log", line);
        o.End();
    }
    for (const std::string& text : prompter.MessageTexts()) {
        o.S("prompt", text);
        o.End();
    }
    DumpProject(o, data);
    // The package must be given to reach this argument: a.dxf sewer All out.dxf makes argc 5.
    if (argc > 4) doc.SaveAs(argv[4]);
    return 0;
}
