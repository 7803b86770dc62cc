// A surveyor's sheet synchronised with the drawing's lines: the records take
// the surveyed end points manhole by manhole, so the lines stay joined as
// the drawing joins them and the check designs the same network with the
// same flows; the manholes whose points the sheet would part are named. And
// a value counts as changed only when it differs as shown.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "common/format.h"
#include "common/print_form.h"
#include "common/record_value.h"
#include "common/text.h"
#include "excel/kept_joins.h"
#include "excel/sheet_notes.h"
#include "excel/tests/test_support.h"
#include "model/end_point_index.h"
#include "test_support/survey_points.h"

namespace talvo::excel {
namespace {

using namespace testing;

using Point = talvo::testing::SurveyPoint;

// The designed town as a surveyor gives it back: the lines of
// `notSurveyed` left out, the others with their surveyed end points and
// their sizes, levels and lengths as designed.
model::ProjectData Surveyed(const model::ProjectData& designed, bool endsApart,
                            const std::set<std::int32_t>& notSurveyed) {
    model::ProjectData sheet = designed;
    sheet.LineCount = 0;
    for (const auto& [j, p] : talvo::testing::SurveyEndPoints(designed, endsApart, notSurveyed)) {
        model::SewerLine s = designed.SewerLines[static_cast<std::size_t>(j)];
        s.X1 = p[0], s.Y1 = p[1], s.X2 = p[2], s.Y2 = p[3];
        sheet.SewerLines[static_cast<std::size_t>(++sheet.LineCount)] = s;
    }
    return sheet;
}

// The town's manholes: the ends (line, start?) that meet at each drawing point, in line order.
std::map<Point, std::vector<std::pair<std::int32_t, bool>>> Manholes(const model::ProjectData& d) {
    std::map<Point, std::vector<std::pair<std::int32_t, bool>>> at;
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        at[{s.X1, s.Y1}].emplace_back(j, true);
        at[{s.X2, s.Y2}].emplace_back(j, false);
    }
    return at;
}

Point EndOf(const model::SewerLine& s, bool start) { return start ? Point{s.X1, s.Y1} : Point{s.X2, s.Y2}; }

// One point at a record's precision: a surveyed coordinate within half a
// millimetre of the record's is the record's own, and leaves it as it is.
bool SamePoint(Point a, Point b) {
    return common::SameDistance(a.first, b.first) && common::SameDistance(a.second, b.second);
}

// Every line joined as designed, with its designed size and flow.
void ExpectNetworkAsDesigned(const model::ProjectData& designed, const model::ProjectData& d) {
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        SCOPED_TRACE(LineName(d.SewerLines[static_cast<std::size_t>(j)]));
        const model::LineLink& was = designed.LineLinks[static_cast<std::size_t>(j)];
        const model::LineLink& now = d.LineLinks[static_cast<std::size_t>(j)];
        EXPECT_EQ((std::array{now.Up, now.Up2, now.Up3, now.Down}), (std::array{was.Up, was.Up2, was.Up3, was.Down}));
        EXPECT_EQ(d.SewerLines[static_cast<std::size_t>(j)].Dia, designed.SewerLines[static_cast<std::size_t>(j)].Dia);
        const float q = designed.LineResults[static_cast<std::size_t>(j)].Qd;
        EXPECT_NEAR(d.LineResults[static_cast<std::size_t>(j)].Qd, q, 1e-4 * q);
    }
}

std::string Distance(double v) { return std::string(common::Trim(common::FormatNumber(v, 2))); }

