#pragma once
// The sample town split into three construction packages by outlines
// across it, designed with every line loaded and its design written into
// the lines, as an engineer leaves it before working package by package:
// "1" the western network with its outlet, "3" the middle of the eastern
// one with its outlet, "2" its eastern arm, which drains into package 3.
// Shared by the tests of the plan commands run after a load of one package.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <tuple>
#include <string>

#include <gtest/gtest.h>

#include "attributes/packages.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/text.h"
#include "cad/record_fields.h"
#include "test_support/sample_design.h"

namespace talvo::attributes::testing {

// The package outlines: x bounds across the town, and the code.
struct PackageStrip {
    double x0, x1;
    const char* code;
};
inline constexpr PackageStrip kPackageStrips[] = {{900, 1400, "1"}, {1400, 1840, "3"}, {1840, 2100, "2"}};

// The lines' design data as Set Data writes them from the records, but
// for the design's times, which a drawing written before Set Data kept
// them lacks: a check after a load works them out.
inline void WriteDesignIntoLines(cad::CadDoc& doc, const model::ProjectData& d) {
    for (int i = 1; i <= d.LineCount; ++i)
        cad::Entity(doc.HandleToObject(d.LineEntities[static_cast<std::size_t>(i)]))
            .SetXData(model::LineXDataFromRecord(d.SewerLines[static_cast<std::size_t>(i)]));
}

// Get Data of one package ("All" for every line) into fresh records in b.data.
inline void LoadPackage(cad::CadApp& app, cad::CadDoc& doc, Bench& b, const std::string& package) {
    model::LoadOptions options;
    options.sewerLayer = "SEWER";
    options.package = package;
    b.data = model::ProjectData{};
    const model::LoadResult load = model::LoadProjectData(b.data, app, doc, options, b.reporter, b.esc, b.prompter);
    ASSERT_EQ(load.outcome, model::LoadOutcome::Completed) << load.message;
}

// Get Data of one package and Qsolve, as the panel allows after a load of
// one package; `log` takes Qsolve's log.
inline void LoadAndQsolve(cad::CadApp& app, cad::CadDoc& doc, Bench& b, const std::string& package,
                          std::string* log = nullptr) {
    LoadPackage(app, doc, b, package);
    if (::testing::Test::HasFatalFailure()) return;
    EnterSampleCriteria(b.data);
    engine::MemoryServices mem;
    const bool completed = engine::Qsolve(b.data, mem.services).completed;
    if (log) *log = mem.reporter.log;
    ASSERT_TRUE(completed) << mem.reporter.log;
}

// The split town in `doc`, designed with every line loaded: b.data holds
// the design. Call through ASSERT_NO_FATAL_FAILURE.
inline void DesignSplitTown(cad::CadApp& app, cad::CadDoc& doc, Bench& b) {
    CaptureAndLoad(app, doc, b, false);
    if (::testing::Test::HasFatalFailure()) return;
    for (const PackageStrip& p : kPackageStrips) {
        b.Outline({{p.x0, 900}, {p.x1, 900}, {p.x1, 1600}, {p.x0, 1600}}, "Package");
        b.Text(std::string("PACK=") + p.code, {p.x0 + 10, 1590, 0}, "Package");
    }
    AttributeContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ASSERT_EQ(AssignPackagesFromPolygons(ctx), CommandOutcome::Done) << b.reporter.log;
    GetData(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    EnterSampleCriteria(b.data);
    engine::MemoryServices mem;
    ASSERT_TRUE(engine::Solve(b.data, mem.services).completed) << mem.reporter.log;
    WriteDesignIntoLines(doc, b.data);
}

// An item a plan command drew, as the engineer sees it: its kind (type and
// block name, or type and layer), its place in thousandths of a unit, its
// colour and its texts.
struct PlanItem {
    std::string kind;
    std::int64_t x = 0, y = 0;
    int colour = 0;
    std::string text;
    friend bool operator==(const PlanItem&, const PlanItem&) = default;
};
using PlanItems = std::map<std::uint64_t, PlanItem>;  // by handle

inline void PrintTo(const PlanItem& i, std::ostream* os) {
    *os << i.kind << " at " << i.x << "," << i.y << " colour " << i.colour << " \"" << i.text << "\"";
}

inline PlanItem ItemOf(const cad::Entity& e) {
    PlanItem item;
    const std::string type(e.Type());
    const cad::Point3 at = cad::FieldPoint(*e.record(), 10).value_or(cad::Point3{});
    item.x = std::llround(at.x * 1000);
    item.y = std::llround(at.y * 1000);
    item.colour = e.Color();
    if (type == "INSERT") {
        const cad::BlockReference b(e);
        item.kind = "INSERT " + common::ToUpper(b.Name());
        for (const cad::Attribute& a : b.GetAttributes()) item.text += a.TextString() + "|";
    } else {
        item.kind = type + " " + common::ToUpper(e.Layer());
        if (type == "TEXT") item.text = cad::Text(e).TextString();
    }
    return item;
}

// The model space items `drawn` picks.
inline PlanItems ItemsOf(cad::CadDoc& doc, const std::function<bool(const cad::Entity&)>& drawn) {
    PlanItems out;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        if (!e.Erased() && drawn(e)) out.emplace(e.Handle(), ItemOf(e));
    return out;
}

inline std::map<std::string, int> CountByKind(const PlanItems& items) {
    std::map<std::string, int> n;
    for (const auto& [handle, item] : items) ++n[item.kind];
    return n;
}

// A run after a load of one package against the run before it with every
// line loaded: the items it kept are as they were, colours and texts
// included, and it drew an item again at the place of each item it erased,
// and nowhere else. Returns how many it drew again.
inline std::size_t ExpectOnlyLoadedLinesRedrawn(const PlanItems& before, const PlanItems& after) {
    std::multiset<std::tuple<std::string, std::int64_t, std::int64_t>> erased, drawn;
    for (const auto& [handle, item] : before) {
        auto it = after.find(handle);
        if (it == after.end())
            erased.emplace(item.kind, item.x, item.y);
        else
            EXPECT_EQ(it->second, item) << "an item of another package changed";
    }
    for (const auto& [handle, item] : after)
        if (!before.count(handle)) drawn.emplace(item.kind, item.x, item.y);
    EXPECT_EQ(erased, drawn) << "what was erased and what was drawn again lie at other places";
    return drawn.size();
}

}  // namespace talvo::attributes::testing
