// The profile window driven headless through its controller: opening, the
// key map, the mouse, the spin bars and edit boxes with their commit rules,
// the sheet settings, the row configuration files and the close question.

#include "profile/editor/profile_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "engine/commands.h"
#include "test_support/engine_fixture.h"
#include "test_support/tree_network.h"
#include "model/config_file.h"
#include "model/sheeting.h"
#include "profile/plotter/recording_target.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::editor {
namespace {

namespace fs = std::filesystem;
using engine::testing::Project;

struct Window : ::testing::Test {
    Project p{400};
    fs::path dir;
    plotter::RecordingTarget picture;
    std::unique_ptr<ProfileController> c;

    void SetUp() override {
        dir = ::talvo::scratch::Dir("ctl");
        p.data.ConfigPath = (dir / "talvo.cfg").string();
    }
    // Main line 1 -> 2 -> 3 and lateral 4 -> 5 joining at the start of 3.
    void SmallNetwork(bool mono = false) {
        p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A1", "A2", "MAIN"});
        p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "A2", "A3", "MAIN"});
        p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "A3", "A4", "MAIN"});
        p.Add({200, 200, 200, 100, 101.2, 100.8, 0.1, "", "", "B1", "B2", "LAT1"});
        p.Add({200, 100, 200, 0, 100.8, 100.4, 0.1, "", "", "B2", "A3", "LAT1"});
        OpenWindow(mono);
    }
    void OpenWindow(bool mono) {
        ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed);
        if (mono) {
            // The set-up reads the sheet options from the file.
            model::ConfigLoadResult r = model::LoadConfig(p.data, dir);
            p.data.ProfileRows[model::kSheetOptionRow].DivideLen = 1;
            model::ConfigFile(p.data.ConfigPath).WriteProfileRows(p.data.ProfileRows, 26, 26);
        }
        c = std::make_unique<ProfileController>(
            p.data, ControllerServices{p.mem.reporter, p.mem.prompter, p.mem.esc, p.mem.marks, {}, dir, {}});
        c->outputTargets[kPlotPicture] = &picture;
        c->Open();
    }
    std::int32_t Line() { return c->SelectedLine(); }
    // The selected line lies wholly in the view, in its middle across, and
    // its band's reference between the view's top and bottom.
    void ExpectCentred(const std::string& what) {
        const std::int32_t l = Line();
        ASSERT_GT(l, 0) << what;
        const double x0 = p.Result(l).ProfX, x1 = x0 + p.Line(l).Len / 10;
        const double left = c->view.ViewLeft, right = left + c->view.ScaleWidth;
        const double top = c->view.ViewTop, bottom = top - c->view.ScaleHeight;
        EXPECT_LE(left, std::min(x0, x1)) << what;
        EXPECT_GE(right, std::max(x0, x1)) << what;
        EXPECT_NEAR((left + right) / 2, (x0 + x1) / 2, 1e-6) << what;
        EXPECT_LT(bottom, c->view.BandRef) << what;
        EXPECT_GT(top, c->view.BandRef) << what;
    }
    bool LogHas(std::string_view text) {
        for (const std::string& l : p.mem.reporter.logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Window, OpensOnTheFirstSheetWithTheLastPositionSelected) {
    SmallNetwork();
    EXPECT_EQ(c->SheetItems(), std::vector<std::string>{"0"});
    const auto bands = c->Bands();
    EXPECT_EQ(bands[0], 1);
    EXPECT_EQ(bands[1], 5);
    EXPECT_EQ(c->view.SelStart, 5);
    EXPECT_EQ(c->SelBand(), 1);
    EXPECT_EQ(c->Zoom(), 30);
    EXPECT_FALSE(picture.calls.empty()) << "the sheet was plotted";
    EXPECT_FALSE(c->view.Text2.empty()) << "the boxes show the selected line";
}

TEST_F(Window, TabWrapsWithinTheBandsOfTheSheet) {
    SmallNetwork();
    // Band A only (1..5): stepping down from 1 comes round to 5, never to 0.
    std::vector<std::int32_t> seen;
    for (int k = 0; k < 6; ++k) {
        c->KeyDown(kKeyTab, kNoModifier);
        seen.push_back(c->view.SelStart);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 3, 2, 1, 5, 4}));
    c->KeyDown(kKeyTab, kShift);
    EXPECT_EQ(c->view.SelStart, 5);
    c->KeyDown(kKeyTab, kShift);
    EXPECT_EQ(c->view.SelStart, 1);
}

