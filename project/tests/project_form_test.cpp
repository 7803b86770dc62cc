// The project window's rules, without widgets and without a drawing.

#include <gtest/gtest.h>

#include "cad/cad.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/get_data_loader.h"
#include "model/records_watch.h"
#include "project/marker_writer.h"
#include "project/project_form.h"

namespace talvo::project {
namespace {

class ProjectFormTest : public ::testing::Test {
protected:
    ProjectFormTest() {
        model::ProjectSettings& s = data.Settings;
        s.Titles = {"", "Town A", "Designer B", "2026-12-01", "free", "t5", "7", "5"};
        s.InletTime = 10, s.AreaCoef = 1, s.CValue = 0.25;
        s.IntensityFormula = 3;
        s.Rain1 = {2, 5, 1, 2, 3, 30, 4, 5, 6};
        s.Rain2 = {5, 6, 7, 8, 9, 40, 10, 11, 12};
        s.Curve1 = {5, 15, 60, 120, 80, 40};   // T1, T2, T3, I1, I2, I3
        s.Curve2 = {10, 30, 90, 150, 100, 50};
        s.SheetBaseX = 1200, s.SheetBaseY = 67900, s.SheetLength = 800, s.SheetHeight = 600;
        s.GridSpace = 50, s.SheetRows = 3, s.SheetCols = 4;
    }

    ProjectForm Open() {
        ProjectForm f(data, {[this] { return active; }, reporter, esc, prompter, {}});
        f.Activate();
        return f;
    }

    static std::vector<std::string> Texts(const ProjectForm& f, int n) {
        std::vector<std::string> out;
        for (int k = 0; k < n; ++k) out.push_back(f.State().rows[k].text);
        return out;
    }

