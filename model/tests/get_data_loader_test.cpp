// Get Data: records from a drawing another program wrote, the package
// filter, inflow blocks, and the ways a load ends early.
#include "model/get_data_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cad/cad.h"
#include "cad/procedures/made_mark.h"
#include "cad/procedures/standard_blocks.h"
#include "common/counted.h"
#include "common/text.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/connect_cad.h"
#include "model/inflow_blocks.h"
#include "test_support.h"

using namespace talvo;
using namespace talvo::model;
using namespace talvo::model::testing;

namespace {

struct Services {
    cad::MemoryReporter reporter;
    cad::NeverEsc never;
    cad::ScriptedPrompter prompter;
};

LoadResult Load(ProjectData& data, cad::CadApp& app, const std::string& package = "All",
                cad::EscPoll* esc = nullptr, Services* services = nullptr) {
    Services local;
    Services& s = services ? *services : local;
    return LoadProjectData(data, app, app.ActiveDocument(), {"sewer", package}, s.reporter, esc ? *esc : s.never,
                           s.prompter);
}

// A new drawing as Start makes it, with the tables and marker of its defaults.
cad::CadDoc& StartNewDrawing(ProjectData& data, cad::CadApp& app) {
    cad::MemoryReporter rep;
    cad::ScriptedPrompter prompter;
    ConnectCad(data, app, rep, prompter);
    return app.ActiveDocument();
}

}  // namespace

