// Direct and Depth-Velocity draw the same two symbols on each line, a flow
// arrow and a manhole marker: whichever ran last, each line carries one of
// each, that command's, with every line loaded as after a load of one
// package, whose run leaves the other packages' symbols as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/entities/block_reference.h"
#include "cad/procedures/made_mark.h"
#include "common/text.h"
#include "model/line_symbols.h"
#include "model/outside_places.h"
#include "test_support/split_town.h"

namespace talvo::app {
namespace {

namespace at = attributes::testing;

struct Symbol {
    std::uint64_t handle = 0;
    std::string block;   // "SWD" or "MHB"
    cad::Point3 place;
    int colour = 0;
    std::string maker;   // "Direct", "Depth-Velocity", or "" for none of the two
};

std::vector<Symbol> Symbols(cad::CadDoc& doc) {
    std::vector<Symbol> out;
    for (const cad::Entity& e : doc.ModelSpace().Entities()) {
        if (e.Erased() || e.Type() != "INSERT") continue;
        const std::string block = common::ToUpper(cad::BlockReference(e).Name());
        if (block != "SWD" && block != "MHB") continue;
        const std::string maker = cad::HasMadeMark(e, model::kDirectMaker)          ? "Direct"
                                  : cad::HasMadeMark(e, model::kDepthVelocityMaker) ? "Depth-Velocity"
                                                                                    : "";
        out.push_back({e.Handle(), block, cad::BlockReference(e).InsertionPoint(), e.Color(), maker});
    }
    return out;
}

bool SamePlace(const cad::Point3& a, const cad::Point3& b) {
    return std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3;
}

// Each of the lines carries one arrow at its midpoint and one marker at its
// start, both drawn by `maker`.
void ExpectOneOfEachBy(cad::CadDoc& doc, const std::vector<cad::Line>& lines, const std::string& maker) {
    const std::vector<Symbol> symbols = Symbols(doc);
    for (const cad::Line& l : lines) {
        for (const auto& [block, place] : {std::pair<std::string, cad::Point3>{"SWD", model::PlanMidpoint(l)},
                                           std::pair<std::string, cad::Point3>{"MHB", l.StartPoint()}}) {
            std::vector<const Symbol*> here;
            for (const Symbol& s : symbols)
                if (s.block == block && SamePlace(s.place, place)) here.push_back(&s);
            ASSERT_EQ(here.size(), 1u) << block << " of the line with handle " << l.Handle();
            EXPECT_EQ(here[0]->maker, maker) << block << " of the line with handle " << l.Handle();
        }
    }
}

std::vector<cad::Line> LinesOf(cad::CadDoc& doc, const model::ProjectData& d, std::size_t first, std::size_t end) {
    std::vector<cad::Line> out;
    for (std::size_t i = first; i < end && i < d.LineEntities.size(); ++i)
        out.emplace_back(doc.HandleToObject(d.LineEntities[i]));
    return out;
}

void Choose(Session& s, const std::string& package) {
    const std::vector<std::string>& items = s.panel.Box(Control::PackageBox).items;
    const auto it = std::find(items.begin(), items.end(), package);
    ASSERT_NE(it, items.end()) << package;
    s.panel.Choose(Control::PackageBox, static_cast<int>(it - items.begin()));
}

TEST(LineSymbols, TheCommandThatRanLastLeavesOneArrowAndOneMarkerPerLine) {
    testing::SampleSession sample("line-symbols");
    Session& s = sample.s;
    for (Control c : {Control::Start, Control::Edit, Control::Match}) s.Click(c);
    at::Bench drawing(*s.doc);
    for (const at::PackageStrip& p : at::kPackageStrips) {
        drawing.Outline({{p.x0, 900}, {p.x1, 900}, {p.x1, 1600}, {p.x0, 1600}}, "Package");
        drawing.Text(std::string("PACK=") + p.code, {p.x0 + 10, 1590, 0}, "Package");
    }
    for (Control c :
         {Control::SetPackage, Control::ElvSet, Control::Gelv, Control::Region, Control::SetArea, Control::PackageScan})
        s.Click(c);
    ASSERT_NO_FATAL_FAILURE(Choose(s, "All"));
    s.Click(Control::GetData);
    at::EnterSampleCriteria(s.data);
    s.Click(Control::Solve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    const auto count = static_cast<std::size_t>(s.data.LineCount);
    const std::vector<cad::Line> all = LinesOf(*s.doc, s.data, 1, count + 1);
    struct Order {
        Control first, last;
        const char* lastMaker;
    };
    const Order orders[] = {{Control::DepthVelocity, Control::Direct, "Direct"},
                            {Control::Direct, Control::DepthVelocity, "Depth-Velocity"},
                            {Control::DepthVelocity, Control::Direct, "Direct"}};
    for (const Order& o : orders) {
        SCOPED_TRACE(o.lastMaker);
        s.Click(o.first);
        s.Click(o.last);
        ASSERT_NO_FATAL_FAILURE(ExpectOneOfEachBy(*s.doc, all, o.lastMaker));
        std::size_t arrows = 0, markers = 0;
        for (const Symbol& sym : Symbols(*s.doc)) (sym.block == "SWD" ? arrows : markers)++;
        EXPECT_EQ(arrows, count);
        EXPECT_EQ(markers, count);
    }
    // The engineer's own marker away from every line stays through Direct
    // (Depth-Velocity clears every symbol, as it always did).
    cad::BlockReference own = s.doc->ModelSpace().InsertBlock({5000, 5000, 0}, "MHB", 1, 1, 1, 0);
    s.Click(Control::Direct);
    EXPECT_FALSE(own.Erased());
    ASSERT_NO_FATAL_FAILURE(ExpectOneOfEachBy(*s.doc, all, "Direct"));

    // Package 2 alone, checked: each command redraws its lines' symbols
    // and leaves the other packages' as they were, colours and all.
    ASSERT_NO_FATAL_FAILURE(Choose(s, "2"));
    s.Click(Control::GetData);
    at::EnterSampleCriteria(s.data);
    s.Click(Control::Qsolve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << sample.reporter.log;
    const std::vector<cad::Line> loaded = LinesOf(*s.doc, s.data, 1, static_cast<std::size_t>(s.data.LineCount) + 1);
    const std::vector<cad::Line> others =
        LinesOf(*s.doc, s.data, static_cast<std::size_t>(s.data.LineCount) + 1, s.data.LineEntities.size());
    ASSERT_FALSE(loaded.empty());
    ASSERT_EQ(loaded.size() + others.size(), count);
    auto ofOthers = [&] {
        std::map<std::uint64_t, std::pair<int, std::string>> out;
        for (const Symbol& sym : Symbols(*s.doc))
            for (const cad::Line& l : others)
                if (SamePlace(sym.place, sym.block == "SWD" ? model::PlanMidpoint(l) : l.StartPoint()))
                    out[sym.handle] = {sym.colour, sym.maker};
        return out;
    };
    const auto before = ofOthers();
    ASSERT_EQ(before.size(), others.size() * 2);
    for (const Order& o : {orders[0], orders[1]}) {
        SCOPED_TRACE(std::string("package 2, ") + o.lastMaker);
        s.Click(o.first);
        s.Click(o.last);
        ASSERT_NO_FATAL_FAILURE(ExpectOneOfEachBy(*s.doc, loaded, o.lastMaker));
        EXPECT_EQ(ofOthers(), before);
    }
}

}  // namespace
}  // namespace talvo::app
