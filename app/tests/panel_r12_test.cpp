// An R12 drawing on the capture road through the panel's buttons: the same
// small town kept as R12 and as R2018 gets the same manhole names, and the
// release that has no dictionaries says so once, at Start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad.h"
#include "cad/procedures/standard_blocks.h"
#include "common/text.h"
#include "model/connect_cad.h"
#include "model/drawing_stamps.h"
#include "model/xdata_formats.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

// Two networks. West: outlet at (0,0) under an outlet block reading "500";
// a main line of three reaches, a branch of two joining at (100,0) and a
// single line at (50,0). East: outlet at (400,0) under the block as Start
// defines it; one reach drawn against the flow. Spot heights, a catchment
// outline as POLYLINE and its area block come along, as a town has them.
void DrawTown(cad::CadDoc& doc) {
    cad::DefineStandardBlocks(doc);
    doc.Layers().Add("SEWER");
    cad::Space ms = doc.ModelSpace();
    const cad::Point3 reaches[][2] = {
        {{50, 0, 0}, {0, 0, 0}},      {{100, 0, 0}, {50, 0, 0}},  {{150, 0, 0}, {100, 0, 0}},
        {{50, 60, 0}, {50, 0, 0}},    {{100, 50, 0}, {100, 0, 0}}, {{100, 100, 0}, {100, 50, 0}},
        {{450, 0, 0}, {400, 0, 0}},   {{450, 0, 0}, {500, 0, 0}},  {{450, 40, 0}, {450, 0, 0}},
    };
    for (const auto& r : reaches) ms.AddLine(r[0], r[1]).SetLayer("SEWER");
    for (const cad::Point3& at : {cad::Point3{0, 0, 0}, cad::Point3{400, 0, 0}}) {
        cad::BlockReference b = ms.InsertBlock(at, "Endblock", 1, 1, 1, 0);
        if (at.x == 0)
            for (cad::Attribute& a : b.GetAttributes()) a.SetTextString("500");
    }
    doc.Layers().Add("GELV");
    for (const cad::Point3& p : {cad::Point3{0, 5, 0}, cad::Point3{150, 5, 0}, cad::Point3{450, 45, 0}})
        ms.AddText("12.5", p, 2).SetLayer("GELV");
    doc.Layers().Add("area-pline");
    ms.AddPolyline({{-10, -10, 0}, {160, -10, 0}, {160, 110, 0}, {-10, 110, 0}, {-10, -10, 0}})
        .SetLayer("area-pline");
}

// Each line's manhole names by its ends, and every name text by its place:
// what Mhname leaves, sorted so that two drawings compare.
struct Names {
    std::vector<std::tuple<double, double, double, double, std::string, std::string>> lines;
    std::vector<std::tuple<std::string, double, double>> texts;
};

Names NamesIn(cad::CadDoc& doc) {
    Names n;
    for (const cad::Entity& e : doc.ModelSpace().Entities()) {
        if (e.Type() == "LINE" && common::SameName(e.Layer(), "SEWER")) {
            const cad::Line l(e);
            const cad::XDataList design = e.GetXData(model::kLineApp);
            n.lines.emplace_back(l.StartPoint().x, l.StartPoint().y, l.EndPoint().x, l.EndPoint().y,
                                 design.values.at(1).ToText(), design.values.at(2).ToText());
        } else if (e.Type() == "TEXT" && common::SameName(e.Layer(), "MH-Text")) {
            const cad::Text t(e);
            n.texts.emplace_back(t.TextString(), t.InsertionPoint().x, t.InsertionPoint().y);
        }
    }
    std::sort(n.lines.begin(), n.lines.end());
    std::sort(n.texts.begin(), n.texts.end());
    return n;
}

struct Road {
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    Session s{host, reporter, prompter, esc};
    cad::CadDoc& doc;

    explicit Road(cad::DxfVersion version) : doc(host.NewDocument(version)) {
        const fs::path folder = ::talvo::scratch::Root() / "r12-road";
        fs::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        DrawTown(doc);
    }

    // The message boxes a click showed.
    std::vector<std::string> Click(Control c) {
        prompter.shown.clear();
        s.Click(c);
        return prompter.MessageTexts();
    }
};

using Boxes = std::vector<std::string>;

TEST(R12Road, MhnameNamesAnR12TownAsAnR2018One) {
    Road r12(cad::DxfVersion::R12), r2018(cad::DxfVersion::R2018);
    for (Road* road : {&r12, &r2018}) {
        const bool old = road == &r12;
        // Start tells of the release once; Mhname's first run only says that
        // it adds its text layer, on either release.
        EXPECT_EQ(road->Click(Control::Start), old ? Boxes{model::kNoDictionariesMessage} : Boxes{});
        for (Control c : {Control::Edit, Control::Match, Control::ByLen})
            EXPECT_EQ(road->Click(c), Boxes{}) << SpecOf(c).caption << (old ? " on R12" : " on R2018");
        EXPECT_EQ(road->Click(Control::Mhname),
                  Boxes{"Key not found: MH-Text\nThe layer \"MH-Text\" is added and the step repeated."});
        EXPECT_EQ(road->Click(Control::Mhname), Boxes{});
        EXPECT_EQ(road->reporter.logLines.back(), "Mhname...");
        EXPECT_EQ(model::ReadStamp(road->doc, model::kNamingStamp), (std::vector<std::string>{"Mhname", "9"}));
    }
    const Names names = NamesIn(r2018.doc);
    EXPECT_EQ(NamesIn(r12.doc).lines, names.lines);
    EXPECT_EQ(NamesIn(r12.doc).texts, names.texts);
    ASSERT_EQ(names.lines.size(), 9u);
    EXPECT_EQ(names.texts.size(), 11u);   // one per line, one more at each outlet
    for (const auto& line : names.lines) EXPECT_NE(std::get<4>(line).substr(0, 1), "*");
    EXPECT_EQ(std::get<5>(names.lines[0]), "500");   // the west outlet line, from its block's number

    // Get Mh's stamp is kept on R12 too: the next Mhname asks before it
    // replaces the names taken (and keeps them on the default No).
    for (Road* road : {&r12, &r2018}) {
        EXPECT_EQ(road->Click(Control::GetMh), Boxes{});
        const Boxes asked = road->Click(Control::Mhname);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Later GetMmname \n Are You Sure ?");
    }
    EXPECT_EQ(NamesIn(r12.doc).lines, names.lines);

    // Saved, the R12 drawing reads in another program with nothing for its
    // audit to report, and opened again it keeps the stamp.
    const fs::path dir = ::talvo::scratch::Root() / "r12-road";
    for (Road* road : {&r12, &r2018}) {
        const fs::path file = dir / (road == &r12 ? "town-r12.dxf" : "town-r2018.dxf");
        road->doc.SaveAs(file);
        const fs::path log = dir / "check.txt";
        const std::string cmd = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py '" +
                                file.string() + "' > '" + log.string() + "' 2>&1";
        std::stringstream report;
        const int rc = std::system(cmd.c_str());
        report << std::ifstream(log).rdbuf();
        EXPECT_EQ(rc, 0) << report.str();
        cad::CadDoc& again = road->host.Open(file);
        EXPECT_EQ(model::ReadStamp(again, model::kNamingStamp), (std::vector<std::string>{"GetMhname", "9"}));
    }
}

}  // namespace
}  // namespace talvo::app