TEST(GetData, LoadsADrawingWrittenByEzdxfFieldByField) {
    const auto dir = TempDir("loader-ezdxf");
    ASSERT_EQ(RunPython(FixtureScript("make_network.py") + " " + (dir / "net.dxf").string()), 0);
    cad::CadApp app;
    app.Open(dir / "net.dxf");
    ProjectData data;
    Services s;
    const LoadResult r = Load(data, app, "All", nullptr, &s);
    ASSERT_EQ(r.outcome, LoadOutcome::Completed) << r.message;

    // Tables: three circles sorted, factors corrected; canal rows LW first.
    ASSERT_EQ(data.DiaCount, 3);
    EXPECT_EQ(data.DiaTable[1].Dia, 200.0f);
    EXPECT_EQ(data.DiaTable[1].Factor, 3.5f);
    EXPECT_EQ(data.DiaTable[2].Dia, 300.0f);
    EXPECT_EQ(data.DiaTable[2].Factor, 1.0f);
    EXPECT_EQ(data.DiaTable[3].PipePrice, 11.0f);   // item 6
    EXPECT_EQ(data.DiaTable[3].PipeCons, 22.0f);    // item 7
    EXPECT_EQ(data.DiaTable[0].Dia, 0.0f);
    ASSERT_EQ(data.CanalCount, 2);
    EXPECT_EQ(data.CanalTable[1].BedWidth, 0.3f);
    EXPECT_EQ(data.CanalTable[1].Drop, 0.1f);
    EXPECT_EQ(data.CanalTable[2].MinDepth, 0.9f);
    EXPECT_EQ(data.CanalTable[2].BaseDepth, 0.9f);

    // Settings from the lower-case marker.
    const ProjectSettings& ps = data.Settings;
    EXPECT_EQ(ps.InletTime, 10);
    EXPECT_EQ(ps.AreaCoef, 1.1);
    EXPECT_EQ(ps.Rain1.A2, 2000);
    EXPECT_EQ(ps.Rain2.ReturnPeriod, 10);
    EXPECT_EQ(ps.IntensityFormula, 2);            // curve2 item 1 wins
    EXPECT_EQ(ps.Curve1.I1, 120);
    EXPECT_EQ(ps.Curve2.T3, 60);
    EXPECT_EQ(ps.Titles[1], "Town network");
    EXPECT_EQ(ps.Titles[7], "5");
    EXPECT_EQ(ps.DiaSelect, 4);
    EXPECT_EQ(r.diaSelectIndex, 3);
    EXPECT_EQ(ps.SheetCols, 4.0f);

    // Lines.
    ASSERT_EQ(data.LineCount, 3);
    ASSERT_EQ(data.SewerLines.size(), 14u);        // 0..n+10
    const SewerLine& a = data.SewerLines[1];
    EXPECT_EQ(a.St1.View(), "MANHOLE-");
    EXPECT_EQ(a.St2.View(), "MH2     ");
    EXPECT_EQ(a.QaddSub, 1.5f);
    EXPECT_EQ(a.AreaSub, 0.25f);
    EXPECT_EQ(a.C, 0.6f);
    EXPECT_EQ(a.Drop, 0.1f);
    EXPECT_EQ(a.InletTime, 5.0f);
    EXPECT_EQ(a.LatName.Trimmed(), "LAT-A");
    EXPECT_EQ(a.Dia, 300.0f);
    EXPECT_EQ(a.Slope, 0.0f);                      // 0.75 without "E"
    EXPECT_EQ(a.Mindep, 1.2f);
    EXPECT_EQ(a.SlopeIn, 0.0f);                    // item 12 not read for loaded lines
    EXPECT_EQ(a.Period, 10.0f);
    EXPECT_EQ(a.InvUp, 98.0f);
    EXPECT_EQ(a.Status.View(), "SD     ");
    EXPECT_EQ(a.GrUp, 100.0f);
    EXPECT_EQ(a.GrDown, 99.5f);
    EXPECT_EQ(a.Len, 12.0f);                       // 12.5 to the even neighbour
    EXPECT_EQ(a.InvDown, 98.0f - 12.0f * 0.75f);   // with the slope as loaded
    EXPECT_EQ(a.X2, 12.0f);
    const SewerLine& b = data.SewerLines[2];
    EXPECT_EQ(b.Len, 14.0f);                       // 13.5 up to the even 14
    EXPECT_EQ(b.Slope, 0.75f);                     // kept: existing line
    EXPECT_EQ(b.Status.View(), "E      ");
    EXPECT_EQ(b.Dia, 250.0f);                      // a number written as text
    const SewerLine& c = data.SewerLines[3];
    EXPECT_EQ(c.Len, 30.0f);
    EXPECT_EQ(c.Conduit.View(), "R1.5");
    EXPECT_EQ(c.Y2, -30.0f);

    EXPECT_EQ(data.LineLinks[1], (LineLink{.Down = 2, .OutUp1 = 7}));
    EXPECT_EQ(data.LineLinks[2], (LineLink{.Down = 3, .Up = 1, .OutUp1 = 7}));
    EXPECT_EQ(data.LineLinks[3], (LineLink{.Up = 2, .OutUp1 = 7}));
    for (int i = 1; i <= 3; ++i) {
        const cad::Entity e = app.ActiveDocument().HandleToObject(data.LineEntities[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(e);
        // Read through scratch: the load splits no line's record for good.
        EXPECT_TRUE(e.record()->tags.IsText()) << i;
        EXPECT_EQ(cad::Line(e).StartPoint().x, std::vector<double>({0, 12.5, 26})[static_cast<std::size_t>(i - 1)]);
    }
    // The marker sets the base point, the lines raise it.
    EXPECT_EQ(data.BasePoint[0], 26);
    EXPECT_EQ(data.BasePoint[1], 0);

    EXPECT_EQ(r.buttons.Solve, true);
    EXPECT_EQ(r.buttons.TextWindow, true);
    EXPECT_EQ(r.buttons.Qsolve, true);
    EXPECT_EQ(s.reporter.status, "Get Sewer data");
    EXPECT_EQ(s.reporter.logLines.back(), "Get data...");
    EXPECT_NE(std::find(s.reporter.logLines.begin(), s.reporter.logLines.end(), "Get sewer data 3 Line"),
              s.reporter.logLines.end());
    EXPECT_TRUE(s.prompter.MessageTexts().empty());
}

// A new drawing prepared by Start with three matched lines.
struct OwnNetwork {
    OwnNetwork() {
        doc = &StartNewDrawing(data, app);
        for (int i = 1; i <= 3; ++i) {
            SewerLine s;
            s.St1 = "MH" + std::to_string(i);
            s.St2 = "MH" + std::to_string(i + 1);
            s.Dia = 200;
            s.InvUp = static_cast<float>(100 - i);
            const double x = 10.0 * i;
            lines.push_back(AddNetworkLine(*doc, {x, 0, 100}, {x + 10, 0, 99}, s,
                                           {double(i), double(i < 3 ? i + 1 : 0), double(i - 1), 0, 0, 0, 1}));
        }
    }

    ProjectData data;
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    std::vector<cad::Line> lines;
};

class LoaderOnOwnDrawing : public ::testing::Test, protected OwnNetwork {};

TEST_F(LoaderOnOwnDrawing, DefaultTablesOfANewDrawingLoad) {
    ASSERT_EQ(Load(data, app).outcome, LoadOutcome::Completed);
    ASSERT_EQ(data.DiaCount, 11);
    EXPECT_EQ(data.DiaTable[1].Dia, 200.0f);
    EXPECT_EQ(data.DiaTable[11].Dia, 1000.0f);
    EXPECT_EQ(data.DiaTable[6].MinSlope, 0.002f);
    ASSERT_EQ(data.CanalCount, 6);
    EXPECT_EQ(data.CanalTable[3].BedWidth, static_cast<float>(0.3 + 0.3 + 0.3));
    EXPECT_EQ(data.CanalTable[6].MinDepth, static_cast<float>(0.3 * 5 + 0.3 + 0.3));
    EXPECT_EQ(data.LineCount, 3);
}

// A fault in the pass over the lines leaves no line: part of a network is
// no network to design.
TEST_F(LoaderOnOwnDrawing, BadDrawingDataEndsTheLoadWithAClearMessage) {
    struct Case {
        const char* name;
        std::function<void(OwnNetwork&)> spoil;
        LoadOutcome outcome;
        const char* message;   // part of the message box text
        bool advisesMatch;     // the box ends with the advice to run Edit and Match
    };
    const Case cases[] = {
        {"second line carries address 3",
         [](auto& t) { t.lines[1].SetXData(Reals("DOR", {3, 3, 1, 0, 0, 0, 1})); }, LoadOutcome::MatchError,
         "Match error: line 2 of the sewer layer", true},
        {"line without link data", [](auto& t) { cad::Entity(t.lines[2]).RemoveXData("DOR"); },
         LoadOutcome::MatchError, "has no link data. Run Edit and Match", true},
        {"link naming a line not on the layer",
         [](auto& t) { t.lines[0].SetXData(Reals("DOR", {1, 40000, 0, 0, 0, 0, 1})); }, LoadOutcome::Fault,
         "names line 40000", false},
        {"line without design data", [](auto& t) { cad::Entity(t.lines[1]).RemoveXData("talvo"); },
         LoadOutcome::Fault, "talvo", false},
        {"design data with a word for a number",
         [](auto& t) {
             cad::XDataList g = t.lines[0].GetXData("talvo");
             g.codes[10] = 1000;   // a slope edited as text
             g.values[10] = cad::XValue("steep");
             t.lines[0].SetXData(g);
         },
         LoadOutcome::Fault, "steep", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnNetwork fresh;
        c.spoil(fresh);
        Services s;
        const LoadResult r = Load(fresh.data, fresh.app, "All", nullptr, &s);
        EXPECT_EQ(r.outcome, c.outcome);
        ASSERT_EQ(s.prompter.MessageTexts().size(), 1u);
        const std::string box = s.prompter.MessageTexts()[0];
        EXPECT_NE(box.find(c.message), std::string::npos) << box;
        // The log ends with one line: what stopped the load (the box's
        // reason), what the records hold then, and what to run.
        const std::vector<std::string>& log = s.reporter.logLines;
        const std::string why = c.advisesMatch ? box.substr(0, box.find(". Run Edit and Match")) : box;
        EXPECT_EQ(log.back(), "Get Data stopped: " + why + ": the records hold no lines: " +
                                  (c.advisesMatch ? "run Edit and Match on the drawing, then Get Data again"
                                                  : "run Get Data again"));
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) { return l.find("stopped") != std::string::npos; }),
                  1)
            << s.reporter.log;
        EXPECT_FALSE(fresh.data.DesignSinceLoad);
        EXPECT_EQ(fresh.data.LineCount, 0);
        EXPECT_FALSE(r.buttons.Solve.has_value());
    }
}

