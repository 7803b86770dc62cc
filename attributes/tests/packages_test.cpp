// Set Package and the package scan.

#include <gtest/gtest.h>

#include "attributes/drawing_ops.h"
#include "attributes/packages.h"
#include "attributes/pipe_labels.h"
#include "attributes/placement.h"
#include "cad/dxf/dxf_io.h"
#include "cad/entities/line.h"
#include "cad/procedures/error_markers.h"
#include "test_support/attribute_fixture.h"

namespace talvo::attributes {
namespace {

using testing::Bench;

std::string Code(const cad::Entity& l) {
    const cad::XDataList g = l.GetXData("PACKAGE");
    return g.Size() > 1 ? g.values[1].ToText() : "<none>";
}

TEST(PackageCode, TakesWhatFollowsTheFirstEquals) {
    EXPECT_EQ(PackageCode("pack=12"), "12");
    EXPECT_EQ(PackageCode("PACK= 3"), " 3");
    EXPECT_EQ(PackageCode("Pack=A=B"), "A=B");
    EXPECT_EQ(PackageCode("PACKAGE 3"), std::nullopt);
    EXPECT_EQ(PackageCode("PACK"), std::nullopt);
}

TEST(SetPackage, GivesEachLineTheCodeOfThePolygonHoldingItsMidpoint) {
    Bench b;
    b.Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, "Package");
    b.Outline({{50, 0}, {150, 0}, {150, 100}, {50, 100}}, "Package");   // later: wins the overlap
    b.Outline({{200, 0}, {300, 0}, {300, 100}, {200, 100}}, "Package"); // no text yet
    b.Outline({{400, 0}, {500, 0}, {500, 100}, {400, 100}}, "Package"); // another text only
    cad::Text t1 = b.Text("pack=12", {10, 90, 0}, "Package");
    cad::Text t1b = b.Text("PACK=99", {20, 80, 0}, "Package");        // second in the polygon: unused
    b.Text("PACK= 3", {120, 90, 0}, "Package");
    b.Text("PACKAGE 3", {420, 90, 0}, "Package");
    cad::Line a = b.NetworkLine({10, 50, 0}, {30, 50, 0}, 1);
    cad::Line both = b.NetworkLine({60, 50, 0}, {80, 50, 0}, 2);
    cad::Line none = b.NetworkLine({210, 50, 0}, {230, 50, 0}, 3);
    cad::Line other = b.NetworkLine({410, 50, 0}, {430, 50, 0}, 4);
    cad::Line outside = b.NetworkLine({610, 50, 0}, {630, 50, 0}, 5);
    cad::Line edit = b.NetworkLine({10, 20, 0}, {30, 20, 0}, 6, "EDIT");
    cad::Text note = b.Text("note", {15, 50, 0}, "SEWER", 0.01);
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Done);

    EXPECT_EQ(Code(a), "12");
    EXPECT_EQ(Code(both), " 3");
    EXPECT_EQ(Code(none), "*");
    EXPECT_EQ(Code(other), "*");
    EXPECT_EQ(Code(outside), "0");
    EXPECT_EQ(Code(edit), "<none>");
    EXPECT_EQ(a.GetXData("PACKAGE").Size(), 21u);
    EXPECT_EQ(t1.Color(), 110);
    EXPECT_EQ(t1b.Color(), cad::kColorByLayer);
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{210, 2}}));
    // A placeholder only where the polygon held no text; the markers are gone.
    std::vector<std::string> texts;
    for (const cad::Entity& e : b.On("TEXT", "Package")) texts.push_back(cad::Text(e).TextString());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Pack=*"), 1);
    EXPECT_EQ(b.On("TEXT", "SEWER").size(), 1u);
    EXPECT_FALSE(note.Erased());

    // The scan: codes in the order met, each once; the EDIT line adds nothing.
    const PackageList list = ScanPackages(ctx);
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"All", "12", " 3", "*", "0"}));
    EXPECT_EQ(b.data.PathCount, 1);
}

