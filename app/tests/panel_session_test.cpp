// Start, the option boxes and the dispatch of the buttons, headless: a
// session over the drawing host and scripted services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "app/panel/start.h"
#include "app/tests/sample_session.h"
#include "test_support/split_town.h"
#include "cad/cad.h"
#include "cad/procedures/drawing_stamp.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;

// A "title" group of twelve items: 1..7 texts, 8..12 reals.
cad::XDataList TitleData(cad::XValue diaSelect, cad::XValue system) {
    cad::XDataList d;
    d.codes.push_back(1001);
    d.values.emplace_back("title");
    for (int i = 1; i <= 12; ++i) {
        d.codes.push_back(i <= 7 ? 1000 : 1040);
        d.values.emplace_back(i <= 7 ? cad::XValue("") : cad::XValue(0.0));
    }
    d.values[10] = std::move(diaSelect);
    d.values[11] = std::move(system);
    for (std::size_t i : {10u, 11u})
        if (d.values[i].IsText()) d.codes[i] = 1000;
    return d;
}

cad::Text AddMarker(cad::CadDoc& doc, cad::XValue diaSelect, cad::XValue system, const char* text = "BRIMA") {
    doc.Layers().Add("BRIMA");
    cad::Text marker = doc.ModelSpace().AddText(text, {0, 0, 0}, 100);
    marker.SetLayer("BRIMA");
    marker.SetXData(TitleData(std::move(diaSelect), std::move(system)));
    return marker;
}