    model::ProjectData data;
    cad::CadDoc* active = nullptr;   // the drawing worked on
    cad::MemoryReporter reporter;
    cad::NeverEsc esc;
    cad::ScriptedPrompter prompter;
};

TEST_F(ProjectFormTest, OpensOnTheTitleSetWithPeriodOneAndTheCurveShown) {
    ProjectForm f = Open();
    const ProjectFormState& s = f.State();
    EXPECT_EQ(s.fieldCaption, kSetTitle);
    EXPECT_TRUE(s.fieldFrameVisible);
    EXPECT_FALSE(s.intensityFrameVisible);
    EXPECT_FALSE(s.pickVisible);
    EXPECT_EQ(s.formula, 3);
    EXPECT_EQ(s.period, 0);
    EXPECT_EQ(s.curveBoxes, (std::array<std::string, 6>{"5", "120", "15", "80", "60", "40"}));
    EXPECT_EQ(Texts(f, 6), (std::vector<std::string>{"Town A", "Designer B", "2026-12-01", "t5", "7", "5"}));
    const char* labels[] = {"Project :", "Designer :", "Date ", "", "First Sheet Number ", ""};
    for (int k = 0; k < kFieldRows; ++k) {
        const FieldRow& r = s.rows[k];
        EXPECT_EQ(r.label, k < 6 ? labels[k] : "") << k;
        const bool shown = k < 6 && k != 3 && k != 5;
        EXPECT_EQ(r.boxVisible, shown) << k;
        EXPECT_EQ(r.boxEnabled, shown) << k;
    }
}

TEST_F(ProjectFormTest, EachSetShowsItsLabelsAndValues) {
    data.Settings.IntensityFormula = 0;
    ProjectForm f = Open();
    struct Case {
        int tab;
        const char* caption;
        std::vector<std::string> labels, texts;
    };
    const Case cases[] = {
        {kTabBasicCriteria, kSetBasicCriteria, {"Inlet time (defult) :", "Area Coef. :", "C Value (defult) :"},
         {"10", "1", "0.25"}},
        {kTabRain2, kSetRain2,
         {"Return period :", "min  Con.Time:", "A1 coef. :", "B1 coef. :", "C1 coef. :", "Intermediate  Con.Time:",
          "A2 coef. :", "B2 coef. :", "C2 coef. :"},
         {"5", "6", "7", "8", "9", "40", "10", "11", "12"}},
        {kTabSheet, kSetSheetIndex,
         {"Base Point(Left) X:", "Base Point(Top) Y:", "Sheet Length :", "Sheet Height :", "Grid Space:", "Rows:",
          "Cols:"},
         {"1200", "67900", "800", "600", "50", "3", "4"}},
    };
    for (const Case& c : cases) {
        f.ClickTab(c.tab);
        EXPECT_EQ(f.State().fieldCaption, c.caption);
        EXPECT_EQ(f.State().pickVisible, c.tab == kTabSheet);
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            EXPECT_EQ(f.State().rows[k].label, c.labels[k]) << c.caption << k;
            EXPECT_EQ(f.State().rows[k].text, c.texts[k]) << c.caption << k;
        }
        EXPECT_FALSE(f.State().rows[c.labels.size()].boxVisible) << c.caption;
    }
}

TEST_F(ProjectFormTest, RainfallSetsNameTheFormulaInUse) {
    const char* expected[] = {"I =A*(T)^B+ C", "I=E[ALn(X)^2+BLn(X)+C", "I=A*(T + B)^ C", "Curve", ""};
    for (int formula = 0; formula <= 4; ++formula) {
        data.Settings.IntensityFormula = static_cast<std::int16_t>(formula);
        ProjectForm f = Open();
        f.ClickTab(kTabRain1);
        EXPECT_EQ(f.State().rows[12].label, expected[formula]);
        EXPECT_FALSE(f.State().rows[12].boxVisible);
    }
    // The option captions state what the design computes: A*t^B + C for formula 0.
    EXPECT_STREQ(kFormulaCaptions[0], "F1=A*(X)^B+ C");
}

TEST_F(ProjectFormTest, TypedValuesAreStoredByTheLeadingNumberRuleOnChangingTab) {
    ProjectForm f = Open();
    f.SetBoxText(2, "2027-01-15");
    f.SetBoxText(4, "12");
    f.ClickTab(kTabBasicCriteria);
    EXPECT_EQ(data.Settings.Titles[3], "2027-01-15");
    EXPECT_EQ(data.Settings.Titles[6], "12");
    EXPECT_EQ(data.Settings.Titles[5], "t5");   // hidden boxes go back unchanged
    EXPECT_EQ(data.Settings.Titles[7], "5");
    EXPECT_EQ(data.Settings.Titles[4], "free"); // no box for it

    f.SetBoxText(0, "12.5 min");
    f.SetBoxText(1, "");
    f.SetBoxText(2, "abc");
    f.ClickTab(kTabSheet);
    EXPECT_EQ(data.Settings.InletTime, 12.5);
    EXPECT_EQ(data.Settings.AreaCoef, 0);
    EXPECT_EQ(data.Settings.CValue, 0);

    f.SetBoxText(2, "1 000.5");
    f.SetBoxText(3, "1e60");   // beyond single precision
    f.ClickTab(kTabTitle);
    EXPECT_EQ(data.Settings.SheetLength, 1000.5f);
    EXPECT_EQ(data.Settings.SheetHeight, 600);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("Sheet Height :"), std::string::npos);
}

TEST_F(ProjectFormTest, FormulaOutsideTheRangeSelectsNothingUntilTheIntensityTab) {
    data.Settings.IntensityFormula = 5;
    ProjectForm f = Open();
    EXPECT_FALSE(f.State().formula);
    f.Unload();
    EXPECT_EQ(data.Settings.IntensityFormula, 5);   // nothing selected, nothing changed

    ProjectForm g = Open();
    g.ClickTab(kTabIntensity);
    EXPECT_EQ(g.State().formula, 0);
    EXPECT_EQ(data.Settings.IntensityFormula, 0);
    EXPECT_FALSE(g.State().curveBoxesVisible);
    g.SelectFormula(2);
    EXPECT_EQ(data.Settings.IntensityFormula, 2);
}