TEST_F(LoaderOnOwnDrawing, FailedTableOrMarkerReadLeavesTheHeldValues) {
    // A loaded project, then a drawing whose canal data is short and whose marker lacks "curve2".
    ASSERT_EQ(Load(data, app).outcome, LoadOutcome::Completed);
    const ProjectData before = data;
    cad::SelectionSet set = doc->SelectionSets().Add("probe");
    set.Select(cad::SelectMode::All, {{0, "POLYLINE"}, {8, "BRIMA"}});
    set.Item(2).SetXData(Reals("canal", {9, 1, 1, 1, 1}));
    Services s;
    EXPECT_EQ(Load(data, app, "All", nullptr, &s).outcome, LoadOutcome::Fault);
    EXPECT_EQ(data.CanalCount, before.CanalCount);
    EXPECT_EQ(data.CanalTable, before.CanalTable);

    set.Item(2).SetXData(Reals("canal", {9, 1, 1, 1, 1, 1, 1, 1}));
    set.Clear();
    set.Select(cad::SelectMode::All, {{0, "TEXT"}, {8, "BRIMA"}});
    ASSERT_TRUE(cad::Entity(set.Item(0)).RemoveXData("curve2"));
    data.Settings.Titles[1] = "held";
    EXPECT_EQ(Load(data, app, "All", nullptr, &s).outcome, LoadOutcome::Fault);
    EXPECT_EQ(data.Settings.Titles[1], "held");
    EXPECT_NE(s.prompter.MessageTexts().back().find("curve2"), std::string::npos);
}