TEST_F(Window, KeysChangeTheViewAndTheStep) {
    SmallNetwork();
    c->KeyDown(kKey0, 0);
    EXPECT_EQ(c->EditStep(), 10);
    c->NextEditStep();
    EXPECT_EQ(c->EditStep(), 1);
    c->KeyDown(kKeyPad0 + 5, 0);
    EXPECT_EQ(c->EditStep(), 5);
    const double top = c->view.ViewTop;
    c->KeyDown(kKeyUp, 0);
    EXPECT_EQ(c->view.ViewTop, top - 5);
    for (int k = 0; k < 9; ++k) c->KeyDown(kKeyH, kAlt);   // every height step is plotted
    EXPECT_EQ(c->view.ProfileHeightStep, 8);
    c->KeyDown(kKeyH, kAlt);
    EXPECT_EQ(c->view.ProfileHeightStep, -1);
    c->KeyDown(kKeyH, kNoModifier);
    EXPECT_EQ(c->view.ProfileHeightStep, -1) << "H alone does nothing";
    c->KeyDown(kKeyT, kAlt);
    EXPECT_EQ(c->view.ProfileType, 2);
    c->KeyDown(kKeyI, kAlt);
    EXPECT_EQ(c->view.HydraulicInfo, 1);
    const bool refs = c->view.SheetRefLabels;
    c->KeyDown(kKeyR, kAlt);
    EXPECT_NE(c->view.SheetRefLabels, refs);
    c->KeyDown(kKeyL, kShift);
    EXPECT_EQ(c->view.ShowPathNumbers, 1);
    // Alt+B: the path's drawing base rises to 4 x step + 12, then -2.
    const std::int32_t path = p.Link(Line()).Path;
    std::int32_t& base = p.data.PathTable[static_cast<std::size_t>(path)].StepCount;
    base = 7;   // 4 x (-1) + 12 = 8
    c->KeyDown(kKeyB, kAlt);
    EXPECT_EQ(base, 8);
    c->KeyDown(kKeyB, kAlt);
    EXPECT_EQ(base, -2);
    EXPECT_FALSE(c->KeyDown(kKeyEsc, 0));
    c->KeyDown(kKeyPageUp, 0);
    c->KeyDown(kKeyPageDown, 0);
    EXPECT_EQ(c->SheetIndex(), 0) << "one sheet: the sheet keys stop at its ends";
}

// Esc held while the window draws its sheet stops the drawing, which the
// window says once; the next drawing is whole again.
TEST_F(Window, EscStopsItsDrawingAndItSaysSoOnce) {
    SmallNetwork();
    picture.calls.clear();
    c->RedrawProfile();
    const std::size_t whole = picture.calls.size();
    p.mem.reporter = {};
    picture.calls.clear();
    p.mem.esc = cad::ScriptedEscPoll(1);
    EXPECT_TRUE(c->RedrawProfile().cancelled);
    const std::vector<std::string>& log = p.mem.reporter.logLines;
    ASSERT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("Cancel"); }), 1)
        << p.mem.reporter.log;
    EXPECT_TRUE(log.back().starts_with("Cancel: Profile stopped at the start of the band of profile positions "))
        << log.back();
    EXPECT_TRUE(log.back().ends_with(": the window shows the sheet in part until it draws it again")) << log.back();
    EXPECT_EQ(p.mem.reporter.status, "Ready");
    EXPECT_LT(picture.calls.size(), whole);
    p.mem.esc = cad::ScriptedEscPoll();
    picture.calls.clear();
    EXPECT_TRUE(c->RedrawProfile().completed);
    EXPECT_EQ(picture.calls.size(), whole);
}

TEST_F(Window, SlopeSpinsAndBoxes) {
    SmallNetwork();
    const std::int32_t f = Line();
    p.Line(f).Status = "S";
    p.Line(f).Slope = 0.010f;
    c->KeyDown(kKey0 + 5, 0);
    c->KeyDown(kKeyF3, kNoModifier);   // up by the step: 5 per mille
    EXPECT_NEAR(p.Line(f).Slope, 0.015, 1e-6);
    c->KeyDown(kKeyF4, kShift);        // down by 0.5 per mille
    EXPECT_NEAR(p.Line(f).Slope, 0.0145, 1e-6);
    EXPECT_EQ(c->SpinOf(Spin::Slope).value, 250) << "the bars stand at their middle after a redraw";
    c->KeyDown(kKey0 + 1, 0);
    for (int k = 0; k < 300; ++k) c->KeyDown(kKeyF3, kShift);   // never meets the bar's end
    EXPECT_NEAR(p.Line(f).Slope, 0.0145 + 300 * 0.0001, 1e-5);

    // The slope box: Enter below 500 per mille applies, above refills, 500 nothing.
    EXPECT_TRUE(c->SlopeBoxKey("12.5", '\r'));
    EXPECT_NEAR(p.Line(f).Slope, 0.0125, 1e-7);
    c->view.Text2 = "600";
    EXPECT_FALSE(c->SlopeBoxKey("600", '\r'));
    EXPECT_EQ(c->view.Text2, c->FilledSlopeText());
    EXPECT_FALSE(c->SlopeBoxKey("500", '\r'));
    EXPECT_NEAR(p.Line(f).Slope, 0.0125, 1e-7);
    // Leaving the box applies only what Enter would: 600 per mille is refused.
    c->SlopeBoxLeave("600");
    EXPECT_NEAR(p.Line(f).Slope, 0.0125, 1e-7);
    // Leaving (or clicking) without typing keeps the unrounded slope.
    p.Line(f).Slope = 0.01234f;
    c->RedrawProfile();
    c->SlopeBoxLeave(c->FilledSlopeText());
    c->SlopeBoxClick(c->FilledSlopeText());
    EXPECT_FLOAT_EQ(p.Line(f).Slope, 0.01234f);
    c->SlopeBoxLeave("8");
    EXPECT_NEAR(p.Line(f).Slope, 0.008, 1e-7);
}