TEST_F(ProjectFormTest, SwitchingThePeriodKeepsThePointsTypedForTheOldOne) {
    ProjectForm f = Open();
    f.ClickTab(kTabIntensity);
    EXPECT_EQ(f.State().fieldCaption, kSetIntensity);
    EXPECT_TRUE(f.State().intensityFrameVisible);
    EXPECT_FALSE(f.State().fieldFrameVisible);
    f.SetCurveBoxText(1, "130");
    f.SetCurveBoxText(5, "35 mm/hr");
    f.PeriodFocus();
    f.ClickPeriod(1);
    EXPECT_EQ(data.Settings.Curve1.I1, 130);
    EXPECT_EQ(data.Settings.Curve1.I3, 35);
    EXPECT_EQ(f.State().curveBoxes, (std::array<std::string, 6>{"10", "150", "30", "100", "90", "50"}));
    f.SetCurveBoxText(0, "12");
    f.ClickTab(kTabTitle);   // leaving the frame stores the boxes into period 2
    EXPECT_EQ(data.Settings.Curve2.T1, 12);
    EXPECT_EQ(data.Settings.Curve1.T1, 5);
}

TEST_F(ProjectFormTest, CurveBoxesNeverFilledDoNotOverwriteTheCurves) {
    data.Settings.IntensityFormula = 1;
    const model::IntensityCurve c1 = data.Settings.Curve1, c2 = data.Settings.Curve2;
    ProjectForm f = Open();
    f.ClickTab(kTabIntensity);
    f.PeriodFocus();
    f.ClickTab(kTabRain1);
    f.ClickTab(kTabIntensity);
    f.Unload();
    EXPECT_EQ(data.Settings.Curve1, c1);
    EXPECT_EQ(data.Settings.Curve2, c2);

    // Choosing "Curve" shows the stored points rather than blanks.
    ProjectForm g = Open();
    g.ClickTab(kTabIntensity);
    g.SelectFormula(kFormulaCurve);
    EXPECT_EQ(g.State().curveBoxes[0], "5");
    EXPECT_TRUE(g.State().curveBoxesVisible);
}

TEST_F(ProjectFormTest, OkTabulatesTheChosenPeriodsCurve) {
    ProjectForm f = Open();
    f.ClickTab(kTabIntensity);
    f.PeriodFocus();
    f.ClickPeriod(1);
    f.SetCurveBoxText(0, "20");
    f.ClickOk();
    EXPECT_EQ(data.Settings.Curve2.T1, 20);   // stored first
    const ProjectFormState& s = f.State();
    EXPECT_TRUE(s.fieldFrameVisible);
    EXPECT_FALSE(s.intensityFrameVisible);
    EXPECT_EQ(s.fieldCaption, kSetIntensity);
    EXPECT_EQ(s.periodCaption, kCurveViewCaption);
    for (int k = 0; k < kFieldRows; ++k) {
        EXPECT_EQ(s.rows[k].label, " " + std::to_string(20 + 10 * k));
        EXPECT_TRUE(s.rows[k].boxVisible);
        EXPECT_FALSE(s.rows[k].boxEnabled);
    }
    EXPECT_EQ(s.rows[1].text, "100");   // t = 30 = T2
    // Leaving the view by a tab stores the curve boxes as the frame would.
    f.ClickTab(kTabRain1);
    EXPECT_EQ(data.Settings.Curve2.T1, 20);
    EXPECT_EQ(f.State().rows[0].text, "2");
}

TEST_F(ProjectFormTest, OkDoesNothingBeyondStoringWithoutACurve) {
    ProjectForm f = Open();
    f.ClickTab(kTabIntensity);
    f.SelectFormula(0);
    const ProjectFormState before = f.State();
    f.ClickOk();
    EXPECT_TRUE(f.State().intensityFrameVisible);
    EXPECT_EQ(f.State().rows[0].text, before.rows[0].text);

    f.SelectFormula(kFormulaCurve);
    f.SetCurveBoxText(0, "0");
    f.SetCurveBoxText(2, "");
    f.ClickOk();
    EXPECT_EQ(data.Settings.Curve1.T1, 0);
    EXPECT_EQ(data.Settings.Curve1.T2, 0);
    EXPECT_TRUE(f.State().intensityFrameVisible);
    EXPECT_EQ(f.State().periodCaption, kPeriodFrameCaption);
}