// Each manhole surveyed once with some lines not surveyed, and each pipe end
// surveyed apart: the records take every surveyed point that keeps the
// joins, the lines stay joined as drawn, and the check gives every line its
// designed size and flow. A line end the sheet gave no point follows its
// manhole as surveyed; a manhole whose ends the sheet gives apart keeps the
// drawing's points and is named with how far apart they lie.
TEST(Survey, SurveyedEndPointsKeepTheNetworkAsDrawn) {
    const fs::path dir = Scratch("survey");
    const model::ProjectData designed = DesignedNetwork(40, 9);
    const std::set<std::int32_t> notSurveyed = talvo::testing::InteriorLines(designed, 3);
    ASSERT_EQ(notSurveyed.size(), 3u);
    const auto manholes = Manholes(designed);
    for (const bool endsApart : {false, true}) {
        SCOPED_TRACE(endsApart ? "each pipe end surveyed apart" : "each manhole surveyed once");
        const model::ProjectData sheet = Surveyed(designed, endsApart, notSurveyed);
        const fs::path book = OpenpyxlBook(dir, endsApart ? "ends" : "manholes",
                                           "{\"sheets\": [{\"name\": \"Lines\", \"rows\": " +
                                               NetworkSheetRows(sheet) + "}]}");
        Bench b(designed);
        b.DrawLines();
        ExchangeRequest r = Request(book, ExchangeMode::X1Y1X2Y2);
        ExcelContext ctx = b.Context();
        const ExchangeResult result = RunExchange(ctx, r);
        ASSERT_EQ(result.outcome, ExchangeOutcome::Completed) << b.reporter.log;
        EXPECT_EQ(result.matched, designed.LineCount - 3);
        ASSERT_TRUE(b.Logged("Qsolve...")) << b.reporter.log;
        const model::ProjectData& d = b.data;
        ExpectNetworkAsDesigned(designed, d);

        // Where each end lies: the sheet's point, its manhole's surveyed
        // point, or the drawing's where the sheet's points lie apart.
        std::map<std::int32_t, std::int32_t> rowOf;   // line -> position in the sheet
        for (std::int32_t j = 1, k = 0; j <= designed.LineCount; ++j)
            if (!notSurveyed.count(j)) rowOf[j] = ++k;
        std::vector<std::string> parted;
        std::int32_t followed = 0;
        for (const auto& [drawn, ends] : manholes) {
            std::vector<Point> surveyed;
            for (const auto& [j, start] : ends)
                if (rowOf.count(j)) surveyed.push_back(EndOf(sheet.SewerLines[static_cast<std::size_t>(rowOf[j])], start));
            double gap = 0;
            for (const Point& p : surveyed)
                for (const Point& q : surveyed) gap = std::max(gap, std::hypot(p.first - q.first, p.second - q.second));
            bool apart = false;
            for (const Point& p : surveyed)
                for (const Point& q : surveyed)
                    apart = apart || !model::EndsMeet(p.first, p.second, q.first, q.second);
            std::string lines;
            for (const auto& [j, start] : ends) {
                const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
                const Point at = EndOf(s, start);
                lines += (lines.empty() ? "" : ", ") + LineName(s);
                if (apart)
                    EXPECT_EQ(at, drawn) << "an end of a manhole kept as drawn";
                else if (rowOf.count(j))
                    EXPECT_TRUE(SamePoint(at, EndOf(sheet.SewerLines[static_cast<std::size_t>(rowOf[j])], start)));
                else if (!surveyed.empty()) {
                    EXPECT_TRUE(SamePoint(at, surveyed.front())) << "an end without a point follows its manhole";
                    ++followed;
                }
            }
            if (apart) {
                const model::SewerLine& first = d.SewerLines[static_cast<std::size_t>(ends.front().first)];
                const std::string name(common::Trim((ends.front().second ? first.St1 : first.St2).Content()));
                parted.push_back("  manhole " + name + " (lines " + lines + "): the sheet's points lie up to " +
                                 Distance(gap) + " apart");
            }
        }
        if (!endsApart) {
            EXPECT_TRUE(parted.empty());
            EXPECT_EQ(followed, 6);
            EXPECT_TRUE(b.Logged("Syncronize: 6 line ends the sheet gave no point follow their manhole as surveyed, "
                                 "so the lines stay joined:"))
                << b.reporter.log;
        } else {
            ASSERT_GE(parted.size(), 10u);
            const std::string heading = "Syncronize: at " + std::to_string(parted.size()) +
                                        " manholes the sheet's end points would part lines the drawing joins or join "
                                        "lines it keeps apart; the lines there keep their end points, joined as drawn:";
            const auto& log = b.reporter.logLines;
            const auto at = std::find(log.begin(), log.end(), heading);
            ASSERT_NE(at, log.end()) << b.reporter.log;
            // Every one named, each with how far apart its points lie.
            ASSERT_GT(log.end() - at, static_cast<std::ptrdiff_t>(parted.size()));
            const std::set<std::string> listed(at + 1, at + 1 + static_cast<std::ptrdiff_t>(parted.size()));
            EXPECT_EQ(listed, std::set<std::string>(parted.begin(), parted.end()));
            const auto after = at + 1 + static_cast<std::ptrdiff_t>(parted.size());
            EXPECT_TRUE(after == log.end() || !after->starts_with("  ")) << *after;
        }
        EXPECT_EQ(b.reporter.log.find("the check chose the size"), std::string::npos) << b.reporter.log;

        // A Solve on the records the survey left designs the same network.
        engine::MemoryServices sv;
        ASSERT_TRUE(engine::Solve(b.data, sv.services).completed);
        ExpectNetworkAsDesigned(designed, b.data);
    }
}

