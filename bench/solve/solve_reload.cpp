// Qsolve after Set Data, Save, a reopen and Get Data, line by line against
// the Solve whose design Set Data wrote, on generated towns drawn as an
// engineer's drawing: an unchanged network must check as it was designed.
// Prints each line whose design differs (size, slope, levels, time,
// intensity, flow, velocity, depth or code) with both values, and per town
// the count, and apart from it the count of lines whose levels alone lie
// in their last bits apart; the last line reads "N lines differ".
//
// usage: solve_reload [folder for the saved drawings [lines seed varied depths]]
//   with the four numbers, that one town only (varied, depths: 0 or 1)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "capture/drawing_access.h"
#include "capture/match_network.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "model/connect_cad.h"
#include "model/dia_canal_tables.h"
#include "model/get_data_loader.h"
#include "model/network_line_name.h"
#include "model/xdata_formats.h"
#include "plan/annotation/set_data.h"
#include "project/marker_writer.h"
#include "test_support/tree_network.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

// What a design leaves on a line, as the tables show it.
struct Laid {
    float dia, slope, invUp, invDown, waterDepth, ct, inten, qd, vd;
    std::string code;
};

std::vector<Laid> DesignOf(const model::ProjectData& d) {
    std::vector<Laid> out;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        const model::LineResult& r = d.LineResults[static_cast<std::size_t>(i)];
        out.push_back({s.Dia, s.Slope, s.InvUp, s.InvDown, s.WaterDepth, s.CT, s.Inten, r.Qd, r.Vd,
                       std::string(s.Status.View())});
    }
    return out;
}

// Levels in their last bits apart (under 0.1 mm): the flattening rounds
// the ground less the next line's minimum depth in single precision, the
// cover step that a check lays the pipe with in double
// (engine/pipe_line.cpp), and the difference runs on down the path.
bool LastBitsApart(float x, float y) { return std::fabs(static_cast<double>(x) - y) < 1e-4; }

// The fields of two designs of a line that differ, "" when none does; the
// levels only where they lie more than their last bits apart.
std::string Differences(const Laid& a, const Laid& b) {
    std::string out;
    auto field = [&](const char* name, float x, float y, bool level = false) {
        if (x == y || (level && LastBitsApart(x, y))) return;
        char text[96];
        std::snprintf(text, sizeof text, " %s %.9g / %.9g", name, x, y);
        out += text;
    };
    field("Dia", a.dia, b.dia);
    field("Slope", a.slope, b.slope);
    field("InvUp", a.invUp, b.invUp, true);
    field("InvDown", a.invDown, b.invDown, true);
    field("WaterDepth", a.waterDepth, b.waterDepth);
    field("CT", a.ct, b.ct);
    field("Inten", a.inten, b.inten);
    field("Qd", a.qd, b.qd);
    field("Vd", a.vd, b.vd);
    if (a.code != b.code) out += " code \"" + a.code + "\" / \"" + b.code + "\"";
    return out;
}

struct Session {
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
};

bool Load(cad::CadApp& app, cad::CadDoc& doc, Session& s, model::ProjectData& d) {
    d = model::ProjectData{};
    const model::LoadResult r = model::LoadProjectData(d, app, doc, {"SEWER", "All"}, s.reporter, s.esc, s.prompter);
    if (r.outcome != model::LoadOutcome::Completed) std::printf("  Get Data: %s\n", r.message.c_str());
    return r.outcome == model::LoadOutcome::Completed;
}

// A saved drawing opened anew and loaded with Get Data.
struct Reopened {
    cad::CadApp app;
    cad::CadDoc& doc;
    Session s;
    model::ProjectData d;
    bool loaded;
    explicit Reopened(const fs::path& path) : doc(app.Open(path)), loaded(Load(app, doc, s, d)) {}
};

// The generated network as a matched drawing with its tables and marker,
// saved to `path`.
bool DrawTown(const model::ProjectData& town, const fs::path& path) {
    cad::CadApp app;
    Session s;
    model::ProjectData data = town;
    model::ProjectData scratch;
    cad::CadDoc* doc = model::ConnectCad(scratch, app, s.reporter, s.prompter);
    if (!doc) return false;
    data.BasePoint = scratch.BasePoint;
    model::WriteDiaTableToDrawing(data, *doc);
    model::WriteCanalTableToDrawing(data, *doc);
    if (!project::setacad(*doc, data, s.prompter)) return false;
    cad::Space ms = doc->ModelSpace();
    for (std::int32_t i = 1; i <= data.LineCount; ++i) {
        const model::SewerLine& l = data.SewerLines[static_cast<std::size_t>(i)];
        cad::Line line = ms.AddLine({l.X1, l.Y1, l.GrUp}, {l.X2, l.Y2, l.GrDown});
        line.SetLayer("SEWER");
        line.SetXData(model::LineXDataFromRecord(l));
        // As Edit leaves it; the generated lines run downstream already,
        // and cross one another where Edit would stop.
        line.SetXData(capture::DefaultLinkXData(i));
    }
    capture::CaptureContext ctx{app, *doc, "SEWER", s.reporter, s.prompter, s.esc, scratch};
    if (capture::MatchNetwork(ctx) != capture::CommandOutcome::Done) {
        std::printf("  Match: %s\n", s.reporter.log.c_str());
        return false;
    }
    doc->SaveAs(path);
    return true;
}