TEST_F(ProjectFormTest, PickFillsTheFirstTwoBoxesAndTheSetStoresThem) {
    ProjectForm f = Open();
    f.ClickPick();   // hidden outside the sheet index: nothing
    EXPECT_TRUE(prompter.prompts.empty());

    f.ClickTab(kTabSheet);
    prompter.points = {cad::Point3{12345.6, 67891.2, 0}};
    f.ClickPick();
    EXPECT_EQ(f.State().rows[0].text, "12300");
    EXPECT_EQ(f.State().rows[1].text, "67900");
    EXPECT_EQ(data.Settings.SheetBaseX, 1200);   // not before the set is stored
    f.Activate();
    EXPECT_EQ(data.Settings.SheetBaseX, 12300);
    EXPECT_EQ(f.State().fieldCaption, kSetTitle);

    f.ClickTab(kTabSheet);
    prompter.answers = {cad::Answer::Ok, cad::Answer::Cancel};
    f.ClickPick();   // cancelled
    EXPECT_EQ(f.State().rows[0].text, "12300");
    EXPECT_EQ(f.State().rows[1].text, "67900");
}

TEST_F(ProjectFormTest, ClosingStoresTheShownSetAndTheFormula) {
    ProjectForm f = Open();
    f.ClickTab(kTabSheet);
    f.SetBoxText(6, "9");
    f.ClickClose();
    EXPECT_EQ(data.Settings.SheetCols, 9);
    EXPECT_FALSE(f.State().loaded);
    EXPECT_FALSE(f.State().tabStripVisible);
    f.ClickTab(kTabTitle);   // a closed window takes no more input
    EXPECT_FALSE(f.State().fieldFrameVisible);

    ProjectForm g = Open();
    g.ClickTab(kTabIntensity);
    g.SetCurveBoxText(4, "75");
    g.ClickClose();
    EXPECT_EQ(data.Settings.Curve1.T3, 75);

    ProjectForm h = Open();   // reopened: Title set, period 1
    EXPECT_EQ(h.State().fieldCaption, kSetTitle);
    EXPECT_EQ(h.State().period, 0);
}

