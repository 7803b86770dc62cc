// The sample town's road, then Elv-set and Set Package run again and
// stopped late: the drawing keeps what the next command reads (the
// ground-level texts, every line's package), and the stop is said once.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attributes/drawing_ops.h"
#include "attributes/ground_check.h"
#include "attributes/ground_levels.h"
#include "attributes/packages.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "test_support/attribute_fixture.h"
#include "test_support/sample_road.h"

namespace talvo::attributes {
namespace {

using testing::Bench;

std::vector<std::string> CancelLines(const cad::MemoryReporter& r) {
    std::vector<std::string> out;
    for (const std::string& l : r.logLines)
        if (l.rfind("Cancel", 0) == 0) out.push_back(l);
    return out;
}

// The ground-level texts: where each stands and what it reads.
std::multimap<std::string, std::string> GroundTexts(Bench& b) {
    std::multimap<std::string, std::string> out;
    for (const cad::Entity& e : b.On("TEXT", "GELV")) {
        const cad::Text t(e);
        out.emplace(std::to_string(t.InsertionPoint().x) + "," + std::to_string(t.InsertionPoint().y),
                    t.TextString());
    }
    return out;
}

// The sample drawing opened, with the bench around it.
struct CapturedSample {
    CapturedSample() : doc(app.Open(testing::SampleDrawing())), b(doc) {}
    AttributeContext Context() { return {app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data}; }

    cad::CadApp app;
    cad::CadDoc& doc;
    Bench b;
};

// Elv-set again on the levelled town whose line starts lost their levels
// (as Data Reset leaves them), stopped at its last line end: no text and
// no level changed, and Gelv gives every line end its level from the texts.
TEST(SampleStops, ElvSetStoppedLateKeepsTheGroundLevelTexts) {
    if (!std::filesystem::exists(testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    CapturedSample sample;
    Bench& b = sample.b;
    ASSERT_NO_FATAL_FAILURE(testing::Capture(sample.app, sample.doc, b));
    AttributeContext ctx = sample.Context();
    ElvSetCounts counts;
    ASSERT_EQ(InterpolateGroundLevels(ctx, "20", &counts), CommandOutcome::Done);
    ASSERT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Done);
    const auto texts = GroundTexts(b);
    ASSERT_GE(texts.size(), static_cast<std::size_t>(counts.total));   // one per level point at least
    for (const cad::Line& l : b.LinesOn("SEWER")) {
        cad::Point3 s = l.StartPoint();
        s.z = 0;
        cad::Line(l).SetStartPoint(s);
    }

    b.esc = cad::ScriptedEscPoll(counts.total);   // one poll per level point
    b.reporter.logLines.clear();
    EXPECT_EQ(InterpolateGroundLevels(ctx, "20"), CommandOutcome::Cancelled);
    EXPECT_EQ(GroundTexts(b), texts);
    for (const cad::Line& l : b.LinesOn("SEWER")) EXPECT_EQ(l.StartPoint().z, 0);
    EXPECT_EQ(CancelLines(b.reporter),
              (std::vector<std::string>{"Cancel: Elv-set stopped at line end " + std::to_string(counts.total) +
                                        " of " + std::to_string(counts.total) +
                                        " before it changed the drawing: the ground levels and the ground-level "
                                        "texts on layer \"GELV\" are as they were"}));

    b.esc = cad::ScriptedEscPoll(0);
    ASSERT_EQ(SetGroundFromGelv(ctx), CommandOutcome::Done);
    for (const cad::Line& l : b.LinesOn("SEWER")) {
        EXPECT_NE(l.StartPoint().z, 0);
        EXPECT_NE(l.EndPoint().z, 0);
    }
    EXPECT_EQ(b.Markers().count(5), 0u);
}

std::map<std::string, int> LinesByPackage(Bench& b) {
    std::map<std::string, int> out;
    for (const cad::Entity& e : b.On("LINE", "SEWER")) {
        const cad::XDataList g = e.GetXData("PACKAGE");
        ++out[g.Size() > 1 ? g.values[1].ToText() : "<none>"];
    }
    return out;
}

// Two packages over the town, west and east. After a full run, a re-run
// with the packages renumbered and stopped halfway leaves each line in the
// package the full run gave it, so a load of package 2 reads the same
// lines; the markers go and the stop is said once.
TEST(SampleStops, SetPackageStoppedHalfwayKeepsEveryPackage) {
    if (!std::filesystem::exists(testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    CapturedSample sample;
    Bench& b = sample.b;
    ASSERT_NO_FATAL_FAILURE(testing::Capture(sample.app, sample.doc, b));
    sample.doc.Layers().Add("Package");
    b.Outline({{900, 900}, {1500, 900}, {1500, 1600}, {900, 1600}}, "Package");
    b.Outline({{1500, 900}, {2100, 900}, {2100, 1600}, {1500, 1600}}, "Package");
    cad::Text west = b.Text("PACK=1", {950, 1550, 0}, "Package");
    cad::Text east = b.Text("PACK=2", {1550, 1550, 0}, "Package");
    AttributeContext ctx = sample.Context();
    ASSERT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Done);
    const std::map<std::string, int> full = LinesByPackage(b);
    ASSERT_EQ(full.size(), 2u);
    ASSERT_GT(full.at("1"), 10);
    ASSERT_GT(full.at("2"), 10);
    std::vector<std::string> codes;
    for (const cad::Entity& e : b.On("LINE", "SEWER")) codes.push_back(e.GetXData("PACKAGE").values[1].ToText());

    // Polls: an outline, then each of its lines; halfway lies in the east.
    west.SetTextString("PACK=3");
    east.SetTextString("PACK=4");
    const std::int64_t halfway = 1 + full.at("1") + 1 + full.at("2") / 2;
    b.esc = cad::ScriptedEscPoll(halfway);
    b.reporter.logLines.clear();
    EXPECT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Cancelled);
    std::vector<std::string> after;
    for (const cad::Entity& e : b.On("LINE", "SEWER")) after.push_back(e.GetXData("PACKAGE").values[1].ToText());
    EXPECT_EQ(after, codes);
    for (const cad::Entity& t : b.On("TEXT", "SEWER")) EXPECT_FALSE(IsMade(t)) << "a marker text is left";
    EXPECT_EQ(CancelLines(b.reporter),
              (std::vector<std::string>{"Cancel: Set Package stopped at package outline 2 of 2 before it coded a "
                                        "line: every line of SEWER keeps the package it had, and its marker texts "
                                        "are erased; run Set Package again"}));

    b.esc = cad::ScriptedEscPoll(0);
    model::LoadOptions options;
    options.sewerLayer = "SEWER";
    options.package = "2";
    b.data = model::ProjectData{};
    const model::LoadResult load =
        model::LoadProjectData(b.data, sample.app, sample.doc, options, b.reporter, b.esc, b.prompter);
    ASSERT_EQ(load.outcome, model::LoadOutcome::Completed) << load.message;
    EXPECT_EQ(b.data.LineCount, full.at("2"));
}

}  // namespace
}  // namespace talvo::attributes