// Without an outline the run has nothing to code: it says so in one line
// and not that it ended, names the codes it took from lines that had one,
// and Esc held through it stops it before any line changes.
TEST(SetPackage, WithoutAnOutlineSaysItFoundNothingToDoOrItsStop) {
    const std::string none =
        "no package outline was found (a polyline of three or more vertices on layer \"Package\")";
    struct Case {
        const char* what;
        bool twoVertexPolyline;
        const char* codeBefore;   // nullptr: the line has no package group yet
        bool esc;
        std::string said;
        const char* codeAfter;
    } cases[] = {
        {"no polyline", false, nullptr, false,
         "Set Package found nothing to do: " + none + "; every line of SEWER has the package code 0", "0"},
        {"a polyline of two vertices", true, "0", false,
         "Set Package found nothing to do: " + none +
             "; 1 polyline there with fewer vertices passed over; every line of SEWER has the package code 0",
         "0"},
        {"a line coded by an earlier run", false, "4", false,
         "Set Package: " + none + "; 1 line of SEWER that had another package code has the code 0 now, and no "
                                  "line is in a package",
         "0"},
        {"Esc held", false, "4", true,
         "Cancel: Set Package stopped before it coded a line: every line of SEWER keeps the package it had, and its "
         "marker texts are erased; run Set Package again",
         "4"},
    };
    for (const Case& c : cases) {
        Bench b;
        if (c.twoVertexPolyline) b.Outline({{0, 0}, {100, 0}}, "Package");
        cad::Line l = b.NetworkLine({10, 50, 0}, {30, 50, 0}, 1);
        if (c.codeBefore) {
            cad::XDataList g;
            g.codes = {1001, model::kTextCode};
            g.values.emplace_back(model::kPackageApp);
            g.values.emplace_back(c.codeBefore);
            l.SetXData(g);
        }
        if (c.esc) b.esc = cad::ScriptedEscPoll(1);
        AttributeContext ctx = b.Context();
        EXPECT_EQ(AssignPackagesFromPolygons(ctx), c.esc ? CommandOutcome::Cancelled : CommandOutcome::Done)
            << c.what;
        EXPECT_EQ(Code(l), c.codeAfter) << c.what;
        EXPECT_TRUE(b.Markers().empty()) << c.what;
        EXPECT_TRUE(b.On("TEXT", "SEWER").empty()) << c.what << ": marker texts left";
        EXPECT_EQ(b.reporter.logLines, std::vector<std::string>{c.said}) << c.what;
    }
}

// Set Package one entity at a time: each line's reset group and midpoint
// marker, then per polygon its code written through each marker's lines.
void SetPackagesStepByStep(AttributeContext& ctx) {
    cad::CadDoc& doc = ctx.doc;
    EnsureLayer(doc, cad::kErrorLayer);
    cad::XDataList reset;
    reset.codes.push_back(1001);
    reset.values.emplace_back(model::kPackageApp);
    for (int k = 1; k <= kPackageItems; ++k) {
        reset.codes.push_back(model::kTextCode);
        reset.values.emplace_back("0");
    }
    for (cad::Entity& e : SelectAll(doc, "S", TypeOn("LINE", ctx.sewerLayer))) {
        cad::Line l(e);
        l.SetXData(reset);
        const cad::Point3 s = l.StartPoint(), t = l.EndPoint();
        cad::Text m = doc.ModelSpace().AddText("Pack", {(s.x + t.x) / 2, (s.y + t.y) / 2, (s.z + t.z) / 2}, 0.01);
        m.SetLayer(ctx.sewerLayer);
        TagAsMade(m, "PACKAGE");
    }
    EnsureLayer(doc, "TEMP");
    auto isMarker = [](const cad::Entity& e) {
        const cad::XDataList g = e.GetXData(kMadeApp);
        return g.Size() > 1 && g.values[1].ToText() == "PACKAGE";
    };
    for (const cad::Entity& polygon : SelectAll(doc, "S", {{0, "LWPOLYLINE"}, {8, "Package"}})) {
        const OutlinePlacement at = PlaceInOutline(PolylineVertices(polygon), PlacementRule::Package);
        std::string code = "*";
        const auto texts = SelectInsidePolygon(doc, "S", at.vertices, TypeOn("TEXT", kPackageLayer));
        if (texts.empty()) {
            EnsureLayer(doc, "package");
            doc.ModelSpace().AddText("Pack=*", at.point, 1).SetLayer("package");
        }
        for (const cad::Entity& t : texts)
            if (auto c = PackageCode(cad::Text(t).TextString())) {
                code = *c;
                cad::Entity(t).SetColor(110);
                break;
            }
        for (const cad::Entity& e : SelectInsidePolygon(doc, "S", at.vertices, TypeOn("TEXT", ctx.sewerLayer))) {
            if (!isMarker(e)) continue;
            cad::Text m(e);
            m.SetTextString(code);
            for (cad::Entity& l : LinesAtLabel(ctx, m.InsertionPoint())) {
                cad::XDataList g = l.GetXData(model::kPackageApp);
                if (g.Size() < 2) g = reset;
                g.values[1] = cad::XValue(code);
                l.SetXData(g);
            }
        }
    }
    for (cad::Entity& e : SelectAll(doc, "S", TypeOn("LINE", ctx.sewerLayer))) {
        const cad::XDataList g = e.GetXData(model::kPackageApp);
        if (g.Size() > 1 && model::ItemText(g.values[1]) == "*")
            model::MarkError(ctx, cad::Line(e).StartPoint(), 210, "Set PACKAGE Error (Error #210)");
    }
    for (cad::Entity& e : SelectAll(doc, "S", TypeOn("LINE", "temp"))) e.Erase();
    for (cad::Entity& e : SelectAll(doc, "S", TypeOn("TEXT", ctx.sewerLayer)))
        if (isMarker(e)) e.Erase();
}

