// Set-lateral, By Len and Update DWG draw every network line anew. The new
// line is the old one in all but its place in the drawing's order, the two
// groups the naming rewrites and the colour the naming gives: packages,
// area and as-built data, another application's data and the line's type,
// scale, weight, thickness and transparency stay, byte for byte. And a
// colour a command gives a line is the colour the line shows, in every
// viewer, the plan window among them: a true colour goes with the index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/dxf/dxf_io.h"
#include "model/xdata_formats.h"
#include "plan/picture/build_tables.h"
#include "plan/picture/plan_items.h"
#include "plan/tools/classes.h"
#include "test_support/split_town.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;
namespace at = attributes::testing;

int RunScript(const std::string& script, const std::string& args) {
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/" + script + "' " + args;
    return std::system(cmd.c_str());
}

// The sample town with every network line dressed by dress_lines.py, on
// the panel's commands.
struct DressedTown {
    explicit DressedTown(bool trueColours)
        : folder(scratch::Dir("dressed-town")), s(host, reporter, prompter, esc) {
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        const fs::path town = folder / "dressed.dxf";
        EXPECT_EQ(RunScript("app/tests/dress_lines.py", std::string("'") + TALVO_SOURCE_DIR +
                                                            "/samples/town-network.dxf' '" + town.string() + "'" +
                                                            (trueColours ? " --true-colours" : "")),
                  0);
        host.Open(town);
    }

    fs::path folder;
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    testing::HeldEsc esc;
    Session s;
};

// Designed and written as an engineer leaves a town: packages set, areas
// shared, the design set into the lines and their as-built data written.
// Set-lateral is left out, as the design does not need it: it gives the
// lines their level colours.
void DesignWithEveryKindOfData(DressedTown& town) {
    Session& s = town.s;
    for (Control c : {Control::Start, Control::Edit, Control::Match}) s.Click(c);
    at::Bench drawing(*s.doc);
    for (const at::PackageStrip& p : at::kPackageStrips) {
        drawing.Outline({{p.x0, 900}, {p.x1, 900}, {p.x1, 1600}, {p.x0, 1600}}, "Package");
        drawing.Text(std::string("PACK=") + p.code, {p.x0 + 10, 1590, 0}, "Package");
    }
    for (Control c : {Control::SetPackage, Control::ElvSet, Control::Gelv, Control::Region, Control::SetArea,
                      Control::GetData})
        s.Click(c);
    at::EnterSampleCriteria(s.data);
    s.Click(Control::Solve);
    ASSERT_TRUE(s.data.DesignSinceLoad) << town.reporter.log;
    for (Control c : {Control::SetData, Control::AsbuiltData}) s.Click(c);
}

// What one network line carries, as line_carriage.py reads it from the
// drawing written out.
struct Carried {
    std::string look, colour, groups;
};
using Carriage = std::map<std::string, Carried>;   // by the line's end points

Carriage ReadCarriage(DressedTown& town, const std::string& name) {
    const fs::path dxf = town.folder / (name + ".dxf"), out = town.folder / (name + ".txt");
    std::ofstream(dxf) << cad::WriteDxfText(town.s.doc->drawing());
    EXPECT_EQ(RunScript("scripts/check_dxf.py", "'" + dxf.string() + "' > /dev/null"), 0) << name;
    EXPECT_EQ(RunScript("app/tests/line_carriage.py", "'" + dxf.string() + "' '" + out.string() + "'"), 0);
    Carriage lines;
    std::ifstream in(out);
    std::string row;
    while (std::getline(in, row)) {
        std::vector<std::string> fields;
        std::stringstream cut(row);
        for (std::string f; std::getline(cut, f, '\t');) fields.push_back(f);
        fields.resize(4);
        lines[fields[0]] = {fields[1], fields[2], fields[3]};
    }
    return lines;
}

// How many lines carry the application's group.
std::size_t Carrying(const Carriage& lines, const std::string& app) {
    std::size_t n = 0;
    for (const auto& [key, line] : lines) n += (";" + line.groups).find(";" + app + ":") != std::string::npos;
    return n;
}

std::set<std::uint64_t> NetworkHandles(cad::CadDoc& doc) {
    std::set<std::uint64_t> out;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        if (e.Type() == "LINE" && !e.GetXData(model::kLinkApp).Empty()) out.insert(e.Handle());
    return out;
}

