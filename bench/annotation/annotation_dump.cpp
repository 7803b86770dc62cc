// Writes the drawings Set Data and DS Block leave on generated designed
// networks, with a fixed stamp date, so that two builds can be compared byte
// for byte (DS Block's log beside its drawing).
//
// usage: annotation_dump <folder> [lines [runs]]
// With a count of lines, only that plain network is annotated, once or
// `runs` times (for profiling Set Data alone).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/connect_cad.h"
#include "model/xdata_formats.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/set_data.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

int Dump(int count, bool varied, const fs::path& out, int runs = 2, bool dsBlock = false) {
    model::ProjectData data;
    engine::testing::GenerateTreeNetwork(data, {count, 2024, varied});
    engine::MemoryServices sv;
    engine::Solve(data, sv.services);
    cad::CadApp app;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    model::ProjectData scratch;
    cad::CadDoc* doc = model::ConnectCad(scratch, app, reporter, prompter);
    data.BasePoint = scratch.BasePoint;
    cad::Space ms = doc->ModelSpace();
    for (std::int32_t i = 1; i <= data.LineCount; ++i) {
        const model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
        cad::Line line = ms.AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        line.SetLayer("sewer");
        // Every seventh line a little off its record: its data stays as drawn.
        if (i % 7 == 0) line.SetEndPoint({s.X2 + 2, s.Y2, s.GrDown});
        line.SetXData(model::LineXDataFromRecord(s));
        // DS Block picks lines by colour: every third is red.
        if (dsBlock && i % 3 == 0) line.SetColor(1);
        data.LineEntities[static_cast<std::size_t>(i)] = line.Handle();
    }
    // The engineer's own text on a label layer stays.
    doc->Layers().Add("OUT-TEXT");
    doc->ModelSpace().AddText("own", {1, 2, 0}, 1).SetLayer("OUT-TEXT");
    annotation::AnnotationContext ctx{app, *doc, "SEWER", reporter, prompter, esc, data};
    const annotation::DateNow now = [] { return std::string("2026-12-14 10:05:00"); };
    if (dsBlock) {
        // The by-layer lines, then the red ones twice (the second run replaces the first's labels).
        for (const char* colour : {"256", "1", "1"})
            if (annotation::DsBlock(ctx, colour) != annotation::CommandOutcome::Done) {
                std::printf("DS Block did not finish: %s\n", reporter.log.c_str());
                return 1;
            }
        doc->SaveAs(out);
        std::ofstream log(fs::path(out).replace_extension(".log"), std::ios::binary);
        log << reporter.log << "\n-- messages --\n";
        for (const std::string& m : prompter.MessageTexts()) log << m << "\n";
        std::printf("%s\n", out.string().c_str());
        return 0;
    }
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        if (annotation::SetData(ctx, now) != annotation::CommandOutcome::Done) {
            std::printf("Set Data did not finish: %s\n", reporter.log.c_str());
            return 1;
        }
        std::printf("%d lines, run %d: %.3f s\n", count, run + 1,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    doc->SaveAs(out);
    std::printf("%s\n", out.string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: annotation_dump <folder> [lines]\n");
        return 2;
    }
    const fs::path dir(argv[1]);
    fs::create_directories(dir);
    if (argc > 2) return Dump(std::stoi(argv[2]), false, dir / "profiled.dxf", argc > 3 ? std::stoi(argv[3]) : 1);
    int rc = 0;
    rc |= Dump(300, true, dir / "varied-300.dxf");
    rc |= Dump(4096, true, dir / "varied-4096.dxf");
    rc |= Dump(32767, false, dir / "designed-32767.dxf");
    rc |= Dump(300, true, dir / "ds-block-varied-300.dxf", 1, true);
    rc |= Dump(4096, true, dir / "ds-block-varied-4096.dxf", 1, true);
    rc |= Dump(32767, false, dir / "ds-block-designed-32767.dxf", 1, true);
    return rc;
}