// The records changed elsewhere, one change after another (a typed cell,
// another sheeting, nothing loaded): the window shows them as they are,
// with the line it had selected still selected while it is shown, wherever
// its position moved.
TEST_F(Window, FollowsTheRecordsKeepingItsSelectedLine) {
    SmallNetwork();
    c->KeyDown(kKeyTab, kNoModifier);
    const std::int32_t line = Line();
    ASSERT_GT(line, 0);
    struct Case {
        const char* change;
        std::function<void()> run;
        bool moves;   // the line's position changes
    };
    const Case cases[] = {
        {"its slope typed in a table", [&] { p.Line(line).Slope = 0.0456f; }, false},
        {"the paths put on the sheets in another order",
         [&] {
             std::swap(p.data.PathTable[1], p.data.PathTable[2]);
             model::AssignSheets(p.data, 0, [](std::string_view) {});
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        const std::int32_t position = c->view.SelStart;
        const std::size_t plotted = picture.calls.size();
        {
            const model::RecordsChange change(p.data);
            k.run();
        }
        c->ShowRecordsAsTheyAre();
        EXPECT_GT(picture.calls.size(), plotted) << "drawn anew";
        EXPECT_EQ(Line(), line);
        EXPECT_EQ(c->view.SelStart != position, k.moves);
        EXPECT_EQ(c->FilledSlopeText(), c->view.Text2);
        EXPECT_DOUBLE_EQ(common::ReadLeadingNumber(c->view.Text2), 45.6);
    }
    {
        const model::RecordsChange change(p.data);
        p.data.LineCount = 0;
        p.data.SheetCount = 0;
    }
    c->ShowRecordsAsTheyAre();
    EXPECT_EQ(Line(), 0);
    EXPECT_EQ(c->Bands(), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
}

// Paths that share their lines lay them at a position of each: here the
// main line twice, then the lateral, at positions past the line count. The
// window edits the lateral there and takes it into the key plan's extent.
TEST_F(Window, LinesAtPositionsPastTheLineCountAreEditedAndInTheExtent) {
    SmallNetwork();
    {
        const model::RecordsChange change(p.data);
        p.data.PathCount = 3;
        p.data.PathTable.assign(6, {});
        p.data.PathTable[1] = {.Head = 1, .End = 3};
        p.data.PathTable[2] = {.Head = 1, .End = 3};
        p.data.PathTable[3] = {.Head = 4, .End = 5};
        model::AssignSheets(p.data, 0, [](std::string_view) {});
    }
    c->ShowRecordsAsTheyAre();
    ASSERT_EQ(model::LastPosition(p.data), 8);
    ASSERT_EQ(p.Link(8).PosLine, 4);
    EXPECT_DOUBLE_EQ(c->view.ExtMaxY, 210) << "the lateral runs at y 100 to 200";

    // The lateral's two lines selected, its head first: the slope goes to both.
    c->view.SelStart = 8;
    c->view.SelEnd = 7;
    p.Line(4).Status = "S";
    p.Line(5).Status = "S";
    EXPECT_TRUE(c->SlopeBoxKey("12", '\r'));
    EXPECT_FLOAT_EQ(p.Line(4).Slope, 0.012f);
    EXPECT_FLOAT_EQ(p.Line(5).Slope, 0.012f);
    EXPECT_EQ(Line(), 4);
    EXPECT_EQ(c->view.Text2, "12");
}

// "Sheeting  By:" names the order the sheets are in: the window's own
// choice, until a division made elsewhere (Solve) puts them in another.
TEST_F(Window, TheSheetingBoxSaysTheOrderTheSheetsAreIn) {
    SmallNetwork();
    EXPECT_EQ(c->Sheeting(), 0);   // "LatName": the lateral before the main line
    const auto elsewhere = [&](const std::function<void()>& change) {
        {
            const model::RecordsChange moved(p.data);
            change();
        }
        c->ShowRecordsAsTheyAre();
    };
    elsewhere([&] { ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed); });
    EXPECT_EQ(c->Sheeting(), -1) << "Solve puts the main line first";
    EXPECT_GT(c->SelectedLine(), 0);
    c->ChooseSheeting(1);
    EXPECT_EQ(c->Sheeting(), 1);
    elsewhere([&] { p.Line(2).Slope = 0.0051f; });   // a cell typed in a table
    EXPECT_EQ(c->Sheeting(), 1);
    c->SheetByLateral();
    EXPECT_EQ(c->Sheeting(), 0);
}

// Two branches of a lateral without a name run into one path, which a
// sheet lays up one branch only: the window names the other once, with the
// way to put it on a sheet. Named laterals leave no line off.
TEST_F(Window, ALineOnNoSheetIsNamedOnceWithTheWayToPutItOnOne) {
    struct Case {
        const char* lat1;   // the lateral B1-B3-A3
        const char* lat2;   // the branch C1-B3
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"", "",
         {"Profile: 1 line lies on no profile sheet, without a lateral name: line 4 (B1-B3). The sheets follow the "
          "laterals by name: run Set-lateral (or By Len), then Get Data and Solve, to give every lateral a name and "
          "every line a sheet"}},
        {"LAT1", "LAT2", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lat1);
        Project q{400};
        q.data.ConfigPath = (dir / (std::string(k.lat1) + "talvo.cfg")).string();
        q.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A1", "A2", "MAIN"});
        q.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "A2", "A3", "MAIN"});
        q.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "A3", "A4", "MAIN"});
        q.Add({200, 200, 200, 100, 101.6, 101.2, 0.1, "", "", "B1", "B3", k.lat1});
        q.Add({100, 100, 200, 100, 101.6, 101.2, 0.1, "", "", "C1", "B3", k.lat2});
        q.Add({200, 100, 200, 0, 101.2, 100.4, 0.1, "", "", "B3", "A3", k.lat1});
        ASSERT_TRUE(engine::Solve(q.data, q.mem.services).completed);
        ProfileController window(q.data, ControllerServices{q.mem.reporter, q.mem.prompter, q.mem.esc, q.mem.marks,
                                                            {}, dir, {}});
        window.outputTargets[kPlotPicture] = &picture;
        window.Open();
        auto said = [&] {
            std::vector<std::string> out;
            for (const std::string& l : q.mem.reporter.logLines)
                if (l.find("on no profile sheet") != std::string::npos) out.push_back(l);
            return out;
        };
        EXPECT_EQ(said(), k.said);
        // Other sizes and orders that leave the same line off say nothing more.
        window.ChooseSheetSize(0);
        window.SetMono(true);
        window.SheetByLateral();
        window.ChooseSheeting(4);
        EXPECT_EQ(said(), k.said);
        window.Open();
        EXPECT_EQ(said().size(), 2 * k.said.size()) << "each opening names it again";
    }
}

