// The plan tools on generated tree networks of 4,096 and 32,767 lines, in
// one run: each colouring, the length check, manhole names from texts (among
// 100,000 texts on the name layer), the as-built writing and comparison,
// and, beside them, the plan sheets and the drawing update.
// Each command's time at 32,767 lines is divided by the time at 4,096 (8
// would be linear growth; goal: under 12) and by one Solve of the same
// 32,767-line network (goal: under 1). Every figure is the best of three.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "capture/match_network.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/connect_cad.h"
#include "model/project_marker.h"
#include "model/xdata_formats.h"
#include "plan/tools/asbuilt.h"
#include "plan/tools/line_commands.h"
#include "plan/tools/sheet_grid.h"
#include "plan/tools/update_drawing.h"
#include "plan/tools/symbols_and_colours.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

constexpr int kTexts = 100000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Network {
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData data;
    double solve = 0;
    fs::path file;   // the drawing as built; every timed run opens it afresh
};

// The solved network as a drawing, as Get Data leaves it: one line per
// record with its design and link data, the records paired by position,
// and the manhole names as texts at the line starts among scattered others.
void Build(Network& net, int lines) {
    double best = 1e300;
    model::ProjectData fresh;
    engine::testing::GenerateTreeNetwork(fresh, {lines, 2024, false});
    for (int run = 0; run < 3; ++run) {
        net.data = fresh;
        engine::MemoryServices sv;
        const auto t0 = std::chrono::steady_clock::now();
        engine::Solve(net.data, sv.services);
        best = std::min(best, Seconds(t0));
    }
    net.solve = best;
    model::ProjectData scratch;
    net.doc = model::ConnectCad(scratch, net.app, net.reporter, net.prompter);
    cad::CadDoc& doc = *net.doc;
    doc.Layers().Add("sewer");
    doc.Layers().Add("MH-TEXT");
    cad::Space ms = doc.ModelSpace();
    const model::ProjectData& d = net.data;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        const model::LineLink& l = d.LineLinks[static_cast<std::size_t>(i)];
        cad::Line line = ms.AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        line.SetLayer("sewer");
        line.SetXData(model::LineXDataFromRecord(s));
        cad::XDataList dor = model::XDataGroup(model::kLinkApp);
        for (double v : {double(i), double(l.Down), double(l.Up), double(l.Up2), double(l.Up3), 0.0, double(l.Path)})
            model::AddItem(dor, model::kRealCode, cad::XValue(v));
        model::AddItem(dor, model::kTextCode, cad::XValue(std::string(s.LatName.Content())));
        model::AddItem(dor, model::kRealCode, cad::XValue(0.0));
        model::AddItem(dor, model::kTextCode, cad::XValue(std::to_string(i % 40)));
        line.SetXData(dor);
        // The chain key Update DWG orders by: the path, as a profile output writes it.
        cad::XDataList sewer = model::XDataGroup("SEWER");
        for (int k = 1; k <= 15; ++k)
            model::AddItem(sewer, model::kTextCode, cad::XValue(k == 8 ? std::to_string(100000 + l.Path) : "0"));
        line.SetXData(sewer);
        net.data.LineEntities[static_cast<std::size_t>(i)] = line.Handle();
        cad::Text t = ms.AddText(std::string(s.St1.Content()), {s.X1, s.Y1, 0}, 2);
        t.SetLayer("MH-TEXT");
        minX = std::min({minX, double(s.X1), double(s.X2)}), maxX = std::max({maxX, double(s.X1), double(s.X2)});
        minY = std::min({minY, double(s.Y1), double(s.Y2)}), maxY = std::max({maxY, double(s.Y1), double(s.Y2)});
    }
    // Sheets of 500 x 500 with a 100 m grid over the whole network.
    if (cad::Entity marker = model::FindProjectMarker(doc)) {
        cad::XDataList g = marker.GetXData("Sheetindex");
        const double top = std::ceil(maxY / 500) * 500;
        const double values[] = {std::floor(minX / 500) * 500, top - 500, 500, 500, 100,
                                 std::ceil((maxX - minX) / 500) + 1, std::ceil((top - minY) / 500) + 1};
        for (int k = 1; k <= 7 && k < static_cast<int>(g.Size()); ++k) g.values[static_cast<std::size_t>(k)] = cad::XValue(values[k - 1]);
        marker.SetXData(g);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(minX, maxX), uy(minY, maxY);
    for (int k = d.LineCount; k < kTexts; ++k) {
        cad::Text t = ms.AddText("T" + std::to_string(k), {ux(rng), uy(rng), 0}, 2);
        t.SetLayer("MH-TEXT");
    }
    net.file = fs::temp_directory_path() / ("talvo-plan-tools-" + std::to_string(lines) + ".dxf");
    doc.SaveAs(net.file);
}

