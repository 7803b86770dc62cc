// Writes everything the engine's commands leave behind, for generated
// networks, as text with every float in hexadecimal: two dumps compare byte
// for byte when, and only when, the results are the same. Used to check
// that a faster engine still computes exactly what it did.
//
// usage: solve_dump <file> [reuse|noreuse]
//   noreuse designs every line again on every visit (the reference method).

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/record_dump.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/project_data.h"

namespace {

using namespace talvo;

using bench::Dump;

// Builds a series of generated networks, runs the engine's commands on each and writes the whole
// project state after every command. The Dump helpers each add fields to a record that DumpProject
// has opened and later ends, except DumpRain, which writes a record of its own. Within a case the
// same ProjectData and MemoryServices pass from one command to the next, so each dump also shows
// what earlier commands left there. Two dumps can be compared only if fields, records and cases
// keep their order.
void DumpLine(Dump& o, const model::SewerLine& s) {
    o.S("LatName", s.LatName.View());
    o.S("Conduit", s.Conduit.View());
    o.S("Status", s.Status.View());
    o.S("St1", s.St1.View());
    o.S("St2", s.St2.View());
    o.F("AreaSub", s.AreaSub);
    o.F("Inten", s.Inten);
    o.F("QaddSub", s.QaddSub);
    o.F("Len", s.Len);
    o.F("Dia", s.Dia);
    o.F("WaterDepth", s.WaterDepth);
    o.F("SlopeIn", s.SlopeIn);
    o.F("Slope", s.Slope);
    o.F("Drop", s.Drop);
    o.F("InletTime", s.InletTime);
    o.F("Period", s.Period);
    o.I("Package", s.Package);
    o.F("GrUp", s.GrUp);
    o.F("GrDown", s.GrDown);
    o.F("InvUp", s.InvUp);
    o.F("InvDown", s.InvDown);
    o.F("Mindep", s.Mindep);
    o.F("C", s.C);
    o.F("CT", s.CT);
    o.F("X1", s.X1);
    o.F("X2", s.X2);
    o.F("Y1", s.Y1);
    o.F("Y2", s.Y2);
}

void DumpResult(Dump& o, const model::LineResult& r) {
    o.F("AreaTotal", r.AreaTotal);
    o.F("QaddTotal", r.QaddTotal);
    o.F("SumCA", r.SumCA);
    o.F("DropSpacing", r.DropSpacing);
    o.F("Qd", r.Qd);
    o.F("Vd", r.Vd);
    o.F("Sheet", r.Sheet);
    o.F("ProfX", r.ProfX);
    o.F("CumLen", r.CumLen);
    o.F("DiaM", r.DiaM);
}

void DumpLink(Dump& o, const model::LineLink& l) {
    o.I("Down", l.Down);
    o.I("Up2", l.Up2);
    o.I("Up3", l.Up3);
    o.I("Done", l.Done);
    o.I("Up", l.Up);
    o.I("Path", l.Path);
    o.I("OutUp1", l.OutUp1);
    o.I("OutUp2", l.OutUp2);
    o.I("OutUp3", l.OutUp3);
    o.I("OutDown", l.OutDown);
    o.I("PosLine", l.PosLine);
}

// The nine values go out without names, so their order in the list is all that tells them apart.
void DumpRain(Dump& o, const char* name, const model::RainData& r) {
    o.Line(name);
    for (double v : {r.ReturnPeriod, r.MinTc, r.A1, r.B1, r.C1, r.IntTc, r.A2, r.B2, r.C2}) o.F("", v);
    o.End();
}

void DumpProject(Dump& o, const model::ProjectData& d, const engine::MemoryServices& sv) {
    o.Line("state");
    o.I("LineCount", d.LineCount);
    o.I("PathCount", d.PathCount);
    o.I("SheetCount", d.SheetCount);
    o.S("SolveMode", d.SolveMode);
    o.S("StopFlag", d.StopFlag);
    o.I("SolveState", d.SolveState);
    o.F("CurrentN", d.CurrentN);
    o.F("DiaSelect", d.Settings.DiaSelect);
    o.End();
    DumpRain(o, "rain1", d.Settings.Rain1);
    DumpRain(o, "rain2", d.Settings.Rain2);
    // Starts at slot 0 and runs to the vector's size, not LineCount: networks number their lines
    // from 1, and a stray write to slot 0 or past the last line shows up too.
    for (std::size_t i = 0; i < d.SewerLines.size(); ++i) {
        o.Line("line");
        o.I("", static_cast<long long>(i));
        DumpLine(o, d.SewerLines[i]);
        // Results and links are vectors of their own and may be shorter than the records; a slot
        // without them gets a shorter record instead of a read past the end.
        if (i < d.LineResults.size()) DumpResult(o, d.LineResults[i]);
        if (i < d.LineLinks.size()) DumpLink(o, d.LineLinks[i]);
        o.End();
    }
    for (std::size_t k = 0; k < d.PathTable.size(); ++k) {
        const model::PathRow& p = d.PathTable[k];
        o.Line("path");
        // The casts give the braced list one element type, without which it would not compile for
        // fields of differing integer types.
        for (long long v : {static_cast<long long>(k), static_cast<long long>(p.Head), static_cast<long long>(p.End),
                            static_cast<long long>(p.FirstPos), static_cast<long long>(p.FirstSheet),
                            static_cast<long long>(p.DrawOption), static_cast<long long>(p.StepCount),
                            static_cast<long long>(p.Mark)})
            o.I("", v);
        o.End();
    }
    for (const model::ProfileSheet& s : d.SheetList) {
        o.Line("sheet");
        for (long long v : {s.FirstA, s.LastA, s.FirstB, s.LastB, s.SheetNo}) o.I("", v);
        o.End();
    }
    for (const std::string& t : sv.reporter.logLines) {
        o.Line("log");
        o.S("", t);
        o.End();
    }
    o.Line("logbox");
    o.S("", sv.reporter.log);
    o.End();
    for (const std::string& t : sv.reporter.statusHistory) {
        o.Line("status");
        o.S("", t);
        o.End();
    }
    o.Line("progress");
    // The whole history is one record, so an extra, missing or reordered progress step alters it
    // even when the final figure agrees.
    for (int v : sv.reporter.progressHistory) o.I("", v);
    o.End();
    o.Line("percent");
    o.S("", sv.reporter.percent);
    o.End();
    for (const auto& m : sv.prompter.shown) {
        o.Line("message");
        o.S("", m.text);
        o.End();
    }
    for (const auto& m : sv.marks.markers) {
        o.Line("marker");
        o.I("line", m.line);
        // Written as a fixed 0 or 1, so the dump does not depend on the enum's numeric values.
        o.I("end", m.end == engine::LineEnd::Start ? 0 : 1);
        o.F("x", m.x);
        o.F("y", m.y);
        o.I("code", m.code);
        o.End();
    }
    o.Line("esc");
    // The counts of polls and opens are compared as well: an engine that reaches the same design
    // but checks for Esc more or less often gives a different dump.
    o.I("polls", sv.esc.polls());
    o.I("opens", sv.esc.opens());
    o.End();
}

struct Case {
    int lines;
    unsigned seed;
    bool varied;
    int zeroEvery = 0;   // lines of no length (divisions by zero), every n-th line
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: solve_dump <file> [reuse|noreuse]\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    // Only the exact word "noreuse" turns reuse off; a missing, misspelt or other second argument
    // leaves it on.
    const engine::EngineOptions options{!(argc > 2 && std::strcmp(argv[2], "noreuse") == 0)};
    Dump o(f);
    // The benchmark's networks, then networks with option codes, inflows,
    // canals and drops, run through every command and solved again.
    const Case cases[] = {{4096, 2024, false}, {32767, 2024, false}, {4096, 7, true},
                          {32767, 2024, true}, {3000, 11, true},     {1500, 5, false},
                          {2000, 3, true, 37},  {2000, 4, false, 53}};
    for (const Case& c : cases) {
        model::ProjectData d;
        engine::testing::GenerateTreeNetwork(d, {c.lines, c.seed, c.varied});
        for (int i = c.zeroEvery; c.zeroEvery > 0 && i <= d.LineCount; i += c.zeroEvery)
            d.SewerLines[static_cast<std::size_t>(i)].Len = 0;
        engine::MemoryServices sv;
        std::fprintf(f, "case %d %u %d %d\n", c.lines, c.seed, c.varied ? 1 : 0, c.zeroEvery);
        const engine::SolveResult r = engine::Solve(d, sv.services, options);
        o.Line("solve");
        o.I("completed", r.completed);
        // A missing text is written as "-", which keeps it apart from an empty one.
        o.S("base", r.baseInvertText.value_or("-"));
        o.End();
        DumpProject(o, d, sv);
        // Plain networks stop after the first Solve. Three of the eight cases do so with one state
        // dump each; the other five give four each, 23 in all.
        if (!c.varied && c.zeroEvery == 0) continue;
        o.Line("qsolve");
        o.I("completed", engine::Qsolve(d, sv.services, options).completed);
        o.End();
        DumpProject(o, d, sv);
        o.Line("latral");
        o.I("completed", engine::Latral(d, sv.services, options).completed);
        o.End();
        DumpProject(o, d, sv);
        // This Solve starts from records that already hold the results of the three commands
        // before it, so a value wrongly carried over can show here though the first Solve agreed.
        o.Line("solve again");
        o.I("completed", engine::Solve(d, sv.services, options).completed);
        o.End();
        DumpProject(o, d, sv);
    }
    // Buffered text may reach the disk only on closing, so a failed close, as on a full disk,
    // makes the exit code 1 and a cut-off dump is not taken as complete.
    return std::fclose(f) == 0 ? 0 : 1;
}