TEST_F(Window, CoverAndDropBoxes) {
    SmallNetwork();
    const std::int32_t f = Line();
    const std::uint64_t revision = p.data.RecordsRevision.Value();
    EXPECT_FALSE(c->CoverBoxKey("1.8", ' '));
    EXPECT_FLOAT_EQ(p.Line(f).Mindep, 1.8f);
    // The records' revision moves on with the edit, as the window's own: an
    // open table shows it, the window itself shows it already.
    EXPECT_GT(p.data.RecordsRevision.Value(), revision);
    EXPECT_TRUE(p.data.RecordsRevision.AllChangesBy(c.get(), revision));
    c->CoverBoxKey("2.5", '\r');
    EXPECT_FLOAT_EQ(p.Line(f).Mindep, 1.8f) << "Enter does nothing in the cover box";
    c->CoverBoxLeave("25");
    EXPECT_FLOAT_EQ(p.Line(f).Mindep, 1.8f);
    c->KeyDown(kKeyF6, kShift);        // coarse cover up: 0.1 m
    EXPECT_NEAR(p.Line(f).Mindep, 1.9, 1e-5);
    c->DropBoxKey("1.5", '\r');
    EXPECT_EQ(c->view.Text8d, "0");
    EXPECT_EQ(p.Line(f).Drop, 0.0f);
    EXPECT_TRUE(c->DropBoxKey("0.3", '\r'));
    EXPECT_FLOAT_EQ(p.Line(f).Drop, 0.3f);
}

// Enter (Space in the cover box), a click and leaving the box read the text
// the same way: what one refuses, none applies, and the box shows the kept
// value again with the reason in the window's message line.
TEST_F(Window, EveryWayOutOfABoxAppliesOnlyWhatEnterAccepts) {
    SmallNetwork();
    const std::int32_t f = Line();
    p.Line(f).Status = "S";   // the slope holds what is applied
    struct Case {
        const char* text;
        bool applies;
    };
    const Case slopes[] = {{"12.5", true}, {" 7", true}, {"499", true}, {"-5", false}, {"abc", false},
                           {"", false},    {"0", false}, {"0.0", false}, {"-", false},  {"600", false}};
    const char* ways[] = {"Enter", "click", "leaving"};
    for (const Case& k : slopes)
        for (int way = 0; way < 3; ++way) {
            const std::string what = std::string(ways[way]) + " with \"" + k.text + "\"";
            p.Line(f).Slope = 0.02f;
            c->RedrawProfile();
            if (way == 0) c->SlopeBoxKey(k.text, '\r');
            else if (way == 1) c->SlopeBoxClick(k.text);
            else c->SlopeBoxLeave(k.text);
            if (k.applies) {
                EXPECT_NEAR(p.Line(f).Slope, common::ReadLeadingNumber(k.text) / 1000, 1e-7) << what;
            } else {
                EXPECT_FLOAT_EQ(p.Line(f).Slope, 0.02f) << what;
                EXPECT_EQ(c->view.Text2, c->FilledSlopeText()) << what;
                EXPECT_NE(c->WindowMessage().find("refused"), std::string::npos) << what;
            }
        }
    const Case covers[] = {{"1.5", true},  {"0", true},   {" 3.25", true}, {"-1", false},
                           {"abc", false}, {"", false},   {"25", false}};
    for (const Case& k : covers)
        for (int way = 0; way < 3; ++way) {
            const std::string what = std::string(way == 0 ? "Space" : ways[way]) + " with \"" + k.text + "\"";
            p.Line(f).Mindep = 2.0f;
            c->RedrawProfile();
            if (way == 0) c->CoverBoxKey(k.text, ' ');
            else if (way == 1) c->CoverBoxClick(k.text);
            else c->CoverBoxLeave(k.text);
            if (k.applies) {
                EXPECT_NEAR(p.Line(f).Mindep, common::ReadLeadingNumber(k.text), 1e-6) << what;
            } else {
                EXPECT_FLOAT_EQ(p.Line(f).Mindep, 2.0f) << what;
                EXPECT_NE(c->WindowMessage().find("refused"), std::string::npos) << what;
                EXPECT_TRUE(LogHas("Cover \"" + std::string(k.text) + "\" for line A1-A2 refused")) << what;
            }
        }
}