// The rule manhole by manhole, on three lines that meet at B and one that
// starts at F, 1 away from B: the sheet's points taken where they agree
// (an end without one follows), kept where they lie apart, kept where they
// would meet another manhole's ends, and a line of another package that
// ends at B holds its point.
TEST(Survey, ManholesTakeTheSheetsPointsOnlyWhereTheyKeepTheirJoins) {
    struct Given {
        std::int32_t line;
        bool start;
        float x, y;
    };
    struct Case {
        const char* what;
        bool outsideLine;
        std::vector<Given> sheet;
        std::vector<Given> moved;   // ends that end up away from where they were
        std::vector<std::string> log;
    };
    const std::string partedHead = " the sheet's end points would part lines the drawing joins or join lines it keeps "
                                   "apart; the lines there keep their end points, joined as drawn:";
    const Case cases[] = {
        {"agreeing points taken; the end without one follows",
         false,
         {{1, false, 50.2f, 0.1f}, {2, true, 50.25f, 0.12f}},
         {{1, false, 50.2f, 0.1f}, {2, true, 50.25f, 0.12f}, {3, false, 50.2f, 0.1f}},
         {"Syncronize: 1 line end the sheet gave no point follows its manhole as surveyed, so the lines stay joined:",
          "  line D - B, downstream end: moved 0.22 to manhole B as surveyed"}},
        {"points apart kept as drawn; a lone end takes its point",
         false,
         {{1, false, 50.2f, 0}, {2, true, 50, 0.25f}, {1, true, 0.1f, 0.1f}},
         {{1, true, 0.1f, 0.1f}},
         {"Syncronize: at 1 manhole" + partedHead,
          "  manhole B (lines A - B, B - C, D - B): the sheet's points lie up to 0.32 apart"}},
        {"points that would meet another manhole kept as drawn",
         false,
         {{1, false, 50.5f, 0}, {2, true, 50.5f, 0}, {4, true, 50.55f, 0}},
         {},
         {"Syncronize: at 2 manholes" + partedHead,
          "  manhole B (lines A - B, B - C, D - B): the sheet's points would meet those of manhole F",
          "  manhole F (lines F - G): the sheet's points would meet those of manhole B"}},
        {"another package's line holds its point",
         true,
         {{1, false, 50.2f, 0}, {2, true, 50.2f, 0}},
         {},
         {"Syncronize: at 1 manhole" + partedHead,
          "  manhole B (lines A - B, B - C, D - B, X - B of another package): the sheet's points lie up to 0.20 "
          "apart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::ProjectData d;
        d.AllocateLines(4, c.outsideLine ? 5 : 4);
        d.LineCount = 4;
        const auto line = [&](std::int32_t j, const char* from, const char* to, float x1, float y1, float x2, float y2) {
            model::SewerLine& s = j > 0 ? d.SewerLines[static_cast<std::size_t>(j)] : d.OutsideLines[1];
            s.St1 = from;
            s.St2 = to;
            s.X1 = x1, s.Y1 = y1, s.X2 = x2, s.Y2 = y2;
        };
        line(1, "A", "B", 0, 0, 50, 0);
        line(2, "B", "C", 50, 0, 100, 0);
        line(3, "D", "B", 50, 40, 50, 0);
        line(4, "F", "G", 51, 0, 51, -50);
        if (c.outsideLine) line(0, "X", "B", 50, -40, 50, 0);
        const model::ProjectData drawn = d;

        KeptJoins joins(d);
        std::vector<std::uint8_t> given(5, 0);
        for (const Given& g : c.sheet) {
            model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(g.line)];
            (g.start ? s.X1 : s.X2) = g.x;
            (g.start ? s.Y1 : s.Y2) = g.y;
            given[static_cast<std::size_t>(g.line)] |= g.start ? KeptJoins::kStartGiven : KeptJoins::kEndGiven;
        }
        joins.Keep(d, given);
        cad::MemoryReporter reporter;
        joins.Log(reporter);
        EXPECT_EQ(reporter.logLines, c.log);
        for (std::int32_t j = 1; j <= 4; ++j)
            for (const bool start : {true, false}) {
                Point want = EndOf(drawn.SewerLines[static_cast<std::size_t>(j)], start);
                for (const Given& m : c.moved)
                    if (m.line == j && m.start == start) want = {m.x, m.y};
                EXPECT_EQ(EndOf(d.SewerLines[static_cast<std::size_t>(j)], start), want) << j << (start ? " start" : " end");
            }
        if (c.outsideLine) {
            EXPECT_EQ(EndOf(d.OutsideLines[1], false), EndOf(drawn.OutsideLines[1], false));
        }
    }
}

// A value within a few steps of `v` whose neighbour reads as it does, to
// the 7 digits shown, and that neighbour: what a level worked out in double
// precision, or saved by another program, gives back.
std::pair<float, float> ReadsAlike(float v) {
    const auto shown = [](float x) { return common::PlainForm(x, common::Precision::Single); };
    for (int k = 0; k < 64; ++k, v = std::nextafter(v, INFINITY))
        for (const float w : {std::nextafter(v, INFINITY), std::nextafter(v, -INFINITY)})
            if (shown(w) == shown(v)) return {v, w};
    ADD_FAILURE() << v;
    return {v, v};
}

// A cell that reads as the line's value, as shown, is the line's value: it
// changes no record, is neither counted nor listed, and no check names it as
// changed; a value that differs as shown is counted and listed. A sheet of
// such cells alone leaves a designed network as it was, unchecked.
TEST(Synchronise, OnlyValuesThatDifferAsShownAreCounted) {
    const fs::path dir = Scratch("as-shown");
    model::ProjectData designed = DesignedNetwork(10, 5);
    {
        // A design's times hold for the lines it was made on: design them
        // as every bench below draws them (a new drawing gives the same
        // handles), so that the check keeps the design's times.
        Bench drawn(designed);
        drawn.DrawLines();
        designed.LineEntities = drawn.data.LineEntities;
        engine::MemoryServices sv;
        ASSERT_TRUE(engine::Solve(designed, sv.services).completed);
    }
    const auto& line = designed.SewerLines;
    struct Cell {
        std::int32_t line;
        int column;   // from 0 = column A
        float model::SewerLine::*field;
        bool differs;
    };
    const Cell cells[] = {
        {2, 13, &model::SewerLine::InvUp, false},  {3, 11, &model::SewerLine::Slope, false},
        {4, 2, &model::SewerLine::GrUp, false},    {5, 14, &model::SewerLine::InvDown, false},
        {6, 18, &model::SewerLine::X1, false},     {7, 4, &model::SewerLine::Len, false},
        {8, 13, &model::SewerLine::InvUp, true},   {9, 4, &model::SewerLine::Len, true},
    };
    // The lines' values moved by a few of their last bits where needed, so
    // that each has a neighbour the sheet can give.
    std::map<std::int32_t, float> nearValue;
    for (const Cell& c : cells) {
        if (c.differs) continue;
        float& v = designed.SewerLines[static_cast<std::size_t>(c.line)].*c.field;
        std::tie(v, nearValue[c.line]) = ReadsAlike(v);
    }
    for (const bool withChanges : {false, true}) {
        SCOPED_TRACE(withChanges ? "near values and real changes" : "near values only");
        std::map<int, std::map<int, std::string>> sheetCells;
        std::vector<std::string> listed;
        for (const Cell& c : cells) {
            if (c.differs && !withChanges) continue;
            const float was = line[static_cast<std::size_t>(c.line)].*c.field;
            const float now = c.differs ? was + 0.5f : nearValue[c.line];
            ASSERT_NE(now, was);
            sheetCells[c.line][c.column] = Number(now);
            if (c.differs)
                listed.push_back("  row " + std::to_string(c.line + 2) + ", column " + ColumnLetters(c.column + 1) +
                                 " (" + (c.column == 4 ? "Length" : "Inv. El1") + "): line " + LineName(line[c.line]) +
                                 ", " + common::PlainForm(was, common::Precision::Single) + " to " +
                                 common::PlainForm(now, common::Precision::Single));
        }
        const fs::path book = OpenpyxlBook(dir, withChanges ? "changes" : "near", SheetWithCells(designed, sheetCells));
        Bench b(designed);
        b.data.SolveState = 2;
        b.DrawLines();
        ExchangeRequest r = Request(book, ExchangeMode::FromTo);
        ExcelContext ctx = b.Context();
        const ExchangeResult result = RunExchange(ctx, r);
        ASSERT_EQ(result.outcome, ExchangeOutcome::Completed) << b.reporter.log;
        EXPECT_EQ(result.changed, static_cast<std::int32_t>(listed.size()));
        const auto& log = b.reporter.logLines;
        if (listed.empty()) {
            EXPECT_TRUE(b.Logged("Syncronize: sheet \"Lines\" changed no value of the lines")) << b.reporter.log;
            EXPECT_TRUE(b.Logged("Syncronize: the lines keep the design they hold; nothing to check again"));
            for (std::int32_t j = 1; j <= designed.LineCount; ++j)
                EXPECT_TRUE(b.data.SewerLines[static_cast<std::size_t>(j)] == line[static_cast<std::size_t>(j)]) << j;
            continue;
        }
        const auto head = std::find(log.begin(), log.end(), "Syncronize: 2 values of sheet \"Lines\" changed the lines:");
        ASSERT_NE(head, log.end()) << b.reporter.log;
        ASSERT_GE(log.end() - head, 3);
        EXPECT_EQ(std::vector<std::string>(head + 1, head + 3), listed);
        // The near values stay the lines' own through the check: none is
        // named as a value the check changed from the one the sheet gave.
        // (The check designs the lines below the real changes anew, and
        // names what it moves there by a millimetre or more.)
        for (const Cell& c : cells) {
            if (c.differs) continue;
            const std::string name = LineName(line[static_cast<std::size_t>(c.line)]);
            const std::string named = c.field == &model::SewerLine::InvUp     ? "Upstream invert of line "
                                      : c.field == &model::SewerLine::InvDown ? "Downstream invert of line "
                                      : c.field == &model::SewerLine::Slope   ? "Slope of line "
                                                                              : "";
            if (named.empty()) continue;
            for (const std::string& l : log)
                EXPECT_FALSE(l.starts_with(named + name + " ") && l.find("changed by the check") != std::string::npos)
                    << l;
        }
        EXPECT_EQ(b.data.SewerLines[7].Len, line[7].Len);
    }
}

}  // namespace
}  // namespace talvo::excel