// The groups made ready once and the markers built whole leave the drawing
// the steps one entity at a time leave: the same groups, the same handles
// (the markers take theirs before they go), placeholders and error marks.
// Lines cross near their midpoints, so a marker finds more than its own line.
TEST(SetPackage, LeavesTheDrawingTheStepsOneByOneLeave) {
    auto build = [](Bench& b) {
        b.Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, "Package");
        b.Outline({{50, 0}, {150, 0}, {150, 100}, {50, 100}}, "Package");
        b.Outline({{200, 0}, {300, 0}, {300, 100}, {200, 100}}, "Package");
        b.Text("pack=12", {10, 90, 0}, "Package");
        b.Text("PACK= 3", {120, 90, 0}, "Package");
        int address = 1;
        for (double x : {10.0, 40.0, 70.0, 95.0, 210.0, 260.0, 610.0}) {
            b.NetworkLine({x, 50, 0}, {x + 20, 50, 0}, address++);
            b.NetworkLine({x + 10, 45, 0}, {x + 10, 55, 0}, address++);   // crosses the midpoint above
        }
        b.Line({5, 5, 0}, {6, 6, 0}, "temp");
    };
    Bench byCommand;
    build(byCommand);
    AttributeContext ctx = byCommand.Context();
    ASSERT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Done);

    Bench bySteps;
    build(bySteps);
    AttributeContext steps = bySteps.Context();
    SetPackagesStepByStep(steps);
    EXPECT_EQ(cad::WriteDxfText(byCommand.doc->drawing()), cad::WriteDxfText(bySteps.doc->drawing()));
    EXPECT_EQ(byCommand.Markers(), (std::map<int, int>{{210, 4}}));
}

// The polygons' own lookup answers as the drawing's selections do. A
// marker's new text is longer: near the edge of a later polygon it no
// longer lies inside it, and its line keeps the first code.
TEST(SetPackage, LookupLeavesTheDrawingTheSelectionsLeave) {
    const std::string longCode(40, 'L');
    auto build = [&](Bench& b) {
        b.Outline({{0, 0}, {200, 0}, {200, 100}, {0, 100}}, "Package");
        b.Outline({{50, 0}, {150, 0}, {150, 100}, {50, 100}}, "Package");
        b.Outline({{155, 0}, {300, 0}, {300, 100}, {155, 100}}, "Package");   // no text: a placeholder
        b.Outline({{160, 80}, {200, 80}, {200, 99}, {160, 99}}, "Package");   // finds that placeholder
        b.Text("PACK=" + longCode, {10, 90, 0}, "Package");
        b.Text("pack=2", {60, 90, 0}, "Package");
        b.Text("note", {70, 50, 0}, "SEWER", 0.01);   // an engineer's text, no marker
        int address = 1;
        for (double x : {10.0, 60.0, 140.0, 160.0, 250.0, 400.0}) {
            b.NetworkLine({x, 30, 0}, {x + 20, 30, 0}, address++);
            b.NetworkLine({x + 10, 25, 0}, {x + 10, 35, 0}, address++);   // crosses the midpoint above
        }
        b.NetworkLine({149.8, 90, 0}, {150.0, 90, 0}, address++);        // marker 0.1 inside the second
        b.NetworkLine({165, 90, 0}, {185, 90, 0}, address++);
        b.Line({5, 5, 0}, {6, 6, 0}, "temp");
    };
    Bench shared;
    build(shared);
    AttributeContext ctx = shared.Context();
    ASSERT_EQ(AssignPackagesFromPolygons(ctx, LookupWay::Shared), CommandOutcome::Done);

    Bench perQuestion;
    build(perQuestion);
    AttributeContext asked = perQuestion.Context();
    ASSERT_EQ(AssignPackagesFromPolygons(asked, LookupWay::PerQuestion), CommandOutcome::Done);
    EXPECT_EQ(cad::WriteDxfText(shared.doc->drawing()), cad::WriteDxfText(perQuestion.doc->drawing()));

    std::vector<std::string> codes;
    for (const cad::Entity& l : shared.On("LINE", "SEWER")) codes.push_back(Code(l));
    const std::string L = longCode;
    EXPECT_EQ(codes, (std::vector<std::string>{L, L, "2", "2", L, L, "*", "*", "*", "*", "0", "0", L, "*"}));
    std::vector<std::string> texts;
    for (const cad::Entity& e : shared.On("TEXT", "Package")) texts.push_back(cad::Text(e).TextString());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Pack=*"), 1);
}