// The settings changed elsewhere (a load of another drawing): the form
// shows them as soon as the program's watch tells it and stores nothing
// else, also when it is activated or closed before it was told. What was
// typed and not stored belongs to the settings it was typed for.
TEST_F(ProjectFormTest, FollowsTheSettingsAndStoresOnlyWhatWasTyped) {
    ProjectForm f = Open();
    model::RecordsWatch watch(data, [&] { return std::vector<model::RecordsView*>{&f}; });
    const auto loadElsewhere = [&](double period, double a1, const char* title) {
        const model::RecordsChange load(data);
        data.Settings.Rain1.ReturnPeriod = period;
        data.Settings.Rain1.A1 = a1;
        data.Settings.Titles[1] = title;
    };
    // Records that moved on without a setting the window shows (a design,
    // a table edit) leave the typing alone.
    f.ClickTab(kTabRain1);
    f.SetBoxText(1, "9");
    {
        const model::RecordsChange design(data);
        data.LineCount = 3;
        data.Settings.MinCover = 1.2;
    }
    watch.Look();
    EXPECT_EQ(f.State().rows[1].text, "9");
    f.ClickTab(kTabRain2);
    EXPECT_EQ(data.Settings.Rain1.MinTc, 9);

    // Not told yet: activating the window stores nothing that was typed.
    f.ClickTab(kTabRain1);
    f.SetBoxText(1, "8");
    loadElsewhere(5, 42, "Town B");
    f.Activate();
    EXPECT_EQ(data.Settings.Rain1.ReturnPeriod, 5);
    EXPECT_EQ(data.Settings.Rain1.A1, 42);
    EXPECT_EQ(data.Settings.Rain1.MinTc, 9);
    EXPECT_EQ(f.State().rows[0].text, "Town B");

    // Told: the page shows the settings as they are, what was typed is gone.
    f.ClickTab(kTabRain1);
    f.SetBoxText(2, "17");
    loadElsewhere(10, 43, "Town C");
    watch.Look();
    EXPECT_EQ(f.State().fieldCaption, kSetRain1);
    EXPECT_EQ(f.State().rows[0].text, "10");
    EXPECT_EQ(f.State().rows[2].text, "43");
    f.ClickTab(kTabRain2);
    EXPECT_EQ(data.Settings.Rain1.A1, 43);
    // Typed after the load: stored, as the form's own change, not told back to it.
    f.ClickTab(kTabRain1);
    f.SetBoxText(2, "17");
    const std::uint64_t told = data.RecordsRevision.Value();
    f.ClickTab(kTabRain2);
    EXPECT_EQ(data.Settings.Rain1.A1, 17);
    EXPECT_EQ(data.Settings.Rain1.ReturnPeriod, 10);
    EXPECT_GT(data.RecordsRevision.Value(), told);
    EXPECT_TRUE(data.RecordsRevision.AllChangesBy(&f, told));

    // The intensity frame: formula and points follow, a typed point goes.
    f.ClickTab(kTabIntensity);
    f.SetCurveBoxText(0, "7");
    {
        const model::RecordsChange load(data);
        data.Settings.Curve1.I1 = 111;
        data.Settings.Curve1.T2 = 16;
    }
    watch.Look();
    EXPECT_EQ(f.State().curveBoxes, (std::array<std::string, 6>{"5", "111", "16", "80", "60", "40"}));
    f.SetCurveBoxText(0, "6");
    {
        const model::RecordsChange load(data);
        data.Settings.IntensityFormula = 1;
        data.Settings.Curve1.I2 = 81;
    }
    watch.Look();
    EXPECT_EQ(f.State().formula, 1);
    EXPECT_FALSE(f.State().curveBoxesVisible);
    f.Unload();
    EXPECT_EQ(data.Settings.IntensityFormula, 1);
    EXPECT_EQ(data.Settings.Curve1.T1, 5);
    EXPECT_EQ(data.Settings.Curve1.I2, 81);
    EXPECT_EQ(data.Settings.Rain1.ReturnPeriod, 10);
    EXPECT_EQ(data.Settings.Titles[1], "Town C");

    // Each drop named what it dropped, and nothing else was.
    std::vector<std::string> dropped;
    for (const std::string& line : reporter.logLines)
        if (line.find("dropped") != std::string::npos) dropped.push_back(line);
    const std::string why = "Project window: the settings changed under it; what was typed and not stored is dropped: ";
    EXPECT_EQ(dropped, (std::vector<std::string>{why + "min  Con.Time \"8\" (Talvo data(1))",
                                                 why + "A1 coef. \"17\" (Talvo data(1))",
                                                 why + "T1 \"7\" (Return Period (1) curve)",
                                                 why + "T1 \"6\" (Return Period (1) curve)"}));
}

// Typed for one drawing, never stored into another, even when both hold the
// same settings: a load of another drawing drops what was typed.
TEST_F(ProjectFormTest, WhatWasTypedForOneDrawingIsNeverStoredIntoAnother) {
    cad::CadApp app;
    cad::CadDoc* from = &app.NewDocument();
    cad::CadDoc* to = &app.NewDocument();
    active = from;
    ProjectForm f = Open();
    model::RecordsWatch watch(data, [&] { return std::vector<model::RecordsView*>{&f}; });
    f.ClickTab(kTabRain1);
    f.SetBoxText(0, "5");
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told by the watch" : "not told yet");
        active = to;
        { const model::RecordsChange load(data); }
        if (told) {
            watch.Look();
            EXPECT_EQ(f.State().rows[0].text, "2");
        }
        f.Activate();
        EXPECT_EQ(data.Settings.Rain1.ReturnPeriod, 2);
        EXPECT_EQ(reporter.logLines.back(), "Project window: the drawing worked on is now " + to->Name() +
                                                "; what was typed for " + from->Name() +
                                                " and not stored is dropped: Return period \"5\" (Talvo data(1))");
        // Typed again, for that drawing, and back to the first one.
        f.ClickTab(kTabRain1);
        f.SetBoxText(0, "5");
        std::swap(from, to);
    }
}