// A slope the re-design overrides is said in the window as well as in the
// panel's log, and the boxes show the slope the design kept.
TEST_F(Window, WhatAnEditSaysIsShownInTheWindow) {
    SmallNetwork();
    const std::int32_t f = Line();
    ASSERT_FALSE(HasCodeLetter(p.Line(f), 'S'));
    const int fills = c->BoxFills();
    c->SlopeBoxKey("137", '\r');
    ASSERT_NE(p.Line(f).Slope, 0.137f) << "the design chose the slope";
    EXPECT_NE(c->WindowMessage().find("in place of 137.0; mark it SDF"), std::string::npos) << c->WindowMessage();
    EXPECT_TRUE(LogHas("in place of 137.0; mark it SDF"));
    EXPECT_EQ(c->view.Text2, common::PlainForm(common::RoundHalfEven(static_cast<double>(p.Line(f).Slope) * 10000) / 10));
    EXPECT_GT(c->BoxFills(), fills) << "the window refills the box it was typed into";
    // The same through a spin bar and on leaving the box.
    c->KeyDown(kKeyF3, kNoModifier);
    c->SlopeBoxLeave("150");
    EXPECT_NE(c->WindowMessage().find("in place of 150.0"), std::string::npos) << c->WindowMessage();
    // An edit that says nothing clears the line; a message box is kept in it too.
    p.Line(f).Status = "S";
    c->SlopeBoxKey("12", '\r');
    EXPECT_EQ(c->WindowMessage(), "");
    p.Line(f).Len = 0;
    c->MeanSlope();
    EXPECT_NE(c->WindowMessage().find("no length"), std::string::npos) << c->WindowMessage();
}

// A slope changed by a spin bar, F3 or the mean slope that the re-design
// does not keep snaps back with the message a typed slope gives; marked
// SDF, the line keeps it and nothing is said, unless the slope falls below
// the least slope of the line's size.
TEST_F(Window, EverySlopeTheDesignOverridesIsSaid) {
    SmallNetwork();
    const std::int32_t f = Line();
    struct Case {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"F3", [&] { c->KeyDown(kKeyF3, kNoModifier); }},
        {"Shift+F4", [&] { c->KeyDown(kKeyF4, kShift); }},
        {"the slope spin bar", [&] { c->SetSpin(Spin::Slope, c->SpinOf(Spin::Slope).value + 1); }},
        {"the fine spin bar", [&] { c->SetSpin(Spin::SlopeFine, c->SpinOf(Spin::SlopeFine).value - 1); }},
        {"the mean slope", [&] {
             p.Line(f).Slope = 0.2f;   // as a table edit leaves it: the mean of the one line
             c->MeanSlope();
         }},
    };
    for (const Case& k : cases) {
        p.Line(f).Status = "";
        c->SlopeBoxKey("12", '\r');   // the design gives its own slope again
        const float designed = p.Line(f).Slope;
        p.mem.reporter.logLines.clear();
        k.edit();
        EXPECT_FLOAT_EQ(p.Line(f).Slope, designed) << k.what;
        EXPECT_NE(c->WindowMessage().find("; mark it SDF to keep a given slope"), std::string::npos)
            << k.what << ": " << c->WindowMessage();
        EXPECT_TRUE(LogHas("Slope of ")) << k.what;

        p.Line(f).Status = "S";
        c->SlopeBoxKey("12", '\r');
        const float given = p.Line(f).Slope;
        ASSERT_NEAR(given, 0.012, 1e-7);
        k.edit();
        EXPECT_NE(p.Line(f).Slope, given) << k.what << " (SDF)";
        EXPECT_EQ(c->WindowMessage(), "") << k.what << " (SDF)";
    }
    c->SlopeBoxKey("1", '\r');
    EXPECT_GT(p.Line(f).Slope, 0.001f);
    EXPECT_NE(c->WindowMessage().find("in place of 1.0; an SDF line keeps a given slope only from the least slope of its size up"),
              std::string::npos)
        << c->WindowMessage();
}

