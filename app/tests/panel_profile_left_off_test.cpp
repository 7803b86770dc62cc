// A town with one spot height typed 1000 m too high: the ground the survey
// gives its manholes there, and the inverts the design lays from it, leave
// lines "Out of Range" on their profile bands. What DXF All and Draw All
// name as left off is left off whole: no drop, stub, junction label or
// ground line of it stands outside its sheet or on another sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/profile_dxf_entities.h"
#include "app/tests/sample_session.h"
#include "cad/entities/text.h"
#include "common/leading_number.h"
#include "common/text.h"
#include "profile/output/install_output.h"

namespace talvo::app {
namespace {

// The spot height on "ELEVATION" nearest (x, y), typed 1000 m higher.
void MistypeSpotHeight(cad::CadDoc& doc, double x, double y) {
    std::optional<cad::Text> nearest;
    double best = std::numeric_limits<double>::max();
    for (const cad::Entity& e : doc.ModelSpace().Entities()) {
        if (e.Type() != "TEXT" || !common::SameName(e.Layer(), "ELEVATION")) continue;
        const cad::Text t(e);
        const double d = std::hypot(t.InsertionPoint().x - x, t.InsertionPoint().y - y);
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    ASSERT_TRUE(nearest);
    char typed[32];
    std::snprintf(typed, sizeof typed, "%.2f", common::ReadLeadingNumber(nearest->TextString()) + 1000);
    nearest->SetTextString(typed);
}

// The sample with the mistyped height, its laterals named, designed, and
// its profile window open with the output installed.
struct MistypedTown {
    explicit MistypedTown(const std::string& name) : sample(name), window(sample) {
        s().Click(Control::Start);
        MistypeSpotHeight(*s().doc, 1628, 1344);
        for (Control c : {Control::Edit, Control::Match, Control::ElvSet, Control::Gelv, Control::Region,
                          Control::SetArea, Control::SetLateral, Control::GetData})
            s().Click(c);
        attributes::testing::EnterSampleCriteria(s().data);
        s().Click(Control::Solve);
        profile::output::InstallProfileOutput(profile(), sample.host, sample.reporter, sample.prompter, sample.esc);
        profile().Open();
    }
    Session& s() { return sample.s; }
    profile::editor::ProfileController& profile() { return window.controller; }

    testing::SampleSession sample;
    testing::SampleProfile window;
};

// Where a sheet's lines and texts may stand, in sheet units from its own
// origin: its bands, tables and frame span x 0 to 84 and y -6 to 60; the
// next sheet starts 80 (DXF All) or 90 (Draw All) higher.
constexpr double kSheetLeft = -10, kSheetRight = 94, kSheetBottom = -10, kSheetTop = 70;

// The sheet whose area holds the box, sheets `step` apart from 0 up; -1:
// none does.
int SheetHolding(double left, double right, double bottom, double top, double step, int sheets) {
    if (left < kSheetLeft || right > kSheetRight) return -1;
    for (int k = 0; k < sheets; ++k)
        if (bottom >= k * step + kSheetBottom && top <= k * step + kSheetTop) return k;
    return -1;
}

// What lies outside its sheet: outside every sheet's area, or on a sheet
// before the one drawn last (the sheets are drawn in order).
struct Misplaced {
    std::vector<std::string> found;
    int last = 0;
    void Check(double left, double right, double bottom, double top, double step, int sheets,
               const std::string& what) {
        const int k = SheetHolding(left, right, bottom, top, step, sheets);
        if (k < 0 || k < last)
            found.push_back(what + " at x " + std::to_string(left) + " to " + std::to_string(right) + ", y " +
                            std::to_string(bottom) + " to " + std::to_string(top));
        else
            last = k;
    }
};

std::string CheckDxf(const std::filesystem::path& file) {
    const std::filesystem::path log = file.string() + ".check.txt";
    const std::string cmd = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py '" +
                            file.string() + "' > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::stringstream report;
    report << std::ifstream(log).rdbuf();
    return rc == 0 ? std::string() : report.str();
}

// The sheet numbers the log's "Out of Range" notes name.
std::vector<std::string> NotedSheets(const std::vector<std::string>& log, const std::string& caption) {
    const std::string head = caption + ": \"Out of Range\" on sheet ";
    std::vector<std::string> sheets;
    for (const std::string& l : log)
        if (l.rfind(head, 0) == 0) sheets.push_back(l.substr(head.size(), l.find(' ', head.size()) - head.size()));
    return sheets;
}

std::size_t OutOfRangeNotes(const std::vector<std::string>& log, const std::string& caption) {
    std::size_t n = 0;
    for (const std::string& l : log) n += l.rfind(caption + ": \"Out of Range\" on sheet ", 0) == 0;
    return n;
}

TEST(ProfileLeftOff, WhatDxfAllAndDrawAllLeaveOffLeavesNothingOutsideItsSheet) {
    MistypedTown o("profile-left-off");
    const int sheets = o.s().data.SheetCount;
    ASSERT_GT(sheets, 1);

    o.sample.reporter = {};
    const std::filesystem::path dxf = o.sample.folder / "all.dxf";
    o.sample.prompter.files.push_back(dxf.string());
    o.profile().RunOutput(o.profile().output.exportDxfAll, "DXF All");
    ASSERT_GT(OutOfRangeNotes(o.sample.reporter.logLines, "DXF All"), 0u) << o.sample.reporter.log;
    EXPECT_NE(o.sample.reporter.logLines.back().find(" left off sheet"), std::string::npos)
        << o.sample.reporter.logLines.back();
    Misplaced inDxf;
    for (const testing::DxfEntity& e : testing::ReadProfileDxf(dxf))
        inDxf.Check(std::min(e.x1, e.x2) / 10, e.Right() / 10, e.Bottom() / 10, e.Top() / 10, 80, sheets,
                    e.type + " \"" + e.text + "\"");
    EXPECT_EQ(inDxf.found, std::vector<std::string>{});
    EXPECT_EQ(CheckDxf(dxf), "");

    // The log names a sheet as the DWG# chooser lists it: DXF of the sheet
    // chosen by that name holds the note.
    const std::vector<std::string> items = o.profile().SheetItems();
    for (const std::string& noted : NotedSheets(o.sample.reporter.logLines, "DXF All")) {
        SCOPED_TRACE("sheet " + noted);
        const auto item = std::find(items.begin(), items.end(), noted);
        ASSERT_NE(item, items.end());
        o.profile().ChooseSheet(static_cast<int>(item - items.begin()));
        const std::filesystem::path one = o.sample.folder / ("sheet-" + noted + ".dxf");
        o.sample.prompter.files.push_back(one.string());
        o.profile().RunOutput(o.profile().output.exportDxf, "DXF");
        const std::vector<testing::DxfEntity> drawn = testing::ReadProfileDxf(one);
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                [](const testing::DxfEntity& e) { return e.text == "Out of Range"; }));
    }

    o.sample.reporter = {};
    o.sample.prompter.points.push_back(cad::Point3{0, 0, 0});
    const std::size_t before = o.s().doc->PaperSpace().Entities().size();
    o.profile().RunOutput(o.profile().output.drawAll, "Draw All");
    ASSERT_GT(OutOfRangeNotes(o.sample.reporter.logLines, "Draw All"), 0u) << o.sample.reporter.log;
    Misplaced inPaper;
    const std::vector<cad::Entity> paper = o.s().doc->PaperSpace().Entities();
    for (std::size_t k = before; k < paper.size(); ++k)
        if (const std::optional<cad::Box3> box = paper[k].BoundingBox())
            // The first sheet stands 90 above the point picked.
            inPaper.Check(box->min.x, box->max.x, box->min.y - 90, box->max.y - 90, 90, sheets,
                          std::string(paper[k].Type()) + " on " + paper[k].Layer());
    EXPECT_EQ(inPaper.found, std::vector<std::string>{});
    const std::filesystem::path drawing = o.sample.folder / "drawn.dxf";
    o.s().doc->SaveAs(drawing);
    EXPECT_EQ(CheckDxf(drawing), "");
}

}  // namespace
}  // namespace talvo::app