TEST_F(LoaderOnOwnDrawing, ALayerOrAPackageWithoutALineLoadsNothingAndSaysWhich) {
    SetPackage(lines[0], "1");
    SetPackage(lines[1], " 3");
    cad::Entity(lines[2]).RemoveXData("PACKAGE");
    ASSERT_EQ(Load(data, app).outcome, LoadOutcome::Completed);
    data.Settings.Titles[1] = "held";
    const ProjectData before = data;
    // An inflow block the load would move onto the sewer layer.
    cad::DefineStandardBlocks(*doc);
    cad::BlockReference inflow = doc->ModelSpace().InsertBlock({10, 0, 0}, "IN-OUT", 1, 1, 1, 0);
    inflow.SetLayer("0");
    doc->Layers().Add("SEWER-OLD");   // a layer that is there, empty
    struct Case {
        LoadOptions options;
        std::string said;
    };
    // Package codes compare as text: " 3" is not "3".
    const Case cases[] = {
        {{"REWES", "All"}, "no line on layer \"REWES\": nothing loaded"},
        {{"SEWER-OLD", "All"}, "no line on layer \"SEWER-OLD\": nothing loaded"},
        {{"REWES", "9"}, "no line on layer \"REWES\": nothing loaded"},
        {{"sewer", "9"}, "no line of package 9: nothing loaded"},
        {{"sewer", "3"}, "no line of package 3: nothing loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(NothingToLoad(*doc, c.options), c.said);
        Services s;
        const LoadResult r = LoadProjectData(data, app, *doc, c.options, s.reporter, s.never, s.prompter);
        EXPECT_EQ(r.outcome, LoadOutcome::NothingToLoad);
        const std::string& said = c.said;
        EXPECT_EQ(r.message, said);
        EXPECT_EQ(s.prompter.MessageTexts(), std::vector<std::string>{said});
        EXPECT_EQ(s.reporter.logLines.back(), "Get Data stopped: " + said);
        EXPECT_FALSE(r.buttons.Solve.has_value());
        EXPECT_EQ(data.LineCount, before.LineCount);
        EXPECT_EQ(data.SewerLines, before.SewerLines);
        EXPECT_EQ(data.LineLinks, before.LineLinks);
        EXPECT_EQ(data.Settings, before.Settings);
        EXPECT_EQ(data.DiaTable, before.DiaTable);
        EXPECT_EQ(data.CanalTable, before.CanalTable);
        EXPECT_EQ(inflow.Layer(), "0");
    }
    for (const char* package : {" 3", "1", "all"}) EXPECT_EQ(NothingToLoad(*doc, {"sewer", package}), "") << package;
}

// Esc ends the load with "Ready", and the log says so and what the records
// hold then: the lines loaded before when the load had not come to the
// lines, else none. Neither is a design, and a design Set Data had not
// written is gone.
TEST_F(LoaderOnOwnDrawing, EscEndsTheLoadWithReady) {
    struct Case {
        std::int64_t poll;   // 11 circles, 1 marker text, 6 polylines, then two per line
        bool unwritten;      // the records held a design Set Data had not written
        std::int32_t lines;
        const char* held;
    };
    const Case cases[] = {
        {1, false, 3,
         "Cancel: Get Data stopped in its load: the records keep the 3 lines loaded before, without a design: run Get "
         "Data again"},
        {11 + 1 + 6 + 3, false, 0, "Cancel: Get Data stopped in its load: the records hold no lines: run Get Data again"},
        {11 + 1 + 6 + 3, true, 0,
         "Cancel: Get Data stopped in its load: the records hold no lines; the design made since the last Set Data is "
         "gone: run Get Data again, then Solve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        ASSERT_EQ(Load(data, app).outcome, LoadOutcome::Completed);
        data.DesignSinceLoad = true;   // as a design run leaves them
        data.DesignNotInDrawing = c.unwritten;
        cad::ScriptedEscPoll esc(c.poll);
        Services s;
        const LoadResult r = Load(data, app, "All", &esc, &s);
        EXPECT_EQ(r.outcome, LoadOutcome::Cancelled);
        EXPECT_EQ(s.reporter.status, "Ready");
        EXPECT_EQ(s.reporter.progress, 0);
        EXPECT_EQ(s.reporter.percent, "");
        EXPECT_EQ(data.LineCount, c.lines);
        EXPECT_FALSE(data.DesignSinceLoad);
        EXPECT_FALSE(data.DesignNotInDrawing);
        EXPECT_TRUE(s.prompter.MessageTexts().empty());
        EXPECT_FALSE(r.buttons.Solve.has_value());
        const std::vector<std::string>& log = s.reporter.logLines;
        ASSERT_GE(log.size(), 1u);
        EXPECT_EQ(log.back(), c.held);
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Cancel", 0) == 0; }),
                  1);
    }
}

TEST_F(LoaderOnOwnDrawing, PackageLoadKeepsOtherLinesOutside) {
    SetPackage(lines[0], "1");
    SetPackage(lines[1], "2");
    SetPackage(lines[2], "1");
    data.BasePoint = {0, 0, 0};
    Services s;
    const LoadResult r = Load(data, app, "1", nullptr, &s);
    ASSERT_EQ(r.outcome, LoadOutcome::Completed) << r.message;
    ASSERT_EQ(data.LineCount, 2);
    EXPECT_EQ(data.SewerLines[1].St1.Trimmed(), "MH1");
    EXPECT_EQ(data.SewerLines[2].St1.Trimmed(), "MH3");
    EXPECT_EQ(data.SewerLines[2].Package, 1);
    ASSERT_EQ(data.OutsideLines.size(), 2u);
    EXPECT_EQ(data.OutsideLines[1].St1.Trimmed(), "MH2");
    EXPECT_EQ(data.OutsideLines[1].Package, 0);
    EXPECT_EQ(data.LineEntities[3], lines[1].Handle());   // n + k
    // Links stand at their own line; links to the other package read 0.
    EXPECT_EQ(data.LineLinks[1].Down, 0);
    EXPECT_EQ(data.LineLinks[2].Up, 0);
    EXPECT_EQ(r.buttons.Solve, false);
    EXPECT_EQ(r.buttons.Sewer, true);
    // Line 3 receives line 2 of package 2, whose flow the load leaves out;
    // line 1 flows into package 2, which is not this package's to name.
    const std::vector<std::string>& log = s.reporter.logLines;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2],
              "line MH3-MH4 receives MH2-MH3 of package 2: its flow is not part of this package's design (type it "
              "as the added inflow of MH3-MH4, and take that out again before \"All\" is designed)");
    EXPECT_EQ(log.back(), "Get data...");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find(" receives ") != l.npos; }), 1);
    EXPECT_EQ(data.LoadedPackage, "1");   // what the report names
    ASSERT_EQ(Load(data, app, "all").outcome, LoadOutcome::Completed);
    EXPECT_EQ(data.LoadedPackage, "");

    // A chosen package needs package data on every line.
    cad::Entity(lines[1]).RemoveXData("PACKAGE");
    EXPECT_EQ(Load(data, app, "1").outcome, LoadOutcome::Fault);
}