double TitleItem(const cad::Entity& marker, std::size_t item) {
    return *marker.GetXData("title").values.at(item).ToNumber();
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : session(host, reporter, prompter, esc) {
        const std::filesystem::path folder = ::talvo::scratch::Root() / "session";
        std::filesystem::create_directories(folder);
        session.programFolder = folder.string();
        // The configuration file falls back to the user's folder: keep it here.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }

    cad::CadDoc& Drawing(const std::vector<std::string>& layers) {
        cad::CadDoc& doc = host.NewDocument();
        for (const std::string& layer : layers) doc.Layers().Add(layer);
        return doc;
    }

    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    Session session;
};

TEST_F(SessionTest, StartListsLayersAndDocumentsOpensTheCommandsAndShowsTheMarkersOptions) {
    cad::CadDoc& other = Drawing({});
    cad::CadDoc& doc = Drawing({"SEWER2", "sewer", "Sewers-old", "SEWE", "MY-SEWER"});
    cad::Text first = AddMarker(doc, 4.0, 2.0);
    cad::Text second = AddMarker(doc, 1.0, 3.0);
    session.Initialise(2018);

    session.Click(C::Start);

    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;
    EXPECT_EQ(session.doc, &doc);
    EXPECT_EQ(session.panel.Box(C::SewerLayerBox).items,
              (std::vector<std::string>{"sewer", "SEWER2", "Sewers-old"}));
    EXPECT_EQ(session.SewerLayer(), "sewer");
    EXPECT_EQ(session.panel.Box(C::DocumentBox).items, (std::vector<std::string>{other.Name(), doc.Name()}));
    EXPECT_EQ(session.panel.Text(C::DocumentBox), doc.Name());
    for (C c : {C::Edit, C::Match, C::GetData, C::Project, C::Diameter, C::Canal, C::ByLen, C::Latname,
                C::SystemBox})
        EXPECT_TRUE(session.panel.IsEnabled(c)) << SpecOf(c).caption;
    EXPECT_FALSE(session.panel.IsEnabled(C::PackageBox));
    EXPECT_FALSE(session.panel.IsEnabled(C::Solve));

    // The first marker's options are shown and written into every marker.
    EXPECT_EQ(session.data.Settings.DiaSelect, 4);
    EXPECT_EQ(session.data.Settings.SystemType, 2);
    EXPECT_EQ(session.panel.Text(C::DiaSelectBox), "Large");
    EXPECT_EQ(session.panel.Text(C::SystemBox), "SDGS");
    EXPECT_EQ(TitleItem(second, 10), 4);
    EXPECT_EQ(TitleItem(second, 11), 2);
    EXPECT_EQ(TitleItem(first, 10), 4);
    // Start's phase text showed while it ran; the panel is cleared after.
    EXPECT_NE(std::find(reporter.statusHistory.begin(), reporter.statusHistory.end(), "Get Criteria "),
              reporter.statusHistory.end());
    EXPECT_EQ(reporter.status, "");
    ASSERT_FALSE(reporter.logLines.empty());
    EXPECT_EQ(reporter.logLines.back(), "Start...");
    EXPECT_EQ(reporter.logLines[1], "BRIMA");
    EXPECT_EQ(reporter.logLines[2], "For AutoCAD 2018");
}

TEST_F(SessionTest, StartWithoutAConfigurationFileWritesItAndTheStylesWithTheirFonts) {
    const std::filesystem::path folder = ::talvo::scratch::Dir("session-new-config");
    session.programFolder = folder.string();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    session.Initialise(2018);
    cad::CadDoc& doc = Drawing({"SEWER"});
    session.Click(C::Start);
    EXPECT_TRUE(std::filesystem::exists(session.data.ConfigPath)) << session.data.ConfigPath;
    const auto romans = doc.TextStyles().Find("ROMANS");
    ASSERT_TRUE(romans);
    EXPECT_EQ(romans->FontFile(), "ROMANS") << "not the host's default font";
}

TEST_F(SessionTest, StartOnADrawingWithItsOwnOutletBlockDefinesEveryOtherStandardBlock) {
    // Outlets marked before Start with the engineer's own "Endblock": a
    // square and a text, no attribute.
    cad::CadDoc& doc = Drawing({"SEWER"});
    cad::BlockDef own = doc.Blocks().Add({5, 5, 0}, "Endblock");
    own.AddLine({0, 0, 0}, {2, 0, 0});
    own.AddLine({2, 0, 0}, {2, 2, 0});
    own.AddText("OUT", {0, 3, 0}, 1);
    doc.ModelSpace().InsertBlock({100, 100, 0}, "Endblock", 1, 1, 1, 0);
    BindCommands(session);
    session.Initialise(2018);

    session.Click(C::Start);

    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;
    for (const char* name : {"sheetBlock", "swd", "MHB", "SW", "IN-OUT"})
        EXPECT_TRUE(doc.Blocks().Find(name).has_value()) << name;
    const cad::BlockDef kept = doc.Blocks().Item("Endblock");
    EXPECT_EQ(kept.Count(), 3u);
    EXPECT_EQ(kept.Origin(), (cad::Point3{5, 5, 0}));
    EXPECT_FALSE(kept.HasAttributes());
    EXPECT_EQ(kept.Item(2).Type(), "TEXT");
    // A second Start adds nothing and leaves every definition as it is.
    const std::size_t blocks = doc.Blocks().Count();
    const std::size_t swEntities = doc.Blocks().Item("SW").Count();
    session.Click(C::Start);
    EXPECT_EQ(doc.Blocks().Count(), blocks);
    EXPECT_EQ(doc.Blocks().Item("SW").Count(), swEntities);
    EXPECT_EQ(doc.Blocks().Item("Endblock").Count(), 3u);
}

// Records read from one drawing are never worked on once another drawing
// is bound or theirs is closed: the command says so and does nothing.
TEST_F(SessionTest, ACommandWithoutABoundDrawingSaysWhetherOneIsOpen) {
    // The small buttons work before Start; their commands need the bound drawing.
    session.commands.others[C::AsbuiltData] = [](Session& s) { s.BoundDocument(); };
    session.Click(C::AsbuiltData);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "No drawing is open");

    cad::CadDoc& doc = Drawing({"SEWER"});
    session.Click(C::AsbuiltData);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "No drawing is bound: press Start to work on " + doc.Name());
    // The log names the button by what it does, not by its control name.
    EXPECT_EQ(reporter.logLines.back(), "As-built data stopped: " + prompter.shown[1].text);

    session.Click(C::Start);
    prompter.shown.clear();
    session.Click(C::AsbuiltData);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(SessionTest, RecordsOfAnotherOrAClosedDrawingAreNotWorkedOn) {
    int solved = 0;
    // A load that read one line, which the design commands need.
    session.commands.loadProject = [](Session& s) {
        s.data.AllocateLines(1, 1);
        s.data.LineCount = 1;
        return true;
    };
    session.commands.qsolve = [&](Session&) { return ++solved, true; };
    cad::CadDoc& first = Drawing({"SEWER"});
    session.Click(C::Start);
    session.Click(C::GetData);
    ASSERT_TRUE(session.panel.IsEnabled(C::Qsolve));
    session.Click(C::Qsolve);
    EXPECT_EQ(solved, 1);

    cad::CadDoc& second = Drawing({"SEWER"});
    session.Click(C::Start);
    EXPECT_EQ(session.doc, &second);
    EXPECT_FALSE(session.panel.IsEnabled(C::Qsolve)) << "the results of the first drawing close";
    prompter.shown.clear();
    session.Click(C::Qsolve);
    EXPECT_EQ(solved, 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("belong to " + first.Name() + ", not to the drawing bound by Start. Choose " +
                                          first.Name() + " in Active Document"),
              std::string::npos)
        << prompter.shown[0].text;

    // Diameter on the other drawing reads its table into memory.
    session.commands.showDiameterTable = [](Session& s) { ++s.data.DiaCount; };
    session.Click(C::Diameter);

    // Their own drawing bound again, the records are worked on as before;
    // the table read meanwhile is named.
    host.Activate(first);
    reporter.logLines.clear();
    session.Click(C::Start);
    EXPECT_TRUE(session.panel.IsEnabled(C::Qsolve));
    EXPECT_TRUE(std::any_of(reporter.logLines.begin(), reporter.logLines.end(), [](const std::string& l) {
        return l.find("the diameter or canal table in memory was read from another drawing") != std::string::npos;
    })) << reporter.log;
    session.Click(C::Qsolve);
    EXPECT_EQ(solved, 2);

    host.Activate(second);
    session.Click(C::Start);
    host.Close(first);
    session.DocumentsChanged();
    prompter.shown.clear();
    session.Click(C::Solve);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("which is closed"), std::string::npos) << prompter.shown[0].text;
    // A new load ties the records to the bound drawing again.
    session.Click(C::GetData);
    session.Click(C::Qsolve);
    EXPECT_EQ(solved, 3);
}

