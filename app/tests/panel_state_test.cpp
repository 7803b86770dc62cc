// The panel's enabled state through the enabling table, its boxes and its
// layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/panel/control_panel.h"

namespace talvo::app {

void PrintTo(Control c, std::ostream* os) { *os << SpecOf(c).name << " \"" << SpecOf(c).caption << '"'; }

namespace {

using C = Control;

std::set<C> EnabledControls(const ControlPanel& panel) {
    std::set<C> on;
    for (const ControlSpec& spec : ControlSpecs())
        if (panel.IsEnabled(spec.id)) on.insert(spec.id);
    return on;
}

const std::set<C> kAtStart = {
    C::Start, C::TextWindow, C::OutputConfig, C::Asbuilt, C::AsbuiltDia, C::DepthVelocity,
    C::AsbuiltData, C::ExcelSync,
    C::SewerLayerBox, C::DiaSelectBox, C::DocumentBox, C::LatnameOptionBox, C::MhnameOptionBox,
    C::ValueBox, C::InvertBaseBox};

const std::set<C> kOpenedByStart = {
    C::SystemBox, C::Edit, C::Match, C::SetLateral, C::Gelv, C::Mhname, C::ElvSet, C::Latname,
    C::Region, C::PackageScan, C::ErrDisplay, C::Direct, C::ColorReset, C::DataReset,
    C::SetLength, C::SetPackage, C::GetMh, C::UpdateDwg, C::SetSheet, C::SetArea, C::GetData,
    C::Project, C::Diameter, C::Canal, C::ByLen};

const std::set<C> kOpenedBySolve = {C::View, C::Output, C::SetData, C::OutToFile, C::DsBlock,
                                    C::Main, C::InvertColour, C::LargePipes, C::SetDataBlock,
                                    C::ColorZone};

std::set<C> Union(std::set<C> a, const std::set<C>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

std::set<C> Minus(std::set<C> a, const std::set<C>& b) {
    for (C c : b) a.erase(c);
    return a;
}

TEST(PanelStartUp, OnlyTheStartRowIsEnabledAndTheBoxesHoldTheirFirstValues) {
    ControlPanel panel;
    EXPECT_EQ(EnabledControls(panel), kAtStart);

    EXPECT_EQ(panel.Box(C::DiaSelectBox).chosen, -1);
    EXPECT_EQ(panel.Text(C::DiaSelectBox), "");
    EXPECT_EQ(panel.Box(C::DiaSelectBox).items,
              (std::vector<std::string>{"Low+", "Low", "Medume", "Large", "Large+"}));
    EXPECT_EQ(panel.Box(C::SystemBox).chosen, -1);
    EXPECT_EQ(panel.Text(C::SystemBox), "Conventional");
    EXPECT_EQ(panel.ChosenItem(C::LatnameOptionBox), "Att10101");
    EXPECT_EQ(panel.ChosenItem(C::MhnameOptionBox), "End Att100");
    EXPECT_EQ(panel.ChosenItem(C::PackageBox), "All");
    EXPECT_EQ(panel.Text(C::ValueBox), "20");
    EXPECT_EQ(panel.Text(C::InvertBaseBox), "0");
    EXPECT_EQ(panel.Text(C::DocumentBox), " ");
    EXPECT_TRUE(panel.Box(C::SewerLayerBox).items.empty());
}

// The enabling table, driven one road after another from program start.
TEST(PanelEnabling, TransitionTable) {
    const std::set<C> started = Union(Minus(kAtStart, {C::PackageBox}), kOpenedByStart);
    const std::set<C> designButtons = {C::Solve, C::View, C::Sewer, C::Output};

    ControlPanel panel;
    panel.SetEnabled(C::SystemBox, true);  // Start opens the System box a few steps earlier
    panel.ApplyStartEnabling();
    EXPECT_EQ(EnabledControls(panel), started);
    EXPECT_FALSE(panel.IsEnabled(C::PackageBox));

    panel.ApplyLoadCompleted();
    const std::set<C> loaded = Union(started, {C::Sewer, C::Latral, C::Qsolve, C::Solve});
    EXPECT_EQ(EnabledControls(panel), loaded);

    panel.ApplySolveCompleted();
    const std::set<C> solved = Union(loaded, kOpenedBySolve);
    EXPECT_EQ(EnabledControls(panel), solved);

    // A capture command closes the design buttons only.
    panel.ApplyCaptureCommand();
    EXPECT_EQ(EnabledControls(panel), Minus(solved, designButtons));

    // Qsolve opens the result commands without the block and zone commands.
    ControlPanel checked;
    checked.SetEnabled(C::SystemBox, true);
    checked.ApplyStartEnabling();
    checked.ApplyLoadCompleted();
    checked.ApplyQsolveCompleted();
    EXPECT_EQ(EnabledControls(checked),
              Union(loaded, {C::View, C::Output, C::SetData, C::OutToFile, C::Main, C::InvertColour,
                             C::LargePipes}));
}

// Another drawing bound closes the commands of the records; the records'
// own bound again gives each back the state it had, whatever ran between
// (Start again, a capture command, a refused click). A load between makes
// the records new: nothing is given back.
TEST(PanelEnabling, RecordCommandsReleasedComeBackAsTheyWere) {
    const std::set<C> records(std::begin(kRecordCommands), std::end(kRecordCommands));
    struct Road {
        const char* name;
        void (ControlPanel::*design)();   // none: loaded only
    };
    for (const Road& road : {Road{"loaded", nullptr}, Road{"solved", &ControlPanel::ApplySolveCompleted},
                             Road{"checked", &ControlPanel::ApplyQsolveCompleted}}) {
        SCOPED_TRACE(road.name);
        ControlPanel panel;
        panel.ApplyStartEnabling();
        panel.ApplyLoadCompleted();
        if (road.design) (panel.*road.design)();
        const std::set<C> before = EnabledControls(panel);

        panel.ApplyStartEnabling();
        panel.ApplyRecordsReleased();
        EXPECT_TRUE(panel.RecordsReleased());
        EXPECT_EQ(EnabledControls(panel), Minus(before, records));
        panel.ApplyCaptureCommand();
        panel.ApplyRecordsReleased();
        panel.ApplyStartEnabling();
        panel.ApplyRecordsReturned();
        EXPECT_FALSE(panel.RecordsReleased());
        EXPECT_EQ(EnabledControls(panel), before);
        // Returned once, a second Start on the same drawing changes nothing.
        panel.ApplyRecordsReturned();
        EXPECT_EQ(EnabledControls(panel), before);

        panel.ApplyRecordsReleased();
        panel.ApplyLoadCompleted();
        panel.ApplyRecordsReleased();
        panel.ApplyRecordsReturned();
        EXPECT_EQ(EnabledControls(panel), Minus(before, Minus(records, {C::Solve, C::Sewer, C::Latral, C::Qsolve})))
            << "the results of the records before the load do not come back";
    }
}

TEST(PanelEnabling, LoadOfOnePackageClosesSolveAndTextWindowUntilALoadOfAll) {
    ControlPanel panel;
    panel.ApplyStartEnabling();
    panel.AddItem(C::PackageBox, "P2");
    panel.ApplyPackageScanCompleted();
    EXPECT_TRUE(panel.IsEnabled(C::PackageBox));

    panel.Choose(C::PackageBox, 1);
    panel.ApplyLoadCompleted();
    EXPECT_FALSE(panel.IsEnabled(C::Solve));
    EXPECT_FALSE(panel.IsEnabled(C::TextWindow));
    EXPECT_TRUE(panel.IsEnabled(C::Sewer));

    // The package box compares its choice in upper case.
    panel.AddItem(C::PackageBox, "aLL");
    panel.Choose(C::PackageBox, 2);
    panel.ApplyLoadCompleted();
    EXPECT_TRUE(panel.IsEnabled(C::Solve));
    EXPECT_TRUE(panel.IsEnabled(C::TextWindow));

    // Start again resets the package choice to "All" and closes the box.
    panel.ApplyStartEnabling();
    EXPECT_EQ(panel.ChosenItem(C::PackageBox), "All");
    EXPECT_FALSE(panel.IsEnabled(C::PackageBox));
}

TEST(PanelBoxes, SewerLayerListIsSortedWithoutRegardToCaseAndChoicesRunTheHandling) {
    ControlPanel panel;
    std::vector<std::pair<C, int>> handled;
    panel.onChoice = [&](C box, int index) { handled.emplace_back(box, index); };

    for (const char* name : {"Sewers-old", "SEWER2", "sewer"}) panel.AddItem(C::SewerLayerBox, name);
    EXPECT_EQ(panel.Box(C::SewerLayerBox).items,
              (std::vector<std::string>{"sewer", "SEWER2", "Sewers-old"}));

    panel.Choose(C::DiaSelectBox, 3);
    panel.Choose(C::DiaSelectBox, -1);  // no choice: nothing runs
    panel.ShowChoice(C::DiaSelectBox, 2);  // shown only
    EXPECT_EQ(panel.Text(C::DiaSelectBox), "Medume");
    EXPECT_EQ(handled, (std::vector<std::pair<C, int>>{{C::DiaSelectBox, 3}}));
}

TEST(PanelLayoutRules, HeightsOfWindowPanelLogAndProgressBar) {
    struct Case {
        int window, panel, log, progressTop;
    };
    for (const Case& c : {Case{1500, 2000, 1000, 1600}, Case{2000, 2000, 1000, 1600},
                          Case{3400, 3000, 1000, 2600}, Case{3500, 3100, 400, 2700},
                          Case{2200, 1800, 1000, 1400}, Case{4500, 4100, 1400, 3700}}) {
        PanelLayout layout;
        layout.SetWindowHeight(c.window);
        EXPECT_EQ(layout.panelHeight, c.panel) << c.window;
        EXPECT_EQ(layout.logHeight, c.log) << c.window;
        EXPECT_EQ(layout.progressTop, c.progressTop) << c.window;
        EXPECT_EQ(layout.progressLeft, 2600);
    }

}

// The Text Window toggle hides the log without cutting a row of buttons
// and shows it again at the height the window had, whatever that was.
TEST(PanelLayoutRules, TextWindowKeepsEveryRowAndReturnsToTheHeightBefore) {
    int lowest = 0;
    for (const ControlSpec& spec : ControlSpecs()) lowest = std::max(lowest, spec.top + spec.height);
    const int least = PanelLayout::WindowHeightForControls();
    PanelLayout probe;
    probe.SetWindowHeight(least);
    EXPECT_LE(lowest, probe.panelHeight - kStatusBarTwips) << "the status bar covers a button";

    for (const int before : {5425, 4500, 7000}) {
        PanelLayout layout;
        layout.SetWindowHeight(before);
        const int hidden = layout.ToggleTextWindow();
        EXPECT_FALSE(layout.logVisible);
        EXPECT_EQ(hidden, least) << before;
        layout.SetWindowHeight(hidden);   // the host's resize
        EXPECT_EQ(layout.ToggleTextWindow(), std::max(before, least)) << before;
        EXPECT_TRUE(layout.logVisible);
    }
}

}  // namespace
}  // namespace talvo::app
