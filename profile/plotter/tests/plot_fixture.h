/*
 * Fills a project's tables by hand, so a plot can be checked without running a design first. A
 * test adds paths, adjusts single records through the accessors, then plots. What was drawn is
 * read back from the recorder, unless a derived fixture puts its own target in a mode's slot. Line
 * numbers, path numbers and positions run on from one added path to the next.
 */
#pragma once
// Small profiles built directly as records for the plotter's tests: paths
// of lines laid on consecutive profile positions (each path from its end
// line up to its head), the default profile rows, and a plot context whose
// targets are one recording target.

#include <string>
#include <vector>

#include "cad/report/esc_poll.h"
#include "cad/report/reporter.h"
#include "model/config_file.h"
#include "model/project_data.h"
#include "profile/plotter/plot_context.h"
#include "profile/plotter/profile_view.h"
#include "profile/plotter/recording_target.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::plotter::testing {

// The defaults agree with each other: 50 long at slope 0.005 falls 0.25, which takes the invert
// from 98 to 97.75.
struct LineDef {
    float len = 50;
    float dia = 300;
    float slope = 0.005f;
    float grUp = 100, grDown = 99.8f;
    float invUp = 98, invDown = 97.75f;
    std::string st1 = "A", st2 = "B";
    std::string conduit = "";
    std::string status = "";
    std::string lat = "LAT";
};

class Profile {
public:
    explicit Profile(int capacity = 40) : ctx(d, v, reporter, esc) {
        d.SewerLines.assign(static_cast<std::size_t>(capacity), model::SewerLine{});
        d.LineResults.assign(static_cast<std::size_t>(capacity), model::LineResult{});
        d.LineLinks.assign(static_cast<std::size_t>(capacity), model::LineLink{});
        d.LineEntities.assign(static_cast<std::size_t>(capacity), 0);
        d.ProfileRows = model::DefaultProfileRows();
        d.DiaTable[1].Dia = 200;
        d.DiaTable[2].Dia = 300;
        d.DiaTable[3].Dia = 400;
        d.DiaCount = 3;
        d.CanalTable[1].BedWidth = 2;
        d.CanalTable[1].MinDepth = 1;
        d.CanalCount = 1;
        v.PlotMode = kPlotPicture;
        // Indexed by plot mode, with no target for mode 0. The slots point into this object, so a
        // copy would still record into the original.
        ctx.targets.byMode = {nullptr, &rec, &rec, &rec, &rec};
    }

    // Appends a path given from its head line down to its end line; the end
    // line flows into `downOfEnd` (0: an outlet). Returns the line numbers.
    std::vector<std::int32_t> AddPath(const std::vector<LineDef>& headToEnd, std::int32_t downOfEnd = 0) {
        const std::int32_t path = ++d.PathCount;
        if (d.PathTable.size() <= static_cast<std::size_t>(path)) d.PathTable.resize(static_cast<std::size_t>(path) + 1);
        std::vector<std::int32_t> lines;
        for (const LineDef& def : headToEnd) {
            const std::int32_t i = ++d.LineCount;
            model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
            s.Len = def.len, s.Dia = def.dia, s.Slope = def.slope;
            s.GrUp = def.grUp, s.GrDown = def.grDown, s.InvUp = def.invUp, s.InvDown = def.invDown;
            s.St1 = def.st1, s.St2 = def.st2, s.Conduit = def.conduit, s.Status = def.status, s.LatName = def.lat;
            s.X1 = static_cast<float>(1000 + 10 * i), s.Y1 = 5000, s.X2 = static_cast<float>(1010 + 10 * i), s.Y2 = 5000;
            Link(i).Path = path;
            lines.push_back(i);
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            Link(lines[k]).Down = k + 1 < lines.size() ? lines[k + 1] : downOfEnd;
            Link(lines[k]).Up = k > 0 ? lines[k - 1] : 0;
        }
        // Summed from the end line upwards, own length included: three lines of 50 get 150, 100,
        // 50 from head to end.
        float cum = 0;
        for (std::size_t k = lines.size(); k-- > 0;) {
            cum += Line(lines[k]).Len;
            Result(lines[k]).CumLen = cum;
        }
        // Needs at least one line in the path.
        d.PathTable[static_cast<std::size_t>(path)].Head = lines.front();
        d.PathTable[static_cast<std::size_t>(path)].End = lines.back();
        d.PathTable[static_cast<std::size_t>(path)].DrawOption = 1;
        for (std::size_t k = lines.size(); k-- > 0;) Link(++positions).PosLine = lines[k];
        return lines;
    }

    model::SewerLine& Line(std::int32_t i) { return d.SewerLines[static_cast<std::size_t>(i)]; }
    model::LineResult& Result(std::int32_t i) { return d.LineResults[static_cast<std::size_t>(i)]; }
    model::LineLink& Link(std::int32_t i) { return d.LineLinks[static_cast<std::size_t>(i)]; }
    model::ProfileRow& Row(int r) { return d.ProfileRows[static_cast<std::size_t>(r)]; }

    // The lower band only (BandBase 4 h + 22), positions first..last.
    PlotOutcome PlotLower(std::int32_t first, std::int32_t last) { return PlotSheet(ctx, 0, 0, first, last); }

    // The context is built from the members declared before it, so it has to stay below them.
    model::ProjectData d;
    ProfileView v;
    cad::MemoryReporter reporter;
    cad::ScriptedEscPoll esc;
    RecordingTarget rec;
    PlotContext ctx;
    std::int32_t positions = 0;
};

}  // namespace talvo::profile::plotter::testing