// While the records are another drawing's, what the commands leave of the
// bound drawing's lines (paths, links) stays with that drawing: a third
// drawing bound by Start starts without it.
TEST_F(SessionTest, WorkLeftOnADrawingWithoutTheRecordsStaysWithIt) {
    session.commands.loadProject = [](Session& s) {
        s.data.AllocateLines(1, 1);
        s.data.LineCount = 1;
        return true;
    };
    Drawing({"SEWER"});
    session.Click(C::Start);
    session.Click(C::GetData);

    Drawing({"SEWER"});
    session.Click(C::Start);
    ASSERT_NE(&session.DataOfBoundDrawing(), &session.data);
    session.DataOfBoundDrawing().PathCount = 3;
    session.Click(C::Start);
    EXPECT_EQ(session.DataOfBoundDrawing().PathCount, 3) << "the same drawing bound again keeps its work";

    Drawing({"SEWER"});
    session.Click(C::Start);
    EXPECT_EQ(session.DataOfBoundDrawing().PathCount, 0) << "the paths of the drawing before";
    EXPECT_EQ(session.data.LineCount, 1);
}

// A command says which drawing it works on when another one is shown, and
// the Active Document box follows a drawing saved under another name.
TEST_F(SessionTest, TheBoundDrawingIsNamedAndFollowsSaveAs) {
    cad::CadDoc& bound = Drawing({"SEWER"});
    session.Click(C::Start);
    cad::CadDoc& other = Drawing({});
    host.Activate(other);
    session.Click(C::Latral);
    EXPECT_NE(std::find_if(reporter.logLines.begin(), reporter.logLines.end(),
                           [&](const std::string& l) {
                               return l.find("works on " + bound.Name() + ", the drawing bound by Start, not on " +
                                             other.Name()) != std::string::npos;
                           }),
              reporter.logLines.end());

    const std::filesystem::path path = ::talvo::scratch::Root() / "session-saved-as.dxf";
    bound.SaveAs(path);
    session.DocumentsChanged();
    EXPECT_EQ(session.panel.Text(C::DocumentBox), "session-saved-as.dxf");
    EXPECT_NE(std::find(session.panel.Box(C::DocumentBox).items.begin(), session.panel.Box(C::DocumentBox).items.end(),
                        std::string("session-saved-as.dxf")),
              session.panel.Box(C::DocumentBox).items.end());
}