TEST_F(LoaderOnOwnDrawing, InflowBlockWritesTheLineItStartsAt) {
    cad::DefineStandardBlocks(*doc);
    auto insert = [&](cad::Point3 at) {
        cad::BlockReference b = doc->ModelSpace().InsertBlock(at, "IN-OUT", 1, 1, 1, 0);
        for (cad::Attribute a : b.GetAttributes()) {
            if (a.TagString() == "DIA") a.SetTextString("300");
            if (a.TagString() == "INV") a.SetTextString("98.5");
        }
        return b;
    };
    const cad::BlockReference onLine = insert({10.05, 0, 0});
    const cad::BlockReference offLine = insert({20.1, 0, 0});
    // Another program stored the diameter as an integer and the invert as a
    // text: the items keep the codes they were read with.
    {
        cad::XDataList g = lines[0].GetXData("talvo");
        g.codes[9] = 1070;
        g.values[9] = cad::XValue(static_cast<std::int16_t>(200));
        g.codes[11] = 1000;
        g.values[11] = cad::XValue("0");
        lines[0].SetXData(g);
    }
    ASSERT_EQ(Load(data, app).outcome, LoadOutcome::Completed);
    {
        const cad::XDataList g = lines[0].GetXData("talvo");
        EXPECT_EQ(g.codes[9], 1070);
        EXPECT_EQ(g.values[9].ToNumber(), 300);
        EXPECT_EQ(g.codes[11], 1000);
        EXPECT_EQ(g.values[11].ToText(), "1.2");   // the cover under the inflow
        EXPECT_EQ(g.codes[15], 1000);
    }
    EXPECT_TRUE(common::SameName(onLine.Layer(), "SEWER"));
    EXPECT_FALSE(common::SameName(offLine.Layer(), "SEWER")) << "no line starts at it: no inflow block";

    const SewerLine& first = data.SewerLines[1];
    EXPECT_EQ(first.Dia, 300.0f);
    EXPECT_EQ(first.Status.View(), "SD     ");
    EXPECT_FLOAT_EQ(first.Mindep, 1.2f);              // 100 - 98.5 - 0.3
    EXPECT_EQ(data.SewerLines[2].Status.View(), "       ");   // 0.1 away: untouched
    EXPECT_EQ(data.SewerLines[2].Dia, 200.0f);
}

void SetAttribute(const cad::BlockReference& b, const std::string& tag, const std::string& text) {
    for (cad::Attribute a : b.GetAttributes())
        if (common::SameName(a.TagString(), tag)) a.SetTextString(text);
}