struct Command {
    const char* name;
    std::function<void(plan::ToolContext&)> run;
};

double Time(Network& net, const Command& c) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        // A fresh drawing and fresh records: no run sees what another left.
        cad::CadApp app;
        cad::CadDoc& doc = app.Open(net.file);
        model::ProjectData data = net.data;
        plan::ToolContext ctx{app, doc, "sewer", net.reporter, net.prompter, net.esc, data};
        const auto t0 = std::chrono::steady_clock::now();
        c.run(ctx);
        best = std::min(best, Seconds(t0));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // A command's name as the argument runs that one alone.
    const std::string only = argc > 1 ? argv[1] : "";
    const std::vector<Command> commands{
        {"Depth-Velocity", [](plan::ToolContext& c) { plan::ShowDepthVelocity(c); }},
        {"C INV", [](plan::ToolContext& c) { plan::ColourByInvert(c, "100"); }},
        {"Color Reset", [](plan::ToolContext& c) { plan::ResetColours(c); }},
        {"C", [](plan::ToolContext& c) { plan::ColourLargePipes(c); }},
        {"Main", [](plan::ToolContext& c) { plan::CopyMainSewer(c); }},
        {"Color Zone", [](plan::ToolContext& c) { plan::ColourByZone(c); }},
        {"Set Length", [](plan::ToolContext& c) { plan::SetLength(c, ">60"); }},
        {"Get Mh", [](plan::ToolContext& c) { plan::NamesFromTexts(c); }},
        {"As-built data", [](plan::ToolContext& c) { plan::WriteAsBuiltFromDesign(c); }},
        {"Asbuilt- dia", [](plan::ToolContext& c) { plan::CompareAsBuiltDiameters(c); }},
        {"Set Sheet", [](plan::ToolContext& c) { plan::SetSheet(c); }},
        {"Update DWG", [](plan::ToolContext& c) { plan::UpdateDrawing(c); }},
        // For scale: the Match that ends Update DWG, on its own.
        {"(Match)", [](plan::ToolContext& c) { capture::MatchNetwork(c); }},
    };
    Network small, large;
    Build(small, 4096);
    Build(large, 32767);
    std::printf("Solve: %d lines %.3f s, %d lines %.3f s (the yardstick); %d texts on MH-TEXT in each drawing\n",
                small.data.LineCount, small.solve, large.data.LineCount, large.solve, kTexts);
    std::printf("%-16s %10s %10s %8s %14s\n", "command", "4096 s", "32767 s", "ratio", "32767 / Solve");
    double worstRatio = 0, worstSolve = 0;
    for (const Command& c : commands) {
        if (!only.empty() && only != c.name) continue;
        const double a = Time(small, c), b = Time(large, c);
        worstRatio = std::max(worstRatio, b / a);
        worstSolve = std::max(worstSolve, b / large.solve);
        std::printf("%-16s %10.4f %10.4f %8.2f %14.3f\n", c.name, a, b, b / a, b / large.solve);
    }
    fs::remove(small.file);
    fs::remove(large.file);
    std::printf("largest ratio %.2f (linear 8, goal under 12); largest share of one Solve %.3f (goal under 1)\n",
                worstRatio, worstSolve);
    return 0;
}