TEST_F(SessionTest, StartWithNoDrawingOpenStartsOnANewOne) {
    session.Click(C::Start);
    ASSERT_EQ(host.DocumentCount(), 1u);
    EXPECT_EQ(session.doc, host.ActiveDocumentOrNull());
    EXPECT_EQ(session.panel.Box(C::DocumentBox).items.size(), 1u);
    EXPECT_TRUE(session.panel.IsEnabled(C::Edit));
}

TEST_F(SessionTest, MarkerValuesStartCannotShow) {
    struct Case {
        cad::XValue diaSelect, system;
        double shownSystem;
        std::string message;         // "" when Start goes through
        std::size_t titleItems = 0;  // the "Title" group cut to this many items
    };
    // The marker, written "brima", lies behind an engineer's note on its
    // layer, which Start leaves alone. A class outside 0..5, a system that is
    // no number or a "Title" too short end Start after the commands opened,
    // the marker named in the box and the log; a system outside 0..3
    // becomes 0.
    const std::string on = " on the project marker \"brima\" at (0, 0)";
    const Case cases[] = {
        {7.0, 1.0, 0, "The Dia Select class 7 in the data group \"Title\"" + on + " is not one of 0 to 5"},
        {2.0, cad::XValue("abc"), 0, "Item 11 of the data group \"Title\"" + on + " is no number: \"abc\""},
        {2.0, 1.0, 0, "The data group \"Title\" has no item 11" + on, 5},
        {0.0, 7.0, 0, ""},
        {2.0, -2.0, 0, ""},
        {5.0, 3.0, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diaSelect.ToText() + " " + c.system.ToText());
        cad::CadApp app;
        cad::MemoryReporter rep;
        cad::ScriptedPrompter ask;
        Session s(app, rep, ask, esc);
        s.programFolder = session.programFolder;
        cad::CadDoc& doc = app.NewDocument();
        doc.Layers().Add("BRIMA");
        cad::Text note = doc.ModelSpace().AddText("Check levels at A12", {5, 5, 0}, 10);
        note.SetLayer("BRIMA");
        cad::Text marker = AddMarker(doc, c.diaSelect, c.system, "brima");
        if (c.titleItems) {
            cad::XDataList title = marker.GetXData("title");
            title.codes.resize(c.titleItems), title.values.resize(c.titleItems);
            marker.SetXData(title);
        }
        s.Click(C::Start);
        EXPECT_TRUE(s.panel.IsEnabled(C::Edit));
        EXPECT_TRUE(note.GetXData("title").Empty());
        if (c.message.empty()) {
            EXPECT_TRUE(ask.shown.empty()) << ask.shown.front().text;
            EXPECT_EQ(rep.logLines.back(), "Start...");
            EXPECT_EQ(s.data.Settings.DiaSelect, c.diaSelect.AsReal());
            EXPECT_EQ(s.data.Settings.SystemType, c.shownSystem);
            EXPECT_EQ(TitleItem(marker, 11), c.shownSystem);
            continue;
        }
        ASSERT_EQ(ask.shown.size(), 1u);
        EXPECT_EQ(ask.shown[0].text, c.message);
        EXPECT_EQ(rep.logLines.back(), "Start stopped: " + c.message);
    }
}