TEST_F(Window, MousePicksAndPans) {
    SmallNetwork();
    // A right click inside the line at position 3 picks it.
    const std::int32_t line3 = p.Link(3).PosLine;
    const double x = p.Result(line3).ProfX + p.Line(line3).Len / 20 - c->view.ViewLeft;
    const double y = c->view.ViewTop - 40;   // band A lies above 30
    c->MouseDown(2, x, y);
    c->MouseUp(2, x, y);
    EXPECT_EQ(c->view.SelStart, 3);
    // Below 30 there is no band B on this sheet: nothing is picked.
    c->MouseDown(2, x, c->view.ViewTop - 10);
    EXPECT_EQ(c->view.SelStart, 3);
    const double left = c->view.ViewLeft, top = c->view.ViewTop;
    c->MouseDown(1, 10, 10);
    c->MouseUp(1, 14, 7);
    EXPECT_DOUBLE_EQ(c->view.ViewLeft, left - 4);
    EXPECT_DOUBLE_EQ(c->view.ViewTop, top - 3);
}

TEST_F(Window, LookUpOfAMissingLineLeavesTheView) {
    SmallNetwork();
    const std::int32_t sel = c->view.SelStart;
    c->FindSheet(999);
    c->FindSheet(-3);
    EXPECT_EQ(c->view.SelStart, sel);
    EXPECT_TRUE(LogHas("no line 999"));
    p.Result(2).Sheet = 7;   // a sheet index that points nowhere
    c->FindSheet(2);
    EXPECT_TRUE(LogHas("A2-A3 is on no profile sheet"));
    p.Result(2).Sheet = 0;
    c->FindSheet(2);
    EXPECT_EQ(Line(), 2);
}

TEST_F(Window, F9ShowsAJoiningOrTheDownstreamLine) {
    SmallNetwork();
    // Line 1 (the selection) has no joining line: F9 goes to line 2 below it.
    ASSERT_EQ(Line(), 1);
    c->KeyDown(kKeyF9, kShift);
    EXPECT_EQ(Line(), 1) << "Shift+F9 does nothing";
    c->KeyDown(kKeyF9, kNoModifier);
    EXPECT_EQ(Line(), 2);
    // Line 5 ends where line 2 ends: F9 shows it; Alt+F9 the main upstream line.
    ASSERT_EQ(p.Link(2).Up2, 5);
    c->KeyDown(kKeyF9, kNoModifier);
    EXPECT_EQ(Line(), 5);
    c->FindSheet(2);
    c->KeyDown(kKeyF9, kAlt);
    EXPECT_EQ(Line(), 1);
    // The outlet line with nothing joining it: nothing to show.
    c->FindSheet(3);
    c->KeyDown(kKeyF9, kNoModifier);
    EXPECT_EQ(Line(), 3);
}

TEST_F(Window, MeanSlopeOfZeroLengthIsRefusedInTheWindow) {
    SmallNetwork();
    p.Line(Line()).Len = 0;
    c->KeyDown(kKeyM, kCtrl);
    ASSERT_FALSE(p.mem.prompter.MessageTexts().empty());
    EXPECT_NE(p.mem.prompter.MessageTexts().back().find("no length"), std::string::npos);
}

TEST_F(Window, KeyPlanScaleZeroIsTakenAsOneHundred) {
    SmallNetwork();
    c->view.KeyPlanScale = 0;
    c->sheet.keyPlanX = "50";
    c->KeyPlanXEnter();
    EXPECT_EQ(c->view.KeyPlanScale, 100);
    EXPECT_DOUBLE_EQ(c->view.KeyPlanX, c->view.ExtMinX / 100 - 50);
    c->view.KeyPlanScale = 0;
    c->sheet.keyPlanY = "20";
    c->KeyPlanYApply();
    EXPECT_DOUBLE_EQ(c->view.KeyPlanY, c->view.ExtMinY / 100 - 20);
}

TEST_F(Window, CustomSheetLengthIsLimited) {
    SmallNetwork();
    c->sheet.customLength = "250";
    c->CustomLengthEnter();
    EXPECT_EQ(c->sheet.customLength, "300");
    EXPECT_EQ(c->sheet.customCaption, "300");
    EXPECT_EQ(model::SheetFormat(p.data), 3);
    c->sheet.customLength = "90000";
    c->ChooseSheetSize(3);
    EXPECT_EQ(p.data.ProfileRows[model::kSheetOptionRow].Rotation, 8000);
    EXPECT_TRUE(LogHas("held to 8000"));
    model::ProfileRows back;
    model::ConfigFile(p.data.ConfigPath).ReadProfileRows(back, 26, 26);
    EXPECT_EQ(back[26].Rotation, 8000) << "written at once";
}

