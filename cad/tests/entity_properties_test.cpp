// An entity drawn anew in place of another carries what the old one did,
// and a colour index set on an entity is its whole colour.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cad/tests/api_test_util.h"

namespace talvo::cad {
namespace {

// A LINE as AutoCAD writes it with every property set (its points as the
// host writes them), another application's data with numbers in the file's
// own spelling, and link data.
constexpr const char* kDressed =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n2A\n330\n1F\n100\nAcDbEntity\n8\nsewer\n6\nDASHED\n62\n3\n370\n50\n48\n2.50\n60\n0\n"
    "420\n13158430\n430\nRAL$RAL 5015\n440\n33554636\n100\nAcDbLine\n39\n1.25\n10\n1.5\n20\n2.0\n30\n0.0\n"
    "11\n3.0\n21\n4.0\n31\n0.0\n"
    "1001\nSURVEYCO\n1000\npipe 7\n1040\n2.50\n1070\n   7\n1002\n{\n1005\n2A\n1002\n}\n"
    "1001\nDOR\n1070\n7\n"
    "0\nLINE\n5\n2B\n330\n1F\n100\nAcDbEntity\n8\nsewer\n62\n5\n420\n255\n100\nAcDbLine\n"
    "10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n1001\nOLD\n1000\ngone\n"
    "0\nENDSEC\n0\nEOF\n";

std::vector<std::pair<int, std::string>> TagsBut(const Entity& e, std::initializer_list<int> skipped) {
    std::vector<std::pair<int, std::string>> out;
    for (const Tag& t : e.record()->tags) {
        bool skip = false;
        for (int code : skipped) skip |= t.code == code;
        if (!skip) out.emplace_back(t.code, std::string(t.value()));
    }
    return out;
}

TEST(CopyPropertiesAndXData, TheNewLineIsTheOldTagForTagButItsHandle) {
    CadDoc doc(ReadDxfText(kDressed, "dressed"), {}, "dressed.dxf");
    const Line old(doc.ModelSpace().Item(0));
    Line fresh = doc.ModelSpace().AddLine(old.StartPoint(), old.EndPoint());
    fresh.CopyPropertiesAndXDataFrom(old);
    EXPECT_EQ(TagsBut(fresh, {5, 330}), TagsBut(old, {5, 330}));
    EXPECT_NE(fresh.Handle(), old.Handle());
    EXPECT_EQ(fresh.Linetype(), "DASHED");
    EXPECT_TRUE(fresh.HasTrueColor());
    // Written and read again, as another program would.
    auto again = test::RoundTrip(doc);
    const Entity copy = again->ModelSpace().Item(2);
    EXPECT_EQ(TagsBut(copy, {5, 330}), TagsBut(again->ModelSpace().Item(0), {5, 330}));
}

TEST(CopyPropertiesAndXData, WhatTheOldLineLacksTheNewOneLosesDataGroupsIncluded) {
    CadDoc doc(ReadDxfText(kDressed, "dressed"), {}, "dressed.dxf");
    const Line dressed(doc.ModelSpace().Item(0));
    Line plain(doc.ModelSpace().Item(1));
    Line bare = doc.ModelSpace().AddLine({5, 5, 0}, {6, 6, 0});
    // The plain line takes the dressed one's groups in place of its own.
    plain.CopyPropertiesAndXDataFrom(dressed);
    EXPECT_TRUE(plain.GetXData("OLD").Empty());
    EXPECT_EQ(plain.GetXData("SURVEYCO").values, dressed.GetXData("SURVEYCO").values);
    // A line with nothing beside its geometry leaves a copy with nothing.
    plain.CopyPropertiesAndXDataFrom(bare);
    EXPECT_EQ(TagsBut(plain, {5, 330, 10, 20, 30, 11, 21, 31}), TagsBut(bare, {5, 330, 10, 20, 30, 11, 21, 31}));
    EXPECT_EQ(plain.Color(), kColorByLayer);
    EXPECT_FALSE(plain.HasTrueColor());
    EXPECT_EQ(plain.Linetype(), "BYLAYER");
    // Another drawing's entity is refused, and the copy's own record is left alone.
    auto other = test::NewDoc();
    Line foreign = other->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    EXPECT_THROW(foreign.CopyPropertiesAndXDataFrom(dressed), InvalidInput);
}

// Setting an index replaces a true colour and a colour-book name, whatever
// the index and whether the entity held one before; an entity not set
// keeps its own.
TEST(TrueColours, AnIndexSetIsTheWholeColour) {
    struct Case {
        const char* what;
        int index;
    };
    const Case cases[] = {{"another index", 1}, {"the index it held", 3}, {"by layer", kColorByLayer},
                          {"by block", kColorByBlock}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CadDoc doc(ReadDxfText(kDressed, "dressed"), {}, "dressed.dxf");
        Line dressed(doc.ModelSpace().Item(0));
        const Line other(doc.ModelSpace().Item(1));
        const std::uint64_t revision = doc.Revision();
        dressed.SetColor(c.index);
        EXPECT_EQ(dressed.Color(), c.index);
        EXPECT_FALSE(dressed.HasTrueColor());
        EXPECT_EQ(dressed.record()->Find(420), nullptr);
        EXPECT_EQ(dressed.record()->Find(430), nullptr);
        EXPECT_NE(doc.Revision(), revision);
        EXPECT_TRUE(other.HasTrueColor());
        EXPECT_EQ(other.Color(), 5);
    }
    // By layer on a line with no index but a true colour: the true colour goes.
    CadDoc doc(ReadDxfText(
                   "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2C\n8\n0\n420\n255\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n",
                   "t"),
               {}, "t.dxf");
    Line l(doc.ModelSpace().Item(0));
    l.SetColor(kColorByLayer);
    EXPECT_FALSE(l.HasTrueColor());
    EXPECT_EQ(l.record()->Find(62), nullptr);
}

}  // namespace
}  // namespace talvo::cad