TEST_F(SessionTest, OptionBoxesWriteEveryMarkerAndTypingIntoSystemIsUndone) {
    // Before Start no drawing is bound: the value changes, the write fails,
    // and the box and the log say why, with no drawing open and with one
    // open and shown, and that Start shows the class the drawing holds.
    const std::string notKept =
        ". The Dia Select choice is not written into any drawing: Start shows the choice that the drawing holds";
    session.panel.Choose(C::DiaSelectBox, 1);
    EXPECT_EQ(session.data.Settings.DiaSelect, 2);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "No drawing is open" + notKept);

    cad::CadDoc& doc = Drawing({"SEWER"});
    cad::Text a = AddMarker(doc, 1.0, 0.0);
    cad::Text b = AddMarker(doc, 1.0, 0.0);
    session.panel.Choose(C::DiaSelectBox, 4);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "No drawing is bound: press Start to work on " + doc.Name() + notKept);
    EXPECT_EQ(reporter.logLines.back(), prompter.shown[1].text);
    EXPECT_EQ(TitleItem(a, 10), 1);
    session.Click(C::Start);
    EXPECT_EQ(session.data.Settings.DiaSelect, 1) << "the drawing's own";
    reporter.statusHistory.clear();

    session.panel.Choose(C::DiaSelectBox, 3);  // "Large"
    EXPECT_EQ(session.data.Settings.DiaSelect, 4);
    EXPECT_EQ(TitleItem(a, 10), 4);
    EXPECT_EQ(TitleItem(b, 10), 4);
    EXPECT_EQ(reporter.status, "Get Criteria ");

    session.panel.Choose(C::SystemBox, 3);
    EXPECT_EQ(TitleItem(b, 11), 3);
    session.panel.SetText(C::SystemBox, "Simplified");
    session.SystemTextTyped();
    EXPECT_EQ(session.panel.Text(C::SystemBox), "Water");
    EXPECT_EQ(session.data.Settings.SystemType, 3);

    // A marker too short for the item is named, in the box and the log;
    // the others still take it.
    cad::XDataList shortTitle;
    shortTitle.codes = {1001, 1000};
    shortTitle.values = {cad::XValue("title"), cad::XValue("x")};
    a.SetXData(shortTitle);
    const std::size_t before = prompter.shown.size();
    session.panel.Choose(C::DiaSelectBox, 0);
    ASSERT_EQ(prompter.shown.size(), before + 1);
    EXPECT_EQ(prompter.shown.back().text,
              "The data group \"Title\" has no item 10 on the project marker \"BRIMA\" at (0, 0)");
    EXPECT_EQ(reporter.logLines.back(), prompter.shown.back().text);
    EXPECT_EQ(session.data.Settings.DiaSelect, 1);
    EXPECT_EQ(TitleItem(b, 10), 1);
}

TEST_F(SessionTest, ActiveDocumentSwitchAndRefresh) {
    cad::CadDoc& first = Drawing({"SEWER-A"});
    cad::CadDoc& second = Drawing({"SEWER-B"});
    cad::EnsureDictionaryRecord(first, cad::kStampDictionary, cad::kStampRecord);
    cad::StampLastDate(first, [] { return std::string("2026-12-14 09:05:00"); });
    session.Click(C::Start);
    ASSERT_EQ(session.doc, &second);

    session.panel.Choose(C::DocumentBox, 0);
    EXPECT_EQ(session.doc, &first);
    EXPECT_EQ(host.ActiveDocumentOrNull(), &first);
    EXPECT_EQ(session.panel.Box(C::SewerLayerBox).items, (std::vector<std::string>{"SEWER-A"}));
    EXPECT_EQ(reporter.logLines.back(), "Last Set date : 2026-12-14 09:05");

    // A third drawing opened in the host: the list is rebuilt and the first
    // document in the host's order becomes the one worked on.
    cad::CadDoc& third = Drawing({"SEWER-C"});
    session.DocumentBoxFocused();
    EXPECT_EQ(session.panel.Box(C::DocumentBox).items,
              (std::vector<std::string>{first.Name(), second.Name(), third.Name()}));
    EXPECT_EQ(session.doc, &first);
    EXPECT_EQ(session.panel.Text(C::DocumentBox), first.Name());
}