struct Town {
    int lines;
    unsigned seed;
    bool varied;
    bool depths = false;
};

// Get Data, Solve, Set Data, Save; reopen, Get Data, Qsolve. Returns the
// lines whose design differs, or -1 when a command did not complete.
int CheckTown(const Town& t, const fs::path& folder) {
    std::printf("town %d %u %d%s\n", t.lines, t.seed, t.varied ? 1 : 0, t.depths ? " with start depths" : "");
    model::ProjectData town;
    engine::testing::GenerateTreeNetwork(town, {t.lines, t.seed, t.varied});
    // Start depths typed line by line: the cover below a line is its own.
    if (t.depths)
        for (std::int32_t i = 1; i <= town.LineCount; ++i)
            town.SewerLines[static_cast<std::size_t>(i)].Mindep = 1.0f + 0.25f * static_cast<float>(i % 5);
    const std::string name =
        "town-" + std::to_string(t.lines) + "-" + std::to_string(t.seed) + (t.depths ? "-depths" : "");
    const fs::path drawn = folder / (name + ".dxf"), saved = folder / (name + "-set.dxf");
    if (!DrawTown(town, drawn)) return -1;

    std::vector<Laid> solved;
    {
        Reopened r(drawn);
        if (!r.loaded) return -1;
        engine::MemoryServices mem;
        if (!engine::Solve(r.d, mem.services).completed) {
            std::printf("  Solve did not complete\n");
            return -1;
        }
        solved = DesignOf(r.d);
        annotation::AnnotationContext ctx{r.app, r.doc, "SEWER", r.s.reporter, r.s.prompter, r.s.esc, r.d};
        if (annotation::SetData(ctx, [] { return std::string("2026-12-14 10:05:00"); }) !=
            annotation::CommandOutcome::Done) {
            std::printf("  Set Data did not finish\n");
            return -1;
        }
        r.doc.SaveAs(saved);
    }
    Reopened r(saved);
    if (!r.loaded) return -1;
    model::ProjectData& d = r.d;
    engine::MemoryServices mem;
    // A design that breaks its criteria is refused, and so said: the
    // comparison holds all the same.
    engine::Qsolve(d, mem.services);
    std::printf("  Qsolve: %s\n", mem.reporter.logLines.back().c_str());
    const std::vector<Laid> check = DesignOf(d);
    int differ = 0, lastBit = 0;
    for (std::size_t k = 0; k < solved.size() && k < check.size(); ++k) {
        const std::string what = Differences(solved[k], check[k]);
        if (what.empty()) {
            if (solved[k].invUp != check[k].invUp || solved[k].invDown != check[k].invDown) ++lastBit;
            continue;
        }
        ++differ;
        std::printf("  %s:%s\n", model::NameOfLineRecord(d.SewerLines[k + 1], static_cast<std::int64_t>(k + 1)).c_str(),
                    what.c_str());
    }
    if (solved.size() != check.size()) std::printf("  %zu lines solved, %zu checked\n", solved.size(), check.size());
    std::printf("  %d of %zu lines differ (Solve / Qsolve); the levels of %d more in their last bits\n", differ,
                solved.size(), lastBit);
    return solved.size() == check.size() ? differ : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "talvo-solve-reload";
    fs::create_directories(folder);
    // The towns of the Solve benchmark's dump, plain and with option codes,
    // inflows, canals and drops.
    const Town towns[] = {{4096, 2024, false}, {4096, 7, true},        {3000, 11, true},
                          {1500, 5, false},    {1500, 5, false, true}, {3000, 11, true, true}};
    int total = 0;
    bool complete = true;
    std::vector<Town> list(std::begin(towns), std::end(towns));
    if (argc > 5)
        list = {{std::atoi(argv[2]), static_cast<unsigned>(std::atoi(argv[3])), std::atoi(argv[4]) != 0,
                 std::atoi(argv[5]) != 0}};
    for (const Town& t : list) {
        const int differ = CheckTown(t, folder);
        if (differ < 0) complete = false;
        else total += differ;
    }
    std::printf("%d lines differ%s\n", total, complete ? "" : " (and a town did not complete)");
    return complete ? 0 : 1;
}
