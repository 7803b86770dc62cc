/*
 * Checks how ConnectNetwork joins sewer lines whose ends meet: the links between them, the
 * downstream manhole names, the error marks and the outcome. A plain comparison of every pair
 * works on a copy of seeded random projects, and the real pass must give equal links, names and
 * marks, the marks in the same order. Smaller tests then pin single rules with hand-placed lines:
 * junctions, faults, an Esc in mid-pass and lines of other packages. The last test lets the pass
 * draw its marks into a CAD document and reads them back from there.
 */
#include "engine/connection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// The connection as the pairwise comparison of every line with every other,
// written out plainly to check the hashed one against.
struct PairwiseResult {
    std::vector<model::LineLink> links;
    std::vector<std::string> st2;
    std::vector<std::pair<std::int32_t, int>> markers;   // line, code
    ConnectOutcome outcome = ConnectOutcome::Completed;
};

// Takes the project by value, so links and names are written to a copy and the caller's data stay
// untouched for the real pass. Each line i is held against j from the last line down to the first;
// a later match overwrites an earlier one, so the lowest-numbered neighbour ends up in Up and
// Down. The order of the checks in the loop also fixes the order of the marks.
PairwiseResult ConnectPairwise(model::ProjectData d) {
    PairwiseResult r;
    auto meet = [](float xa, float ya, float xb, float yb) {
        // Strictly nearer than 0.1 on both axes. An end at infinity or NaN meets nothing, not even
        // itself: inf - inf is NaN, and comparing NaN is false.
        return std::fabs(xa - xb) < 0.1 && std::fabs(ya - yb) < 0.1;
    };
    // A trimmed name that is empty or holds NULs alone is blank; without this, lines that have no
    // name would be marked as sharing one.
    auto blank = [](const model::SewerLine& s) { return s.St1.Trimmed().find_first_not_of('\0') == std::string::npos; };
    const std::int32_t n = d.LineCount;
    // Down is not cleared: a line with nothing starting at its end keeps the value it came with.
    for (std::int32_t i = 1; i <= n; ++i) d.LineLinks[i].Up = d.LineLinks[i].Up2 = d.LineLinks[i].Up3 = 0;
    for (std::int32_t i = 1; i <= n && r.outcome == ConnectOutcome::Completed; ++i) {
        auto& si = d.SewerLines[i];
        for (std::int32_t j = n; j >= 1; --j) {
            auto& sj = d.SewerLines[j];
            if (meet(sj.X2, sj.Y2, si.X1, si.Y1)) {
                d.LineLinks[i].Up = j;
                sj.St2 = si.St1;
            }
            if (meet(sj.X1, sj.Y1, si.X2, si.Y2)) {
                d.LineLinks[i].Down = j;
                si.St2 = sj.St1;
            }
            // Stands after the two checks above, so a line shorter than the tolerance can become
            // its own Up and Down, but before the rest, where every line would match itself as a
            // side branch, a shared start and a repeated name.
            if (j == i) continue;
            if (meet(sj.X2, sj.Y2, si.X2, si.Y2)) {
                auto& lj = d.LineLinks[j];
                if (lj.Up2 == 0) lj.Up2 = i;
                else if (lj.Up3 == 0) lj.Up3 = i;
                else {
                    r.markers.push_back({i, 44});
                    r.outcome = ConnectOutcome::OverfullJunction;
                    break;
                }
            }
            if (meet(sj.X1, sj.Y1, si.X1, si.Y1)) r.markers.push_back({j, 42});
            if (sj.St1 == si.St1 && !blank(si)) {
                r.markers.push_back({i, 47});
                r.markers.push_back({j, 47});
            }
        }
    }
    // Lines count from 1; copying n + 1 entries keeps the line number as the index.
    r.links.assign(d.LineLinks.begin(), d.LineLinks.begin() + n + 1);
    for (std::int32_t i = 0; i <= n; ++i) r.st2.push_back(d.SewerLines[i].St2.Str());
    return r;
}