// The dispatch rows: which buttons close the design buttons, what they log,
// what they pass, where the focus goes.
TEST_F(SessionTest, DispatchRows) {
    std::vector<std::string> calls;
    std::vector<C> focused;
    session.panel.onFocus = [&](C c) { focused.push_back(c); };
    PanelCommands& c = session.commands;
    auto record = [&](const char* name) { return [&calls, name](Session&) { calls.push_back(name); }; };
    c.checkNetwork = record("check");
    c.matchNetwork = record("match");
    c.setGroundFromGelv = record("gelv");
    c.assignAreasFromPolylines = record("set-area");
    c.nameNetwork = [&](Session&, std::int16_t mode, std::int16_t option) {
        calls.push_back("name " + std::to_string(mode) + " " + std::to_string(option));
    };

    const std::set<C> design = {C::Solve, C::View, C::Sewer, C::Output};
    struct Row {
        C button;
        int latname, mhname;
        std::string call;
        bool closesDesign;
    };
    for (const Row& row : {Row{C::Edit, 0, 0, "check", true}, Row{C::Match, 0, 0, "match", true},
                           Row{C::SetLateral, 3, 0, "name 1 3", true}, Row{C::ByLen, 6, 0, "name 2 6", false},
                           Row{C::Mhname, 0, 3, "name 10 13", false}, Row{C::Gelv, 0, 0, "gelv", true},
                           Row{C::SetArea, 0, 0, "set-area", false}}) {
        for (C d : design) session.panel.SetEnabled(d, true);
        session.panel.Choose(C::LatnameOptionBox, row.latname);
        session.panel.Choose(C::MhnameOptionBox, row.mhname);
        calls.clear();
        focused.clear();
        reporter.logLines.clear();
        session.Click(row.button);
        EXPECT_EQ(calls, std::vector<std::string>{row.call}) << SpecOf(row.button).caption;
        for (C d : design) EXPECT_EQ(session.panel.IsEnabled(d), !row.closesDesign) << SpecOf(row.button).caption;
        EXPECT_EQ(focused, row.closesDesign ? std::vector<C>{C::Start} : std::vector<C>{});
        EXPECT_EQ(reporter.logLines, row.button == C::Edit ? std::vector<std::string>{"EDIT"}
                                                            : std::vector<std::string>{});
    }

    // Commands not built yet say so; the capture rule still holds.
    c.interpolateGroundLevels = nullptr;
    session.panel.SetEnabled(C::Solve, true);
    reporter.logLines.clear();
    session.Click(C::ElvSet);
    EXPECT_EQ(reporter.logLines, std::vector<std::string>{"Elv-set: not built yet"});
    EXPECT_FALSE(session.panel.IsEnabled(C::Solve));

    // A failure that reaches a member ends it with its description.
    c.matchNetwork = [](Session&) { throw std::runtime_error("broken link"); };
    session.Click(C::Match);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "broken link");
}

// While a button's command runs the status panel names it, never what an
// earlier command left ("Ready" after Esc); when it ends the panel is
// cleared, unless it ended on Esc or a network fault.
TEST_F(SessionTest, StatusNamesTheRunningCommandAndIsClearedWhenItEnds) {
    std::string shownWhileSolving;
    session.commands.solve = [&](Session&) {
        shownWhileSolving = reporter.shownStatus;
        return true;
    };
    session.commands.checkNetwork = [](Session& s) { s.reporter.SetStatus("Set Xdata [Esc=Cancel]"); };
    session.commands.matchNetwork = [](Session& s) { s.reporter.ShowCancelled(); };
    reporter.ShowCancelled();   // an earlier command stopped with Esc
    session.Click(C::Solve);
    EXPECT_EQ(shownWhileSolving, "Solve");
    EXPECT_EQ(reporter.shownStatus, "");
    session.Click(C::Edit);
    EXPECT_EQ(reporter.statusHistory.end()[-2], "Set Xdata [Esc=Cancel]");
    EXPECT_EQ(reporter.shownStatus, "");
    session.Click(C::Match);
    EXPECT_EQ(reporter.shownStatus, "Ready");
    // A command that fails on its way ends with "Ready" too.
    session.commands.checkNetwork = [](Session&) { throw std::runtime_error("broken link"); };
    session.Click(C::Edit);
    EXPECT_EQ(reporter.shownStatus, "Ready");
}

