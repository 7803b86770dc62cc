// Set Package and the package scan.

#include <gtest/gtest.h>

#include "attributes/packages.h"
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

TEST(SetPackage, EscKeepsWhatWasReached) {
    Bench b(1);
    b.Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, "Package");
    b.Text("PACK=5", {10, 90, 0}, "Package");
    cad::Line a = b.NetworkLine({10, 50, 0}, {30, 50, 0}, 1);
    AttributeContext ctx = b.Context();
    EXPECT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Cancelled);
    EXPECT_EQ(Code(a), "0");
    EXPECT_EQ(b.reporter.status, "Ready");
}

}  // namespace
}  // namespace talvo::attributes