TEST(RecreatedLines, KeepEveryDataGroupAndPropertyThroughUpdateDwgSetLateralAndByLen) {
    DressedTown town(true);
    ASSERT_NO_FATAL_FAILURE(DesignWithEveryKindOfData(town));
    Session& s = town.s;
    const Carriage dressed = ReadCarriage(town, "designed");
    ASSERT_EQ(dressed.size(), 65u);
    // Every line dressed, and each of the program's groups on the town.
    for (const auto& [key, line] : dressed)
        ASSERT_EQ(line.look, "linetype=DASHED ltscale=2.5 lineweight=50 thickness=1.25 transparency=33554636") << key;
    EXPECT_EQ(Carrying(dressed, "SURVEYCO"), dressed.size());
    EXPECT_EQ(Carrying(dressed, "SEWER"), dressed.size());
    EXPECT_EQ(Carrying(dressed, "ASBILT"), dressed.size());
    EXPECT_GT(Carrying(dressed, "PACKAGE"), 20u);
    EXPECT_GT(Carrying(dressed, "TALVOAREA"), 20u);
    for (const auto& [key, line] : dressed) ASSERT_EQ(line.colour.find("true_color=none"), std::string::npos) << key;

    struct Case {
        Control button;
        const char* name;
        bool givesColours;   // the naming's colours; Update DWG gives none
    };
    const Case cases[] = {
        {Control::UpdateDwg, "Update DWG", false},
        {Control::SetLateral, "Set-lateral", true},
        {Control::ByLen, "By Len", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Carriage before = ReadCarriage(town, std::string(c.name) + " before");
        const std::set<std::uint64_t> handlesBefore = NetworkHandles(*s.doc);
        town.reporter.logLines.clear();
        s.Click(c.button);
        std::string log;
        for (const std::string& l : town.reporter.logLines) log += l + "\n";
        // Drawn anew, every one of them.
        const std::set<std::uint64_t> handlesAfter = NetworkHandles(*s.doc);
        ASSERT_EQ(handlesAfter.size(), handlesBefore.size()) << log;
        for (std::uint64_t h : handlesAfter) ASSERT_EQ(handlesBefore.count(h), 0u) << log;

        const Carriage after = ReadCarriage(town, std::string(c.name) + " after");
        ASSERT_EQ(after.size(), before.size());
        std::size_t recoloured = 0;
        for (const auto& [key, was] : before) {
            const auto now = after.find(key);
            ASSERT_NE(now, after.end()) << key;
            EXPECT_EQ(now->second.look, dressed.at(key).look) << key;
            EXPECT_EQ(now->second.groups, was.groups) << key;
            EXPECT_EQ(now->second.groups, dressed.at(key).groups) << key;
            if (now->second.colour == was.colour) continue;
            // A colour the naming gave: the index alone, nothing left to win over it.
            EXPECT_TRUE(c.givesColours) << key << ": " << was.colour << " -> " << now->second.colour;
            EXPECT_NE(now->second.colour.find("true_color=none color_name=none"), std::string::npos) << key;
            ++recoloured;
        }
        if (c.givesColours) EXPECT_GT(recoloured, 0u);
    }
}

TEST(TrueColours, CInvGivesEachLineItColoursTheBandColourAndThePlanWindowShowsIt) {
    DressedTown town(true);
    ASSERT_NO_FATAL_FAILURE(DesignWithEveryKindOfData(town));
    Session& s = town.s;
    cad::CadDoc& doc = *s.doc;
    std::vector<cad::Line> lines;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        if (e.Type() == "LINE" && !e.GetXData(model::kLinkApp).Empty()) lines.emplace_back(e);
    ASSERT_EQ(lines.size(), 65u);
    double lowest = 1e9;
    for (const cad::Line& l : lines) {
        ASSERT_TRUE(l.HasTrueColor());
        lowest = std::min(lowest, l.GetXData(model::kLineApp).values.at(14).AsReal());
    }
    // Bands from a base below the lowest invert, so that the town spans several.
    const double base = std::floor(lowest) - 1;
    s.panel.SetText(Control::InvertBaseBox, std::to_string(static_cast<int>(base)));
    s.Click(Control::InvertColour);

    const picture::PlanPicture picture = picture::BuildPlanPicture(doc.drawing());
    std::map<std::uint64_t, std::uint32_t> shown;
    for (const picture::PlanItem& item : picture.items) shown[item.handle] = item.rgb;
    std::set<int> bands;
    for (const cad::Line& l : lines) {
        const int band = plan::InvertBandColour(l.GetXData(model::kLineApp).values.at(14).AsReal(), base);
        bands.insert(band);
        EXPECT_EQ(l.Color(), band) << l.HandleText();
        EXPECT_FALSE(l.HasTrueColor()) << l.HandleText();
        ASSERT_EQ(shown.count(l.Handle()), 1u) << l.HandleText();
        EXPECT_EQ(shown[l.Handle()], picture::RgbOfAci(band)) << l.HandleText();
    }
    EXPECT_GT(bands.size(), 1u);
    // What another viewer reads from the file: the index alone.
    const Carriage written = ReadCarriage(town, "coloured");
    for (const auto& [key, line] : written)
        EXPECT_NE(line.colour.find("true_color=none color_name=none"), std::string::npos) << key;
}

}  // namespace
}  // namespace talvo::app