TEST_F(Window, ProfileConfigFilesNeverMoveTheProgramsConfiguration) {
    SmallNetwork();
    const std::string own = p.data.ConfigPath;
    // Save to a new file, change a row, load it back.
    const fs::path mine = dir / "mine.cfg";
    p.mem.prompter.files.push_back(mine.string());
    c->SaveConfigFile();
    EXPECT_EQ(c->ProfileConfigPath(), mine);
    EXPECT_EQ(p.data.ConfigPath, own);
    const model::ProfileRow saved = p.data.ProfileRows[3];
    p.data.ProfileRows[3].Colour = 99;
    p.mem.prompter.files.push_back(mine.string());
    c->LoadConfigFile();
    EXPECT_EQ(p.data.ProfileRows[3], saved);
    EXPECT_EQ(p.data.ConfigPath, own);

    // A short file is refused with a message; the rows stay.
    const fs::path shortFile = dir / "short.cfg";
    model::ConfigFile(shortFile).WriteAll(std::vector<std::uint8_t>(300, 0x20));
    p.data.ProfileRows[3].Colour = 55;
    const model::ProfileRows keep = p.data.ProfileRows;
    p.mem.prompter.files.push_back(shortFile.string());
    c->LoadConfigFile();
    EXPECT_EQ(p.data.ProfileRows, keep);
    EXPECT_EQ(c->ProfileConfigPath(), mine);
    EXPECT_NE(p.mem.prompter.MessageTexts().back().find("is short from record 3"), std::string::npos);

    // Apply goes to the profile file, not to the program's.
    const std::vector<std::uint8_t> ownBefore = model::ConfigFile(own).ReadAll();
    c->ConfigButton();
    c->ChooseRow(3);
    c->rows.fields.text[1] = "42";
    c->RowBoxChanged();
    c->ChooseRow(4);
    EXPECT_EQ(c->rows.row, 3) << "the list waits for Apply";
    c->ApplyRow();
    EXPECT_EQ(model::ConfigFile(own).ReadAll(), ownBefore);
    model::ProfileRows back;
    model::ConfigFile(mine).ReadProfileRows(back, 3, 3);
    EXPECT_EQ(back[3].Colour, 42);
    // Save onto an existing file answered No writes nothing.
    p.mem.prompter.files.push_back(own);
    p.mem.prompter.answers.push_back(cad::Answer::No);
    c->SaveConfigFile();
    EXPECT_EQ(model::ConfigFile(own).ReadAll(), ownBefore);
    EXPECT_EQ(c->ProfileConfigPath(), mine);

    // A file of the right size holding only zeros: its rows take the
    // defaults, and the log names them.
    const fs::path zeros = dir / "zeros.cfg";
    model::ConfigFile(zeros).WriteAll(std::vector<std::uint8_t>(model::kConfigLayoutBytes, 0));
    p.mem.prompter.files.push_back(zeros.string());
    c->LoadConfigFile();
    EXPECT_EQ(c->ProfileConfigPath(), zeros);
    const model::ProfileRows defaults = model::DefaultProfileRows();
    for (std::size_t r = 0; r <= 25; ++r) EXPECT_EQ(p.data.ProfileRows[r], defaults[r]) << "row " << r;
    EXPECT_EQ(p.mem.reporter.logLines.back(),
              "Profile configuration " + zeros.string() + ": rows 0 to 25 (records 1 to 26) hold no values: default "
              "rows used for them");
}

// "talvo.cfg" of zeros: the window opens with the key plan of a new file
// (not a frame of no size at the sheet's origin), and the log names the
// profile rows and the key plan record it replaced, once each.
TEST_F(Window, AConfigurationOfZerosOpensWithTheDefaultKeyPlanAndSaysSo) {
    SmallNetwork();   // on a new file of the defaults
    auto keyPlan = [&] {
        return std::tuple(c->sheet.keyPlanX, c->sheet.keyPlanY, c->sheet.planHeight, c->sheet.keyPlanScaleIndex,
                          c->sheet.planDraw, c->view.KeyPlanX, c->view.KeyPlanY, c->view.PlanHeight,
                          c->view.KeyPlanScale);
    };
    const auto withDefaults = keyPlan();
    EXPECT_EQ(c->sheet.keyPlanX, "72");

    model::ConfigFile(p.data.ConfigPath).WriteAll(std::vector<std::uint8_t>(model::kConfigLayoutBytes, 0));
    p.data.ProfileRows = {};
    p.mem.reporter.logLines.clear();
    OpenWindow(false);
    EXPECT_EQ(keyPlan(), withDefaults);
    EXPECT_EQ(p.data.ProfileRows[model::kKeyPlanRow], model::DefaultProfileRows()[model::kKeyPlanRow]);
    const std::string file = "Configuration file " + p.data.ConfigPath;
    int rowsNamed = 0, keyPlanNamed = 0;
    for (const std::string& l : p.mem.reporter.logLines) {
        rowsNamed += l == file + ": rows 0 to 25 (records 1 to 26) hold no values: default rows used for them";
        keyPlanNamed += l == file + ": row 27 (record 28) holds no values: the default row used for it";
    }
    EXPECT_EQ(rowsNamed, 1);
    EXPECT_EQ(keyPlanNamed, 1);
}