TEST_F(SessionTest, GetDataAndProjectLoadWithTheDefaultClassAndOpenWhatTheLoadAllows) {
    bool loadSucceeds = true;
    std::vector<double> classAtLoad;
    int windows = 0;
    session.commands.loadProject = [&](Session& s) {
        classAtLoad.push_back(s.data.Settings.DiaSelect);
        return loadSucceeds;
    };
    session.commands.showProjectWindow = [&](Session&) { ++windows; };

    session.Click(C::GetData);
    session.data.Settings.DiaSelect = 5;
    session.Click(C::GetData);
    EXPECT_EQ(classAtLoad, (std::vector<double>{3, 5}));
    EXPECT_TRUE(session.panel.IsEnabled(C::Solve));
    EXPECT_TRUE(session.panel.IsEnabled(C::Qsolve));
    EXPECT_EQ(reporter.logLines.back(), "Get data");

    session.Click(C::Project);
    EXPECT_EQ(windows, 1);
    loadSucceeds = false;
    session.Click(C::Project);
    EXPECT_EQ(windows, 1);  // a failed load opens no project window
}

TEST(OutputReportLogLine, NamesTheReportAfterTheDocumentAndThePackageLoaded) {
    model::ProjectData all, one;
    one.LoadedPackage = " 2";
    EXPECT_EQ(OutputReportLogLine("net1.dwg", all), "Set outdata to file net1.prn");
    EXPECT_EQ(OutputReportLogLine("town.network.dxf", all), "Set outdata to file town.prn");
    EXPECT_EQ(OutputReportLogLine("noext", all), "Set outdata to file noext.prn");
    EXPECT_EQ(OutputReportLogLine("net1.dwg", one), "Set outdata to file net1.prn (lines of package 2 only)");
}

}  // namespace
}  // namespace talvo::app