TEST(Connection, SameResultAsComparingEveryPair) {
    std::mt19937 rng(7);
    int completed = 0, overfull = 0;
    // Coordinates of the later rounds: ordinary ones beside values around
    // and beyond the range the plane's cells cover, and values that are
    // not numbers, all of which a drawing can hold.
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {0, 0.95, 0.05, 99999991611392.0, 1e14, 100000008388608.0, 3e14, -1e14, inf, -inf,
                          std::nan("")};
    for (int round = 0; round < 90; ++round) {
        const int n = 5 + round % 40;
        Project p(n);
        // End points on small grids about the origin so that many ends
        // meet, some across a cell border (0.95 and 1, 2.46 and 2.54, -1.54
        // and -1.46), some only nearly (1.9 and 2); whole numbers of either
        // sign take the index's shortcut.
        std::uniform_int_distribution<int> coord(-2, 4);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(odd)) - 1);
        std::uniform_int_distribution<int> coin(0, 1);
        auto x = [&] {
            if (round >= 60) return odd[pick(rng)];
            const int k = coord(rng);
            // As floats, 1.9 and 2 lie slightly more than 0.1 apart and do not meet, while 0.95
            // and 1 do.
            if (round < 30) return k * (coin(rng) ? 0.95 : 1.0);
            return k + (coin(rng) ? 0.46 : 0.54);
        };
        std::uniform_int_distribution<int> name(0, n + 3);
        for (int k = 0; k < n; ++k) {
            // A braced list is evaluated from left to right, so the four draws reach their fields
            // in a fixed order.
            testing::LineSpec spec{x(), x(), x(), x()};
            // About one name in n + 4 is blank; the others come from n + 4 numbers, so repeats
            // that earn mark 47 turn up too.
            spec.st1 = name(rng) == 0 ? "        " : "MH" + std::to_string(name(rng));
            const std::int32_t i = p.Add(spec);
            p.Link(i).Down = 1000 + i;   // kept where no line starts at the end
        }
        // Must come before ConnectNetwork, which rewrites the links and names in p.data.
        const PairwiseResult want = ConnectPairwise(p.data);
        const ConnectOutcome got = ConnectNetwork(p.engine);
        SCOPED_TRACE(round);
        ASSERT_EQ(got, want.outcome);
        (got == ConnectOutcome::Completed ? completed : overfull) += 1;
        for (std::int32_t i = 1; i <= n; ++i) {
            EXPECT_EQ(p.Link(i), want.links[i]) << "line " << i;
            EXPECT_EQ(p.Line(i).St2.Str(), want.st2[i]) << "line " << i;
        }
        // Asserted, not just expected, because the loop below indexes both lists by the same k.
        ASSERT_EQ(p.mem.marks.markers.size(), want.markers.size());
        for (std::size_t k = 0; k < want.markers.size(); ++k) {
            EXPECT_EQ(p.mem.marks.markers[k].line, want.markers[k].first);
            EXPECT_EQ(p.mem.marks.markers[k].code, want.markers[k].second);
        }
    }
    // The fixture reaches both ends of the pass.
    EXPECT_GT(completed, 5);
    // Fails if a changed generator no longer yields enough networks of this kind, which would
    // leave the early stop hardly compared.
    EXPECT_GT(overfull, 2);
}

// Three lines end where the fourth starts. Each incoming line lists the other two in its side
// slots, lower number first.
TEST(Connection, JunctionOfThreeAndAFourth) {
    Project p;
    const std::int32_t a = p.Add({0, 100, 100, 0});
    const std::int32_t b = p.Add({100, 100, 100, 0});
    const std::int32_t c = p.Add({200, 100, 100, 0});
    const std::int32_t out = p.Add({100, 0, 200, 0});
    ASSERT_EQ(ConnectNetwork(p.engine), ConnectOutcome::Completed);
    EXPECT_EQ(p.Link(out).Up, a) << "the lowest-numbered incoming line is the main one";
    EXPECT_EQ(p.Link(a).Up2, b);
    EXPECT_EQ(p.Link(a).Up3, c);
    EXPECT_EQ(p.Link(b).Up2, a);
    EXPECT_EQ(p.Link(c).Up3, b);
    EXPECT_EQ(p.Link(a).Down, out);
    EXPECT_EQ(p.Line(a).St2.Str(), p.Line(out).St1.Str());

    // The project is reused, so finding a single mark afterwards also shows that the first run
    // left none.
    p.Add({100, 200, 100, 0});
    EXPECT_EQ(ConnectNetwork(p.engine), ConnectOutcome::OverfullJunction);
    EXPECT_EQ(p.mem.reporter.status, "Error");
    ASSERT_EQ(p.mem.marks.markers.size(), 1u);
    EXPECT_EQ(p.mem.marks.markers[0].code, 44);
    EXPECT_EQ(p.mem.marks.markers[0].end, LineEnd::End);
    EXPECT_EQ(p.mem.prompter.MessageTexts().at(0), "Error#44,Many Bransh To M4      (Maximum = 3)");
}

TEST(Connection, FaultsAndEdges) {
    Project p;
    const std::int32_t up = p.Add({0, 0, 100, 0});
    const std::int32_t left = p.Add({100, 0, 200, 0});
    const std::int32_t right = p.Add({100, 0, 100, 100});    // leaves the same manhole
    const std::int32_t apart = p.Add({201, 0, 300, 0});      // a whole metre off: not joined
    const std::int32_t dot = p.Add({500, 500, 500, 500.05}); // ends meet: its own neighbour
    p.Line(apart).St1 = p.Line(left).St1;                    // same upstream manhole name
    ASSERT_EQ(ConnectNetwork(p.engine), ConnectOutcome::Completed);
    EXPECT_EQ(p.Link(up).Down, left);
    EXPECT_EQ(p.Link(apart).Up, 0);
    EXPECT_EQ(p.Link(dot).Up, dot);
    EXPECT_EQ(p.Link(dot).Down, dot);
    int loops = 0, names = 0;
    for (const auto& m : p.mem.marks.markers) {
        loops += m.code == 42;
        names += m.code == 47;
    }
    // The lines left and right share a start and get one mark each. The pair left and apart shares
    // a name and is reached from both sides, with two marks each time, hence four.
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(names, 4);
    int shortLines = 0;
    // Named by its manholes; its downstream one is not known yet.
    for (const auto& l : p.mem.reporter.logLines)
        shortLines += l == "  Error :Lenght in line 5<4   Press any key ...: line 5 (M5-?)";
    EXPECT_EQ(shortLines, 1);
    // Both lines that leave the one manhole are named.
    const std::string loop = "Sewer in Loop  (Error #42): line " + std::to_string(right);
    // Counts only the wording that opens with right and mentions left after it; the same pair in
    // the other order would not match.
    int named = 0;
    for (const auto& l : p.mem.reporter.logLines)
        named += l.rfind(loop, 0) == 0 && l.find(" and line " + std::to_string(left) + " (") != std::string::npos;
    EXPECT_EQ(named, 1);
}