TEST_F(Window, SearchShowsTheFoundLine) {
    SmallNetwork();
    c->SearchButton();
    c->search.query.filter2Text = "B2";
    c->Find();
    EXPECT_EQ(Line(), 5);
    c->SearchInfo();
    EXPECT_EQ(p.mem.prompter.MessageTexts().back(), "Count: 1\nMin: 0\nMax: 0");
}

// Search, the zoom to the selection and the selection steps leave the
// selected line in the middle of the view, at whatever zoom the preset
// gives (0 by default, whose zoom bar would send the view to the sheet's
// left edge).
TEST_F(Window, TheSelectedLineIsCentredInTheView) {
    SmallNetwork();
    struct Case {
        std::string what;
        std::function<void()> act;
        std::int32_t line;   // the line selected afterwards
    };
    const std::vector<Case> cases = {
        {"search for A3", [&] { c->SearchButton(); c->search.query.filter2Text = "A3"; c->Find(); }, 3},
        {"search for B2 after zooming out", [&] { c->SetZoom(70); c->search.query.filter2Text = "B2"; c->Find(); }, 5},
        {"zoom to the selection after a pan", [&] { c->MouseDown(1, 0, 0); c->MouseUp(1, 300, -80); c->ZoomToSelection(); }, 5},
        {"-> from the upstream end", [&] { c->FindSheet(1); c->StepNext(); }, 2},
        {"<- back", [&] { c->StepPrevious(); }, 1},
        {"Space at a stored zoom", [&] { c->SetZoom(40); c->StoreZoom1(); c->FindSheet(3); c->KeyDown(kKeySpace, 0); }, 3},
    };
    for (const Case& k : cases) {
        k.act();
        EXPECT_EQ(Line(), k.line) << k.what;
        ExpectCentred(k.what);
    }
    EXPECT_EQ(c->Zoom(), 40) << "the stored preset is the zoom the view keeps";
}

TEST_F(Window, OutputButtonsAndTheCloseQuestion) {
    SmallNetwork();
    c->RunOutput(c->output.exportDxf, "DXF");
    EXPECT_TRUE(LogHas("DXF: not built yet"));
    EXPECT_FALSE(c->CloseWindow());
    EXPECT_TRUE(p.mem.prompter.shown.empty()) << "no question without the write to the plan";
    int runs = 0;
    c->output.setDwg = [&] { ++runs; };
    p.mem.prompter.answers.push_back(cad::Answer::Yes);
    EXPECT_TRUE(c->CloseWindow());
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(p.mem.prompter.shown.size(), 1u);
    EXPECT_EQ(p.mem.prompter.shown[0].text, " Setdata to Plan");
    EXPECT_EQ(p.mem.prompter.shown[0].answer, cad::Answer::Yes);
    EXPECT_FALSE(c->CloseWindow()) << "the default answer is No";
    EXPECT_EQ(runs, 1);
}

// A generated network of several sheets: paging, the sheet of a line and
// the bands of two-band sheets.
TEST_F(Window, PagingAndStepsAcrossBands) {
    engine::testing::GenerateTreeNetwork(p.data, {300, 7, false});
    OpenWindow(false);
    ASSERT_GE(p.data.SheetCount, 2);
    c->KeyDown(kKeyPageDown, 0);
    EXPECT_EQ(c->SheetIndex(), 1);
    c->KeyDown(kKeyPageUp, 0);
    c->KeyDown(kKeyPageUp, 0);
    EXPECT_EQ(c->SheetIndex(), 0);
    auto bands = c->Bands();
    ASSERT_GT(bands[0], 0);
    ASSERT_GT(bands[2], 0);
    // From the first position of band A to the last of band B, and back.
    c->view.SelStart = c->view.SelEnd = bands[0];
    c->KeyDown(kKeyTab, 0);
    EXPECT_EQ(c->view.SelStart, bands[3]);
    EXPECT_EQ(c->SelBand(), 2);
    ExpectCentred("Tab into band B");
    c->KeyDown(kKeyTab, kShift);
    EXPECT_EQ(c->view.SelStart, bands[0]);
    EXPECT_EQ(c->SelBand(), 1);
    // The sheet of a line on another sheet.
    const std::int32_t far = p.Link(p.data.SheetList[1].LastB > 0 ? p.data.SheetList[1].LastB : p.data.SheetList[1].LastA).PosLine;
    c->FindSheet(far);
    EXPECT_EQ(c->SheetIndex(), 1);
    EXPECT_EQ(p.Line(Line()).St1, p.Line(far).St1);
    ExpectCentred("the sheet of a line on another sheet");
    // Grow the selection downstream along the path, shrink it back.
    const std::int32_t start = c->view.SelStart;
    c->GrowSelection();
    if (c->view.SelEnd == start - 1) {
        c->ShrinkSelection();
        EXPECT_EQ(c->view.SelEnd, start);
    }
}

}  // namespace
}  // namespace talvo::profile::editor