namespace talvo::app {
namespace {

// The design road on the sample drawing through the panel's buttons, with
// the commands that are built.
TEST(SessionRoad, SampleDrawingFromStartToSolve) {
    testing::SampleSession sample("road");
    Session& s = sample.s;
    cad::MemoryReporter& reporter = sample.reporter;
    cad::ScriptedPrompter& prompter = sample.prompter;

    s.Click(Control::Start);
    EXPECT_EQ(s.panel.Box(Control::SewerLayerBox).items, std::vector<std::string>{"SEWER"});
    EXPECT_EQ(s.panel.Text(Control::SystemBox), "Conventional");
    EXPECT_EQ(reporter.logLines.back(), "Start...");

    for (Control c : {Control::Edit, Control::Match, Control::ElvSet, Control::Gelv, Control::Region,
                      Control::SetArea, Control::PackageScan, Control::GetData}) {
        prompter.shown.clear();
        s.Click(c);
        // Elv-set reports its counts in a message box; the others show none.
        const std::size_t expected = c == Control::ElvSet ? 1u : 0u;
        EXPECT_EQ(prompter.shown.size(), expected)
            << SpecOf(c).caption << ": " << (prompter.shown.empty() ? "" : prompter.shown[0].text);
        // Whatever phase text the command showed ("Set Xdata [Esc=Cancel]"), none stays.
        EXPECT_EQ(reporter.status, "") << SpecOf(c).caption;
    }
    // The computed columns reach the engine in the program too, and a load
    // keeps them.
    const model::DesignHooks& hooks = s.data.Design;
    EXPECT_TRUE(hooks.CalcLineHydraulics && hooks.CalcPartialFlowAngle && hooks.CalcFullFlowRatio &&
                hooks.CalcSelfCleansingSlope && hooks.SplitPipeLengthByDepth && hooks.CalcLineCost);
    // The sample has no package outlines: ">>" lists "All" and opens the box.
    EXPECT_EQ(s.panel.Box(Control::PackageBox).items, std::vector<std::string>{"All"});
    EXPECT_TRUE(s.panel.IsEnabled(Control::PackageBox));
    EXPECT_GT(s.data.LineCount, 0);
    EXPECT_TRUE(s.panel.IsEnabled(Control::Solve));
    EXPECT_TRUE(s.panel.IsEnabled(Control::Sewer));
    EXPECT_FALSE(s.panel.IsEnabled(Control::View));

    // The sample carries no design criteria yet: Solve refuses and opens no
    // result command.
    s.Click(Control::Solve);
    EXPECT_FALSE(s.panel.IsEnabled(Control::View));
    EXPECT_FALSE(s.panel.IsEnabled(Control::SetData));
}

// The package box takes typed text: a load reads the package the box shows,
// chosen or typed, and one that no line carries is refused by name, the
// records left as they were.
TEST(SessionPackageBox, ALoadReadsThePackageTheBoxShows) {
    testing::SampleSession sample("package-box");
    Session& s = sample.s;
    for (Control c : {Control::Start, Control::Edit, Control::Match}) s.Click(c);
    attributes::testing::Bench drawing(*s.doc);
    for (const attributes::testing::PackageStrip& p : attributes::testing::kPackageStrips) {
        drawing.Outline({{p.x0, 900}, {p.x1, 900}, {p.x1, 1600}, {p.x0, 1600}}, "Package");
        drawing.Text(std::string("PACK=") + p.code, {p.x0 + 10, 1590, 0}, "Package");
    }
    for (Control c : {Control::SetPackage, Control::PackageScan, Control::GetData}) s.Click(c);
    const std::vector<std::string>& items = s.panel.Box(Control::PackageBox).items;
    ASSERT_EQ(std::set<std::string>(items.begin(), items.end()), (std::set<std::string>{"All", "1", "2", "3"}));
    const std::int32_t all = s.data.LineCount;

    struct Case {
        const char* chosen;
        const char* typed;    // over the choice; none when only chosen
        const char* loaded;   // none when refused
    };
    const Case cases[] = {
        {"3", nullptr, "3"},
        {"3", "9", nullptr},
        {"3", "2", "2"},
        {"1", "all", "All"},
        {"All", "", nullptr},
    };
    for (const Case& c : cases) {
        const std::string shown = c.typed ? c.typed : c.chosen;
        SCOPED_TRACE(shown);
        s.panel.Choose(Control::PackageBox,
                       static_cast<int>(std::find(items.begin(), items.end(), c.chosen) - items.begin()));
        if (c.typed) s.panel.SetText(Control::PackageBox, c.typed);
        const model::ProjectData before = s.data;
        sample.prompter.shown.clear();
        s.Click(Control::GetData);
        EXPECT_EQ(s.Package(), shown);
        if (!c.loaded) {
            const std::string said = "no line of package " + shown + ": nothing loaded";
            EXPECT_EQ(sample.prompter.MessageTexts(), std::vector<std::string>{said});
            EXPECT_EQ(sample.reporter.logLines.back(), "Get Data stopped: " + said);
            EXPECT_EQ(s.data.LineCount, before.LineCount);
            EXPECT_EQ(s.data.LoadedPackage, before.LoadedPackage);
            EXPECT_EQ(s.data.SewerLines, before.SewerLines);
            EXPECT_EQ(s.data.Settings, before.Settings);
            continue;
        }
        EXPECT_EQ(sample.prompter.MessageTexts(), std::vector<std::string>{});
        const bool whole = shown == "all";
        EXPECT_EQ(s.panel.IsEnabled(Control::Solve), whole);
        if (whole) {
            EXPECT_EQ(s.data.LineCount, all);
            EXPECT_EQ(OutputReportLogLine("town.dxf", s.data), "Set outdata to file town.prn");
            continue;
        }
        ASSERT_GT(s.data.LineCount, 0);
        EXPECT_LT(s.data.LineCount, all);
        for (std::int32_t i = 1; i <= s.data.LineCount; ++i)
            ASSERT_EQ(s.data.SewerLines[static_cast<std::size_t>(i)].Package, std::stoi(c.loaded)) << i;
        EXPECT_EQ(OutputReportLogLine("town.dxf", s.data),
                  "Set outdata to file town.prn (lines of package " + std::string(c.loaded) + " only)");
    }
}

}  // namespace
}  // namespace talvo::app