TEST(Connection, EscKeepsTheLinksMadeSoFar) {
    Project p;
    p.Add({0, 0, 100, 0});
    p.Add({100, 0, 200, 0});
    p.Add({200, 0, 300, 0});
    MemoryServices esc(2);
    Engine e(p.data, esc.services);
    EXPECT_EQ(ConnectNetwork(e), ConnectOutcome::Cancelled);
    EXPECT_EQ(esc.reporter.status, "Ready");
    EXPECT_EQ(p.Link(1).Down, 2);
    EXPECT_EQ(p.Link(2).Down, 0);
}

TEST(Connection, LinesOfOtherPackages) {
    Project p;
    const std::int32_t i = p.Add({100, 0, 200, 0});
    p.Add({200, 0, 300, 0});
    // Outside lines count from 1 as well, so two of them need three entries. The first ends where
    // line i starts; the second starts where line i ends.
    p.data.OutsideLines.resize(3);
    auto& o1 = p.data.OutsideLines[1];
    o1.X1 = 0, o1.Y1 = 0, o1.X2 = 100, o1.Y2 = 0, o1.St1 = "OUT1";
    auto& o2 = p.data.OutsideLines[2];
    o2.X1 = 200, o2.Y1 = 0, o2.X2 = 250, o2.Y2 = 50, o2.St1 = "OUT2";
    ASSERT_EQ(ConnectNetwork(p.engine), ConnectOutcome::Completed);
    EXPECT_EQ(p.Link(i).OutUp1, 1);
    EXPECT_EQ(o1.St2.Str(), p.Line(i).St1.Str());
    EXPECT_EQ(p.Link(i).OutDown, 2);
    EXPECT_EQ(p.Line(i).St2.Str(), "OUT2    ");
}

}  // namespace
}  // namespace talvo::engine

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "cad/entities/line.h"
#include "engine/drawing_error_marks.h"

namespace talvo::engine {
namespace {

TEST(Connection, MarkersGoIntoTheDrawingAtTheLinesEnds) {
    Project p;
    cad::CadDoc doc(cad::MakeNewDrawing(cad::DxfVersion::R2013), {}, "t.dxf");
    doc.Layers().Add("ERROR");
    for (const auto& [x1, y1] : {std::pair{0.0, 100.0}, {100.0, 100.0}, {200.0, 100.0}, {100.0, 200.0}}) {
        const std::int32_t i = p.Add({x1, y1, 100, 0});
        // The drawn line ends 0.3 off the rounded record coordinates.
        const cad::Line drawn = doc.ModelSpace().AddLine({x1, y1, 0}, {100.3, 0.2, 0});
        // Ties the record to its drawn line. The record ends at (100, 0), so a marker ending at
        // (100.3, 0.2) shows that the end was taken from the drawing.
        p.data.LineEntities[static_cast<std::size_t>(i)] = drawn.Handle();
    }
    p.data.BasePoint = {-50, -50, 0};
    DrawingErrorMarks marks(doc, p.data, p.mem.prompter, p.mem.reporter);
    MemoryServices& m = p.mem;
    // Only the marks are the real ones; messages, prompts and Esc stay in memory.
    Services sv{m.reporter, m.esc, m.prompter, marks};
    Engine e(p.data, sv);
    EXPECT_EQ(ConnectNetwork(e), ConnectOutcome::OverfullJunction);
    int found = 0;
    for (const cad::Entity& ent : doc.ModelSpace().Entities()) {
        if (ent.Layer() != "ERROR") continue;
        ++found;
        const cad::Line marker(ent);
        EXPECT_EQ(marker.Color(), 44);
        EXPECT_EQ(marker.StartPoint(), (cad::Point3{-50, -50, 0}));
        EXPECT_EQ(marker.EndPoint(), (cad::Point3{100.3, 0.2, 0}));
    }
    EXPECT_EQ(found, 1);
    marks.ClearErrorMarkers();
    for (const cad::Entity& ent : doc.ModelSpace().Entities()) EXPECT_NE(ent.Layer(), "ERROR");
}

}  // namespace
}  // namespace talvo::engine