// Typed for the drawing worked on, with the window still open, and Get Data
// pressed: the load reads the marker, so what the window stored and the
// marker lacks is written into it first and named; nothing is written when
// the marker holds it all. A load without that step names what it replaced.
TEST_F(ProjectFormTest, WhatWasTypedForTheDrawingReachesItsMarkerBeforeALoadReadsIt) {
    cad::CadApp app;
    active = &app.NewDocument();
    data.Settings.InletTime = data.Settings.AreaCoef = data.Settings.CValue = 0;
    ASSERT_TRUE(setacad(*active, data, prompter));
    ProjectForm f = Open();
    model::RecordsWatch watch(data, [&] { return std::vector<model::RecordsView*>{&f}; });
    const auto load = [&] {
        const model::RecordsChange change(data);
        model::ResetProject(data);
        std::optional<int> index;
        ASSERT_EQ(model::ReadProjectMarker(data, *active, index), model::MarkerRead::Read);
    };
    f.ClickTab(kTabBasicCriteria);
    f.SetBoxText(0, "10");
    f.SetBoxText(1, "1");
    f.SetBoxText(2, "0.5");
    f.ClickTab(kTabRain1);   // stored
    f.SetBoxText(0, "5");    // typed, not yet stored
    reporter.logLines.clear();
    f.StoreBeforeLoad();
    ASSERT_NO_FATAL_FAILURE(load());
    watch.Look();
    EXPECT_EQ(data.Settings.InletTime, 10);
    EXPECT_EQ(data.Settings.AreaCoef, 1);
    EXPECT_EQ(data.Settings.CValue, 0.5);
    EXPECT_EQ(data.Settings.Rain1.ReturnPeriod, 5);
    EXPECT_EQ(f.State().rows[0].text, "5");
    EXPECT_EQ(reporter.logLines.front(),
              "Project window: what was typed for " + active->Name() +
                  " is written into its project marker before the load reads it: Inlet time (defult) \"10\", Area "
                  "Coef. \"1\", C Value (defult) \"0.5\" (Basic Criteria), Return period \"5\" (Talvo data(1))");
    for (const std::string& line : reporter.logLines)
        EXPECT_TRUE(line.find("dropped") == std::string::npos && line.find("lost") == std::string::npos) << line;

    // Nothing typed since, or all of it in the marker already (Set Data
    // writes the settings too): nothing is written.
    for (const bool setData : {false, true}) {
        SCOPED_TRACE(setData ? "Set Data wrote it" : "nothing typed");
        if (setData) {
            f.ClickTab(kTabBasicCriteria);
            f.SetBoxText(0, "11");
            f.ClickTab(kTabRain1);
            ASSERT_TRUE(setacad(*active, data, prompter));
        }
        const std::uint64_t drawing = active->Revision();
        reporter.logLines.clear();
        f.StoreBeforeLoad();
        EXPECT_EQ(active->Revision(), drawing);
        EXPECT_EQ(reporter.logLines, std::vector<std::string>{});
    }

    // Stored and never written, then replaced by a load that did not ask
    // the window first: the log names what is lost.
    f.ClickTab(kTabBasicCriteria);
    f.SetBoxText(0, "12");
    f.ClickTab(kTabRain1);
    ASSERT_NO_FATAL_FAILURE(load());
    watch.Look();
    EXPECT_EQ(data.Settings.InletTime, 11);
    EXPECT_EQ(reporter.logLines.back(), "Project window: the settings were replaced; what was typed and stored but "
                                        "never written into " + active->Name() +
                                            " is lost: Inlet time (defult) \"12\" (Basic Criteria)");

    // A value the marker cannot hold: its box says so, and the load that
    // replaces it names it as lost.
    f.ClickTab(kTabTitle);
    f.SetBoxText(1, "two\nlines");
    reporter.logLines.clear();
    prompter.shown.clear();
    f.StoreBeforeLoad();
    EXPECT_FALSE(prompter.shown.empty());
    ASSERT_NO_FATAL_FAILURE(load());
    watch.Look();
    ASSERT_FALSE(reporter.logLines.empty());
    EXPECT_NE(reporter.logLines.back().find("is lost: Designer \"two\nlines\""), std::string::npos)
        << reporter.logLines.back();
}

}  // namespace
}  // namespace talvo::project