TEST(ScanPackages, ListsCodesOnceAndStopsOnEsc) {
    Bench b;
    int address = 1;
    for (const char* code : {"1", "2", "1", "0", "All"}) {
        cad::Line l = b.NetworkLine({address * 10.0, 0, 0}, {address * 10.0 + 5, 0, 0}, address);
        ++address;
        l.SetXData({1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue(code)});
    }
    AttributeContext ctx = b.Context();
    EXPECT_EQ(ScanPackages(ctx).entries, (std::vector<std::string>{"All", "1", "2", "0"}));

    b.esc = cad::ScriptedEscPoll(3);
    const PackageList cut = ScanPackages(ctx);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.entries, (std::vector<std::string>{"All", "1", "2"}));
    EXPECT_EQ(b.reporter.status, "Ready");
}

// Codes of every kind an item can hold list as the whole group read gives
// them: a real in its plain form, an integer, a text as it is (a number's
// digits included), the group's name spelt otherwise; a line without a
// code, or without the group, adds nothing.
TEST(ScanPackages, ListsEachCodeAsTheWholeGroupReadsIt) {
    Bench b;
    const std::vector<std::pair<std::vector<int>, std::vector<cad::XValue>>> groups = {
        {{1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue("A1")}},
        {{1001, 1040}, {cad::XValue("package"), cad::XValue(2.5)}},
        {{1001, 1070}, {cad::XValue(" Package "), cad::XValue(std::int16_t{7})}},
        {{1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue("2.50")}},
        {{1001, 1040, 1000}, {cad::XValue("PACKAGE"), cad::XValue(1e-7), cad::XValue("x")}},
        {{1001, 1010}, {cad::XValue("PACKAGE"), cad::XValue(cad::Point3{1, 2, 3})}},
        {{1001}, {cad::XValue("PACKAGE")}},
        {{}, {}},
        {{1001, 1000}, {cad::XValue("PACKAGE"), cad::XValue("A1")}},
    };
    std::vector<std::string> plain = {"All"};
    int address = 1;
    for (const auto& [codes, values] : groups) {
        cad::Line l = b.NetworkLine({address * 10.0, 0, 0}, {address * 10.0 + 5, 0, 0}, address);
        ++address;
        if (!codes.empty()) l.SetXData(codes, values);
        const cad::XDataList g = l.GetXData(model::kPackageApp);
        if (g.Size() < 2) continue;
        const std::string code = model::ItemText(g.values[1]);
        if (std::find(plain.begin(), plain.end(), code) == plain.end()) plain.push_back(code);
    }
    AttributeContext ctx = b.Context();
    const PackageList list = ScanPackages(ctx);
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(list.entries, plain);
    EXPECT_EQ(plain.size(), 7u);   // "All" and six codes
}

// The codes are written only once every outline is done: a re-run stopped
// on its second outline, after lines of both were reached, leaves every
// line's package as the last full run gave it, erases its markers and
// says so once.
TEST(SetPackage, EscLeavesEveryLinesPackageAsItWas) {
    Bench b;
    b.Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, "Package");
    b.Outline({{200, 0}, {300, 0}, {300, 100}, {200, 100}}, "Package");
    cad::Text first = b.Text("PACK=5", {10, 90, 0}, "Package");
    cad::Text second = b.Text("PACK=6", {210, 90, 0}, "Package");
    std::vector<cad::Line> lines;
    for (double x : {10.0, 40.0, 70.0, 210.0, 240.0, 270.0})
        lines.push_back(b.NetworkLine({x, 50, 0}, {x + 20, 50, 0}, static_cast<int>(lines.size()) + 1));
    AttributeContext ctx = b.Context();
    ASSERT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Done);
    std::vector<std::string> before;
    for (const cad::Line& l : lines) before.push_back(Code(l));
    ASSERT_EQ(before, (std::vector<std::string>{"5", "5", "5", "6", "6", "6"}));

    // The engineer renumbers both packages; polls: the first outline, its
    // three lines, the second outline, then its lines.
    first.SetTextString("PACK=7");
    second.SetTextString("PACK=8");
    b.esc = cad::ScriptedEscPoll(7);
    b.reporter.logLines.clear();
    EXPECT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Cancelled);
    std::vector<std::string> after;
    for (const cad::Line& l : lines) after.push_back(Code(l));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(b.On("TEXT", "SEWER").empty()) << "marker texts left";
    EXPECT_EQ(b.reporter.status, "Ready");
    EXPECT_EQ(b.reporter.logLines,
              (std::vector<std::string>{"Cancel: Set Package stopped at package outline 2 of 2 before it coded a "
                                        "line: every line of SEWER keeps the package it had, and its marker texts "
                                        "are erased; run Set Package again"}));
}

}  // namespace
}  // namespace talvo::attributes