// Each load takes the block's values again; it names those that differ
// from the line's data, and a load that finds them there writes nothing.
TEST_F(LoaderOnOwnDrawing, AnInflowBlockNamesWhatItReplacesAndALoadThatChangesNothingWritesNothing) {
    cad::DefineStandardBlocks(*doc);
    doc->Layers().Add("OUT-TEXT");
    const cad::BlockReference inflow = doc->ModelSpace().InsertBlock({10, 0, 0}, "IN-OUT", 1, 1, 1, 0);
    SetAttribute(inflow, "DIA", "300");
    SetAttribute(inflow, "INV", "98.5");
    // An outfall block at the end of the last line: no line starts there.
    cad::BlockReference outfall = doc->ModelSpace().InsertBlock({40, 0, 0}, "IN-OUT", 1, 1, 1, 0);
    outfall.SetLayer("OUT-TEXT");
    SetAttribute(outfall, "DIA", "250");
    auto setCode = [&](const char* code) {
        cad::XDataList g = lines[0].GetXData("talvo");
        g.values[15] = cad::XValue(code);
        lines[0].SetXData(g);
    };

    struct Case {
        const char* name;
        std::function<void()> edit;
        std::string said;   // empty: nothing replaced, nothing written
    };
    const Case cases[] = {
        {"first load", [] {},
         "line MH1-MH2: Dia 300, code \"SD\" and start depth 1.20 from its inflow block; its data held 200, \"\" and "
         "0.00"},
        {"the same drawing again", [] {}, ""},
        {"a code giving slope and size, with an option more", [&] { setCode("sdt15"); }, ""},
        {"a code without the size", [&] { setCode("T15"); },
         "line MH1-MH2: code \"SD\" from its inflow block; its data held \"T15\""},
        {"a start depth typed into the line's data",
         [&] {
             cad::XDataList g = lines[0].GetXData("talvo");
             g.values[11] = cad::XValue(1.5);
             lines[0].SetXData(g);
         },
         "line MH1-MH2: start depth 1.20 from its inflow block; its data held 1.50"},
        {"the block's size edited", [&] { SetAttribute(inflow, "DIA", "400"); },
         "line MH1-MH2: Dia 400 and start depth 1.10 from its inflow block; its data held 300 and 1.20"},
        {"the block's slope given", [&] { SetAttribute(inflow, "SLOPE", "0.004"); },
         "line MH1-MH2: slope 0.004 from its inflow block; its data held 0"},
        // Set Data writes the record's single-precision values: 0.004 is
        // 0.004000000189989805 there, and the cover 1.1 1.100000023841858.
        {"the line's data in single precision, as Set Data writes it",
         [&] {
             cad::XDataList g = lines[0].GetXData("talvo");
             g.values[10] = cad::XValue(static_cast<double>(0.004f));
             g.values[11] = cad::XValue(static_cast<double>(static_cast<float>(100 - 98.5 - 0.4)));
             lines[0].SetXData(g);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        const std::uint64_t revision = doc->Revision();
        Services s;
        ASSERT_EQ(Load(data, app, "All", nullptr, &s).outcome, LoadOutcome::Completed);
        std::vector<std::string> said;
        for (const std::string& l : s.reporter.logLines)
            if (l.find("from its inflow block") != std::string::npos) said.push_back(l);
        EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
        if (c.said.empty()) EXPECT_EQ(doc->Revision(), revision) << "the load wrote into the drawing";
        EXPECT_TRUE(common::SameName(inflow.Layer(), "SEWER"));
        EXPECT_EQ(outfall.Layer(), "OUT-TEXT");
        EXPECT_EQ(data.SewerLines[3].Dia, 200.0f) << "the outfall block is no line's inflow";
    }
    EXPECT_EQ(data.SewerLines[1].Dia, 400.0f);
    EXPECT_EQ(data.SewerLines[1].Status.View(), "SD     ");
}

// An "IN-OUT" of the engineer's own definition, with an "AREA", at the
// start of the first line.
cad::BlockReference InflowBlockWithAnArea(cad::CadDoc& doc) {
    doc.Blocks().Item("IN-OUT").Delete();
    cad::BlockDef def = doc.Blocks().Add({0, 0, 0}, "IN-OUT");
    double y = 0;
    for (const char* tag : {"DIA", "SLOPE", "AREA", "INV"})
        def.AddAttribute(1, cad::kAttributeNormal, tag, {0, y -= 1, 0}, tag, "");
    return doc.ModelSpace().InsertBlock({10, 0, 0}, "IN-OUT", 1, 1, 1, 0);
}

// An inflow block's value that is no number (blank, or anything but one
// number) gives the line nothing: the line keeps its own (not a size "SD"
// of nothing, a slope or area 0, nor a start depth that puts its invert at
// the level 0, at ground), and the load names the line with each such
// attribute and its text, once for the block; a size, slope or area left
// blank is one the block does not give, and is not named. Its other values
// are read.
TEST(GetData, AnInflowBlockValueThatIsNoNumberLeavesTheLinesOwn) {
    struct Case {
        const char* dia;
        const char* slope;
        const char* area;
        const char* inv;
        float diaAfter, slopeAfter, areaAfter, mindep;
        std::string said;   // empty: the block gave every value
    };
    const std::string keeps = "; the line keeps its ";
    const Case cases[] = {
        {"300", "0.004", "0.5", "abc", 300, 0.004f, 0.5f, 1.5f,
         "line MH1-MH2: its inflow block's INV \"abc\" is no level" + keeps + "start depth 1.50"},
        {"300", "0.004", "0.5", "", 300, 0.004f, 0.5f, 1.5f,
         "line MH1-MH2: its inflow block's INV is blank" + keeps + "start depth 1.50"},
        {"300", "0.004", "0.5", "  ", 300, 0.004f, 0.5f, 1.5f,
         "line MH1-MH2: its inflow block's INV is blank" + keeps + "start depth 1.50"},
        {"300", "0.004", "0.5", "98.5 m", 300, 0.004f, 0.5f, 1.5f,
         "line MH1-MH2: its inflow block's INV \"98.5 m\" is no level" + keeps + "start depth 1.50"},
        {"300", "0.004", "0.5", "98.5", 300, 0.004f, 0.5f, 1.2f, ""},   // 100 - 98.5 - 0.3
        {" 300 ", "0.004", "0.5", " 98.5 ", 300, 0.004f, 0.5f, 1.2f, ""},
        {"300", "0.004", "0.5", "0", 300, 0.004f, 0.5f, 99.7f, ""},      // a level 0 typed is a level
        {"0", "0", "0", "98.5", 0, 0, 0, 1.5f, ""},                      // so is a 0 typed
        // The line's own size under the block's level: 100 - 98.5 - 0.2.
        {"", "0.004", "0.5", "98.5", 200, 0.004f, 0.5f, 1.3f, ""},
        {"300 mm", "0.004", "0.5", "98.5", 200, 0.004f, 0.5f, 1.3f,
         "line MH1-MH2: its inflow block's DIA \"300 mm\" is no number" + keeps + "Dia 200"},
        {"300", "", "0.5", "98.5", 300, 0.005f, 0.5f, 1.2f, ""},
        {"300", "0.004", "1,5", "98.5", 300, 0.004f, 0.25f, 1.2f,
         "line MH1-MH2: its inflow block's AREA \"1,5\" is no number" + keeps + "area 0.25"},
        {"abc", " ", "x", "-", 200, 0.005f, 0.25f, 1.5f,
         "line MH1-MH2: its inflow block's DIA \"abc\" is no number, AREA \"x\" is no number and INV \"-\" is no "
         "level" + keeps + "Dia 200, area 0.25 and start depth 1.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DIA \"") + c.dia + "\" SLOPE \"" + c.slope + "\" AREA \"" + c.area + "\" INV \"" +
                     c.inv + "\"");
        OwnNetwork net;
        {
            cad::XDataList g = net.lines[0].GetXData("talvo");
            g.values[4] = cad::XValue(0.25);
            g.values[10] = cad::XValue(0.005);
            g.values[11] = cad::XValue(1.5);
            net.lines[0].SetXData(g);
        }
        const cad::BlockReference inflow = InflowBlockWithAnArea(*net.doc);
        SetAttribute(inflow, "DIA", c.dia);
        SetAttribute(inflow, "SLOPE", c.slope);
        SetAttribute(inflow, "AREA", c.area);
        SetAttribute(inflow, "INV", c.inv);
        Services s;
        ASSERT_EQ(Load(net.data, net.app, "All", nullptr, &s).outcome, LoadOutcome::Completed) << s.reporter.log;
        const SewerLine& line = net.data.SewerLines[1];
        EXPECT_EQ(line.Dia, c.diaAfter);
        EXPECT_EQ(line.Status.View(), c.diaAfter == 200 ? "       " : "SD     ") << "a code only with a size";
        EXPECT_EQ(line.Slope, c.slopeAfter);
        EXPECT_EQ(line.AreaSub, c.areaAfter);
        EXPECT_EQ(line.Mindep, c.mindep);
        std::vector<std::string> said;
        for (const std::string& l : s.reporter.logLines)
            if (l.find("the line keeps") != std::string::npos) said.push_back(l);
        EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    }
}

// What Set Data writes into an inflow block the next load reads back with
// nothing to say: a value that is no number takes the line's, also where
// its leading number reads as the line's value.
TEST(GetData, AnInflowBlockSetDataFilledLoadsBackWithNothingToSay) {
    OwnNetwork net;
    {
        cad::XDataList g = net.lines[0].GetXData("talvo");
        g.values[9] = cad::XValue(300.0);
        g.values[11] = cad::XValue(static_cast<double>(1.2f));
        g.values[15] = cad::XValue("SD");   // the code the block cannot hold
        net.lines[0].SetXData(g);
    }
    const cad::BlockReference inflow = InflowBlockWithAnArea(*net.doc);
    SetAttribute(inflow, "DIA", "300 mm");
    SetAttribute(inflow, "SLOPE", "");
    SetAttribute(inflow, "AREA", "abc");
    SetAttribute(inflow, "INV", "98.5 m");   // 100 - 1.2 - 0.3
    ASSERT_TRUE(WriteLineIntoInflowBlock(inflow, net.lines[0].GetXData("talvo"), 100));
    std::vector<std::string> texts;
    for (const cad::Attribute& a : inflow.GetAttributes()) texts.push_back(a.TextString());
    EXPECT_EQ(texts, (std::vector<std::string>{"300", "0", "0", "98.50"}));
    Services s;
    ASSERT_EQ(Load(net.data, net.app, "All", nullptr, &s).outcome, LoadOutcome::Completed) << s.reporter.log;
    for (const std::string& l : s.reporter.logLines) {
        EXPECT_EQ(l.find("the line keeps"), std::string::npos) << l;
        EXPECT_EQ(l.find("from its inflow block"), std::string::npos) << l;
    }
    EXPECT_EQ(net.data.SewerLines[1].Mindep, 1.2f);
}

// An outfall block Set Data drew at the end of a line is never read as an
// inflow block, though a line starts where it stands (the network drawn on,
// or drawn by a run over links a stopped Solve left): the load names it and
// leaves the drawing as it was. A copy of it placed elsewhere, where the
// line its mark names does not end, is the engineer's inflow block.
TEST(GetData, AnOutfallBlockIsNeverAnInflowBlock) {
    struct Case {
        const char* name;
        cad::Point3 at;
        bool marked;
        std::string said;   // empty: read as an inflow block
    };
    const Case cases[] = {
        {"drawn for the line that ends there", {20, 0, 0}, true,
         "line MH2-MH3 starts at the outfall block Set Data drew for line MH1-MH2: it is not read as an inflow block"},
        {"copied to another line's start", {30, 0, 0}, true, ""},
        {"the engineer's own", {20, 0, 0}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnNetwork net;
        cad::DefineStandardBlocks(*net.doc);
        net.doc->Layers().Add("OUT-TEXT");
        cad::BlockReference block = net.doc->ModelSpace().InsertBlock(c.at, "IN-OUT", 1, 1, 1, 0);
        block.SetLayer("OUT-TEXT");
        SetAttribute(block, "DIA", "600");
        if (c.marked) cad::WriteMadeMark(block, "Set Data", net.lines[0].Handle());
        const std::uint64_t revision = net.doc->Revision();
        Services s;
        ASSERT_EQ(Load(net.data, net.app, "All", nullptr, &s).outcome, LoadOutcome::Completed) << s.reporter.log;
        const bool read = c.said.empty();
        const SewerLine& next = net.data.SewerLines[static_cast<std::size_t>(c.at.x / 10)];
        EXPECT_EQ(next.Dia, read ? 600.0f : 200.0f);
        EXPECT_EQ(common::SameName(block.Layer(), "SEWER"), read);
        std::vector<std::string> said;
        for (const std::string& l : s.reporter.logLines)
            if (l.find("outfall") != std::string::npos) said.push_back(l);
        EXPECT_EQ(said, read ? std::vector<std::string>{} : std::vector<std::string>{c.said});
        if (!read) EXPECT_EQ(net.doc->Revision(), revision) << "the load wrote into the drawing";
    }
}

// A drawing not yet through Edit and Match gets the same advice whether or
// not an inflow block stands at one of its lines, and stays as it was.
TEST(GetData, BeforeEditAndMatchAnInflowBlockGetsTheSameAdvice) {
    for (const bool withBlock : {false, true}) {
        SCOPED_TRACE(withBlock ? "with an inflow block" : "without");
        cad::CadApp app;
        ProjectData data;
        cad::CadDoc& doc = StartNewDrawing(data, app);
        doc.Layers().Add("sewer");
        for (int i = 1; i <= 2; ++i) doc.ModelSpace().AddLine({10.0 * i, 0, 100}, {10.0 * i + 10, 0, 99}).SetLayer("sewer");
        if (withBlock) doc.ModelSpace().InsertBlock({10, 0, 0}, "IN-OUT", 1, 1, 1, 0).SetLayer("0");
        const std::uint64_t revision = doc.Revision();
        Services s;
        EXPECT_NE(Load(data, app, "All", nullptr, &s).outcome, LoadOutcome::Completed);
        ASSERT_EQ(s.prompter.MessageTexts().size(), 1u);
        const std::string said = s.prompter.MessageTexts()[0];
        EXPECT_TRUE(said.ends_with("Run Edit and Match on the drawing, then Get Data again.")) << said;
        // The line is named where the engineer finds it: by its end points.
        if (withBlock)
            EXPECT_TRUE(said.starts_with("The line from (10.00, 0.00) to (20.00, 0.00) at an inflow block has no line "
                                         "data"))
                << said;
        EXPECT_EQ(doc.Revision(), revision);
    }
}

TEST(GetData, NetworksBeyondThe16BitRangeLoad) {
    cad::CadApp app;
    ProjectData data;
    cad::CadDoc& doc = StartNewDrawing(data, app);
    constexpr int kLines = 32800;
    SewerLine s;
    s.St1 = "MH";
    for (int i = 1; i <= kLines; ++i) {
        const double x = 10.0 * i;
        AddNetworkLine(doc, {x, 0, 0}, {x + 10, 0, 0}, s,
                       {double(i), i < kLines ? i + 1.0 : 0.0, i - 1.0, 0, 0, 0, 1});
    }
    const LoadResult r = Load(data, app);
    ASSERT_EQ(r.outcome, LoadOutcome::Completed) << r.message;
    EXPECT_EQ(data.LineCount, kLines);
    EXPECT_EQ(data.LineLinks[kLines - 1].Down, kLines);
    EXPECT_EQ(data.LineLinks[kLines].Up, kLines - 1);
    EXPECT_EQ(data.SewerLines[kLines].X2, static_cast<float>(10.0 * kLines + 10));
}
