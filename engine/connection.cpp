/*
 * Joins the lines into a network by comparing the coordinates of their ends, and gives a joined
 * line its downstream name from the line it runs into. The indexes only propose partners; EndsMeet
 * or equal name keys decide. A line's Up holds one incoming line, and the others at that junction
 * are reached through that line's own Up2 and Up3. A second pass links lines of other packages
 * into separate fields.
 */
#include "engine/connection.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/rounding.h"
#include "engine/name_key.h"
#include "model/end_point_index.h"

namespace talvo::engine {

namespace {

using model::EndsMeet;
using model::KeyedIds;
using model::PointIndex;

bool BlankName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\0'; });
}

void SortUnique(std::vector<std::int32_t>& v, bool descending) {
    if (descending)
        std::sort(v.begin(), v.end(), std::greater<>());
    else
        std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Cancelled and OverfullJunction return at once, with the links made so far kept and the outside
// lines not joined, so a caller must test the outcome before relying on the links.
ConnectOutcome ConnectNetwork(Engine& e) {
    model::ProjectData& d = e.d;
    const std::int32_t n = d.LineCount;
    for (std::int32_t i = 1; i <= n; ++i) {
        model::LineLink& l = e.Link(i);
        // The loop below takes a slot as free when it is 0, so links left from an earlier run
        // would raise Error#44 wrongly.
        l.Up = l.Up2 = l.Up3 = 0;
    }
    // Both ends of every line in one index, and the upstream names in
    // another: of the lines whose ends come near either end of a line, or
    // whose upstream name is its own, the exact tests below keep the partners.
    PointIndex points;
    KeyedIds byName;
    for (std::int32_t i = 1; i <= n; ++i) {
        const model::SewerLine& s = e.Line(i);
        points.Add(s.X1, s.Y1, i);
        points.Add(s.X2, s.Y2, i);
        if (!BlankName(s.St1.View())) byName.Add(NameKey(s.St1), i);
    }
    points.Build();
    byName.Build();
    e.sv.esc.Open();
    std::vector<std::int32_t> cand;
    int shown = -1;
    for (std::int32_t i = 1; i <= n; ++i) {
        const int progress = static_cast<int>(common::RoundHalfEven(100.0 * i / n));
        if (progress != shown) {
            e.sv.report.ShowProgress(progress);
            shown = progress;
        }
        if (e.sv.esc.EscPressed()) {
            e.sv.report.ShowCancelled();
            e.escStop = "in the connection of the lines at line " + std::to_string(i) + " of " + std::to_string(n);
            return ConnectOutcome::Cancelled;
        }
        model::SewerLine& si = e.Line(i);
        // The negated test also logs a length of exactly 4 or NaN; the line is still connected.
        if (!(si.Len > 4))
            e.sv.Log("  Error :Lenght in line " + std::to_string(i) + "<4   Press any key ...: " + LineNames(e, i));

        // A line can be proposed by either end and by its name; a repeat left in would put i into
        // both Up2 and Up3 of that line.
        cand.clear();
        auto take = [&](std::int32_t j) { cand.push_back(j); };
        points.Near(si.X1, si.Y1, take);
        points.Near(si.X2, si.Y2, take);
        byName.ForEach(NameKey(si.St1), take);
        // Descending, so that of several matches the lowest-numbered is written last.
        SortUnique(cand, true);
        // Line i's own upstream name, which the loop does not write.
        const std::uint64_t name = NameKey(si.St1);
        const bool blank = BlankName(si.St1.View());
        for (std::int32_t j : cand) {
            model::SewerLine& sj = e.Line(j);
            if (EndsMeet(sj.X2, sj.Y2, si.X1, si.Y1)) {
                e.Link(i).Up = j;
                sj.St2 = si.St1;
            }
            if (EndsMeet(sj.X1, sj.Y1, si.X2, si.Y2)) {
                e.Link(i).Down = j;
                si.St2 = sj.St1;
            }
            if (j == i) continue;
            if (EndsMeet(sj.X2, sj.Y2, si.X2, si.Y2)) {
                model::LineLink& lj = e.Link(j);
                if (lj.Up2 == 0) {
                    lj.Up2 = i;
                } else if (lj.Up3 == 0) {
                    lj.Up3 = i;
                } else {
                    e.LineMessage(i, "Error#44,Many Bransh To " + si.St2.Str() + "(Maximum = 3)");
                    e.sv.marks.MarkError(i, LineEnd::End, si.X2, si.Y2, 44, "Many Bransh (Error#44) ");
                    e.sv.report.SetStatus("Error");
                    e.sv.report.ClearProgress();
                    return ConnectOutcome::OverfullJunction;
                }
            }
            // Two lines leaving one point are marked without stopping the pass, each when the loop
            // stands at the other.
            if (EndsMeet(sj.X1, sj.Y1, si.X1, si.Y1))
                e.sv.marks.MarkError(j, LineEnd::Start, sj.X1, sj.Y1, 42,
                                     "Sewer in Loop  (Error #42): " + LineNames(e, j) + " and " + LineNames(e, i));
            if (!blank && NameKey(sj.St1) == name) {
                e.sv.marks.MarkError(i, LineEnd::Start, si.X1, si.Y1, 47,
                                     "Error: Line" + std::to_string(i) + "& Line" + std::to_string(j) + "From" +
                                         si.St1.Str());
                e.sv.marks.MarkError(j, LineEnd::Start, sj.X1, sj.Y1, 47, "");
            }
        }
    }

    // Lines of other packages.
    const auto outside = static_cast<std::int32_t>(d.OutsideLines.size()) - 1;
    // Entry 0 is not used, so a vector of size 0 or 1 means no outside lines.
    if (outside > 0) {
        PointIndex oStarts, oEnds;
        for (std::int32_t k = 1; k <= outside; ++k) {
            const model::SewerLine& o = d.OutsideLines[static_cast<std::size_t>(k)];
            oStarts.Add(o.X1, o.Y1, k);
            oEnds.Add(o.X2, o.Y2, k);
        }
        oStarts.Build();
        oEnds.Build();
        for (std::int32_t i = 1; i <= n; ++i) {
            model::SewerLine& si = e.Line(i);
            model::LineLink& li = e.Link(i);
            cand.clear();
            auto take = [&](std::int32_t k) { cand.push_back(k); };
            oEnds.Near(si.X1, si.Y1, take);
            oStarts.Near(si.X2, si.Y2, take);
            SortUnique(cand, false);
            for (std::int32_t k : cand) {
                model::SewerLine& o = d.OutsideLines[static_cast<std::size_t>(k)];
                if (EndsMeet(o.X2, o.Y2, si.X1, si.Y1)) {
                    if (li.Up == 0 && li.OutUp1 == 0)
                        li.OutUp1 = k;
                    else if (li.OutUp2 == 0)
                        li.OutUp2 = k;
                    else if (li.OutUp3 == 0)
                        li.OutUp3 = k;
                    o.St2 = si.St1;
                }
                if (EndsMeet(o.X1, o.Y1, si.X2, si.Y2)) {
                    // In ascending order the highest-numbered match stands, and its name replaces
                    // one taken from a line of this network.
                    li.OutDown = k;
                    si.St2 = o.St1;
                }
            }
        }
    }
    return ConnectOutcome::Completed;
}

}  // namespace talvo::engine
