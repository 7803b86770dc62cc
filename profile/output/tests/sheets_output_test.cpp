// Draw, Draw All and the DXF export of a designed network, through the
// sheet plotter, and the removal commands on what they drew.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/dxf/dxf_io.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/viewport.h"
#include "cad/tests/unnoted_edit.h"
#include "profile/output/format_removal.h"
#include "profile/output/output_marks.h"
#include "profile/output/plot_bridge.h"
#include "profile/output/tests/output_fixture.h"
#include "profile/output/tests/sheets_bench.h"

namespace talvo::profile::output {
namespace {

using testing::SheetsBench;

TEST(DrawAll, EverySheetInPaperSpaceWithItsPlanViewports) {
    SheetsBench b;
    ASSERT_GE(b.data.SheetCount, 2);
    b.prompter.points.push_back(cad::Point3{0, 0, 0});
    model::CommandContext ctx = b.Context();
    EXPECT_EQ(DrawAllSheets(ctx, b.driver, b.frame), b.data.SheetCount) << b.reporter.log;
    EXPECT_EQ(b.frame.insertPoint->y, 90.0 * b.data.SheetCount);
    EXPECT_EQ(b.prompter.prompts.front(), "Enter Insertion point: ");
    EXPECT_EQ(b.view.PlotMode, kPlotPicture);
    EXPECT_EQ(b.view.ProfileType, 2);
    EXPECT_GT(b.Paper("INSERT"), 0u);
    EXPECT_GE(b.Paper("VIEWPORT"), static_cast<std::size_t>(b.data.SheetCount));
    EXPECT_TRUE(b.doc->Blocks().Find("KADR"));
    EXPECT_EQ(b.doc->ActiveSpace(), cad::ActiveSpaceKind::PaperSpace);
    EXPECT_FALSE(b.doc->MSpace());

    // A following Draw without a new pick goes 80 above the last sheet.
    b.frame.getInsertionPoint = false;
    const double last = b.frame.insertPoint->y;
    EXPECT_EQ(DrawSheet(ctx, b.driver, b.frame), 1);
    EXPECT_EQ(b.frame.insertPoint->y, last + 80);

    const auto file = testing::TempDir("draw-all") / "sheets.dxf";
    b.doc->SaveAs(file);
    std::string report;
    EXPECT_EQ(testing::CheckDxf(file, report), 0) << report;

    // The formats go; the viewports, arrows and the engineer's paper text stay.
    b.doc->PaperSpace().AddText("Approved", {0, -20, 0}, 2);
    const std::size_t viewports = b.Paper("VIEWPORT");
    const RemovalResult r = DeleteFormatBlocks(*b.doc, b.prompter, b.reporter, {});
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.definitionsDeleted, 8u);
    EXPECT_EQ(b.Paper("VIEWPORT"), viewports);
    for (const cad::Entity& e : b.doc->PaperSpace().Entities()) {
        if (e.Type() != "INSERT") continue;
        const std::string name = common::ToUpper(cad::BlockReference(e).Name());
        EXPECT_TRUE(name == "NORTH" || name == "KEYPLAN" || name == "DIABLOCK" || name == "BEDBLOCK") << name;
    }
    bool approved = false;
    for (const cad::Entity& e : b.doc->PaperSpace().Entities())
        approved = approved || (e.Type() == "TEXT" && cad::Text(e).TextString() == "Approved");
    EXPECT_TRUE(approved);
}

// Draw All lends every sheet one drawing target; the drawing comes out as
// when each sheet had a target of its own, with attributes filled or
// exploded.
TEST(DrawAll, SheetsThroughOneTargetAsThroughOneEach) {
    for (const bool explode : {false, true}) {
        std::string saved[2];
        for (int shared = 0; shared < 2; ++shared) {
            SheetsBench b;
            b.view.ExplodeAttrib = explode;
            if (!shared) b.driver.holdDrawingTarget = nullptr;
            b.prompter.points.push_back(cad::Point3{0, 0, 0});
            model::CommandContext ctx = b.Context();
            ASSERT_EQ(DrawAllSheets(ctx, b.driver, b.frame), b.data.SheetCount) << b.reporter.log;
            const auto file = testing::TempDir("draw-all-target") / (std::to_string(shared) + ".dxf");
            b.doc->SaveAs(file);
            saved[shared] = testing::ReadFile(file);
        }
        EXPECT_GT(saved[0].size(), 100000u);
        EXPECT_TRUE(saved[0] == saved[1]) << "explode " << explode;
    }
}

TEST(Draw, LineTextDrawsNoBlocksAndACancelledPickDrawsNothing) {
    SheetsBench b;
    b.frame.lineText = true;
    model::CommandContext ctx = b.Context();
    b.prompter.answers.push_back(cad::Answer::Cancel);   // "Please Enter Insertion Point"
    EXPECT_EQ(DrawSheet(ctx, b.driver, b.frame), 0);
    EXPECT_EQ(b.doc->PaperSpace().Count(), 0u);
    EXPECT_EQ(b.prompter.MessageTexts(), std::vector<std::string>{"Please Enter Insertion Point"});

    b.prompter.points.push_back(std::nullopt);           // cancelled once, then given
    b.prompter.points.push_back(cad::Point3{10, 20, 0});
    b.prompter.answers.push_back(cad::Answer::Ok);
    EXPECT_EQ(DrawSheet(ctx, b.driver, b.frame), 1);
    EXPECT_EQ(b.reporter.logLines.back(), "Draw: 1 sheet drawn into paper space");
    EXPECT_EQ(b.Paper("INSERT"), 0u);
    EXPECT_EQ(b.Paper("VIEWPORT"), 0u);
    EXPECT_GT(b.Paper("LINE"), 10u);
    CloseDrawFrame(*b.doc);
    EXPECT_EQ(b.doc->ActiveSpace(), cad::ActiveSpaceKind::ModelSpace);
}

TEST(ExportDxf, EverySheetOfADesignedNetworkReadsInEzdxf) {
    SheetsBench b;
    const auto dir = testing::TempDir("dxf-all");
    b.prompter.files.push_back((dir / "all.dxf").string());
    model::CommandContext ctx = b.Context();
    const DxfExportResult r = ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, true);
    ASSERT_TRUE(r.written) << b.reporter.log;
    EXPECT_EQ(r.sheets, b.data.SheetCount);
    EXPECT_EQ(b.view.PlotMode, kPlotPicture);
    EXPECT_EQ(b.doc->PaperSpace().Count(), 0u);   // nothing reached the drawing
    std::string report;
    EXPECT_EQ(testing::CheckDxf(dir / "all.dxf", report), 0) << report;
    // The default rows give their lines the style "ROMANS", declared first.
    const std::string text = testing::ReadFile(dir / "all.dxf");
    const std::string head = LineTypeSection(ProfileDxfLineTypes(b.data, &b.doc->drawing())) + std::string(kDxfHeader);
    EXPECT_NE(head.find("\r\nROMANS\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - kDxfFooter.size()), kDxfFooter);
}

// The lines of rows 17 to 20 name the rows' style as their line type, and
// the file declares what they name: with the pattern of the drawing's line
// type of that name, or as a solid line (a text font such as "ROMANS").
// Nothing is left for the audit to mend, and the drawing host reads the
// file back.
TEST(ExportDxf, TheLineTypesTheLinesNameAreDeclared) {
    SheetsBench b;
    const auto dir = testing::TempDir("dxf-line-types");
    b.app.Adopt(cad::ReadDxfText("  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n"
                                 "  0\nLTYPE\n  2\nDashed\n 70\n0\n  3\nDashed __ __\n 72\n65\n 73\n2\n"
                                 " 40\n0.75\n 49\n0.5\n 49\n-0.25\n  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n",
                                 "dashed.dxf"),
                dir / "dashed.dxf");
    struct Case {
        const char* style;
        const char* named;   // group 6 of the lines; nullptr: none
        const char* entry;   // the declaration; nullptr: none, and no TABLES section
    };
    const Case cases[] = {
        {"dashed ", "DASHED",
         "LTYPE\r\n 2 \r\nDASHED\r\n 70 \r\n 0 \r\n 3 \r\nDashed __ __\r\n 72 \r\n 65 \r\n 73 \r\n 2 \r\n"
         " 40 \r\n .75 \r\n 49 \r\n .5 \r\n 49 \r\n-.25 \r\n 0 \r\nENDTAB\r\n"},
        {"ROMANS", "ROMANS",
         "LTYPE\r\n 2 \r\nROMANS\r\n 70 \r\n 0 \r\n 3 \r\nSolid line\r\n 72 \r\n 65 \r\n 73 \r\n 0 \r\n"
         " 40 \r\n 0 \r\n 0 \r\nENDTAB\r\n"},
        {"", nullptr, nullptr},
        {"A*B", nullptr, nullptr},   // no line type can have that name
        {"ByLayer", "BYLAYER", nullptr},
    };
    for (const Case& c : cases) {
        for (int row = 17; row <= 20; ++row) b.data.ProfileRows[static_cast<std::size_t>(row)].Style = c.style;
        const auto file = dir / "sheet.dxf";
        b.prompter.files.push_back(file.string());
        b.prompter.answers.push_back(cad::Answer::Yes);   // " Overwrite ?"
        ASSERT_TRUE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, false).written) << c.style;
        const std::string text = testing::ReadFile(file);
        std::string report;
        EXPECT_EQ(testing::CheckDxf(file, report), 0) << c.style << "\n" << report;
        if (c.named)
            EXPECT_NE(text.find(std::string("\r\n 6 \r\n") + c.named + "\r\n"), std::string::npos) << c.style;
        else
            EXPECT_EQ(text.find("\r\n 6 \r\n"), std::string::npos) << c.style;
        if (c.entry) {
            EXPECT_NE(text.find(std::string("\r\n 0 \r\n") + c.entry), std::string::npos) << c.style;
            const std::string entryStart = "\r\n 0 \r\nLTYPE\r\n";
            EXPECT_EQ(text.find(entryStart), text.rfind(entryStart)) << c.style << ": one entry";
        } else {
            EXPECT_EQ(text.substr(0, kDxfHeader.size()), kDxfHeader) << c.style;
        }
        EXPECT_GT(cad::ReadDxfFile(file).entities.size(), 100u) << c.style;
    }
}

}  // namespace
}  // namespace talvo::profile::output

namespace talvo::profile::output {
namespace {

TEST(DrawAll, AnR12DrawingGetsItsSheetsWithoutViewportsAndOneLogLine) {
    SheetsBench b(60, true);
    cad::CadDoc& r12 = *b.doc;
    b.prompter.points.push_back(cad::Point3{0, 0, 0});
    model::CommandContext ctx{b.app, r12, "", b.reporter, b.prompter, b.esc, b.data};
    EXPECT_EQ(DrawAllSheets(ctx, b.driver, b.frame), b.data.SheetCount);
    std::size_t viewports = 0, inserts = 0;
    for (const cad::Entity& e : r12.PaperSpace().Entities()) {
        viewports += e.Type() == "VIEWPORT";
        inserts += e.Type() == "INSERT";
    }
    EXPECT_EQ(viewports, 0u);
    EXPECT_GT(inserts, 0u);
    EXPECT_EQ(std::count_if(b.reporter.logLines.begin(), b.reporter.logLines.end(),
                            [](const std::string& l) { return l.find("R12") != std::string::npos; }),
              1);
    EXPECT_TRUE(b.prompter.MessageTexts().empty()) << b.prompter.MessageTexts().front();
    // The ruler block "Rl" holds a polyline: its SEQEND has no owner
    // handle in R12.
    const auto file = testing::TempDir("draw-r12") / "sheets.dxf";
    r12.SaveAs(file);
    std::string report;
    EXPECT_EQ(testing::CheckDxf(file, report), 0) << report;
    EXPECT_NE(report.find("audit: 0 error(s), 0 fix(es)"), std::string::npos) << report;
}

}  // namespace
}  // namespace talvo::profile::output

namespace talvo::profile::output {
namespace {

// Failures halfway through a command over every sheet: the first failure
// is shown once, never a box per failing step; a sheet with a failure is
// not counted as drawn whole and the log names it; a drawing that takes
// nothing more ends the command.
TEST(DrawAll, AFailureIsShownOnceAndTheSheetIsNotCountedWhole) {
    // Handles the first two sheets take when the whole network is drawn, to
    // run out of handles halfway through the second sheet.
    std::uint64_t budget = 0;
    {
        SheetsBench whole;
        std::vector<std::uint64_t> next{whole.doc->drawing().nextHandle};
        const auto plot = whole.driver.plotDrawing;
        whole.driver.plotDrawing = [&](int mode, const cad::Point3& at) {
            const SheetPlotReport r = plot(mode, at);
            next.push_back(whole.doc->drawing().nextHandle);
            return r;
        };
        whole.prompter.points.push_back(cad::Point3{0, 0, 0});
        model::CommandContext ctx = whole.Context();
        ASSERT_EQ(DrawAllSheets(ctx, whole.driver, whole.frame), whole.data.SheetCount);
        ASSERT_GE(next.size(), 3u);
        ASSERT_GT(next[2] - next[1], 20u);
        budget = (next[1] - next[0]) + (next[2] - next[1]) / 2;
    }
    // A step that fails on the second sheet only (its plan strip).
    auto failOnSecondSheet = [](SheetsBench& b) {
        b.driver = MakeSheetDriver(
            b.session, [&b] { return b.data.SheetCount; }, [&b](std::int32_t i) { b.view.CurrentSheet = i; },
            [&b, inner = DirectRedraw(b.session)](int mode, plotter::PlotTarget* t, const plotter::PlotHooks& h) {
                plotter::PlotHooks hooks = h;
                hooks.drawPlanStrip = [&b, strip = h.drawPlanStrip](plotter::PlotContext& c, std::int32_t last,
                                                                    std::int32_t first) {
                    if (b.view.CurrentSheet == 1) throw std::runtime_error("the plan strip cannot be read");
                    if (strip) strip(c, last, first);
                };
                return inner(mode, t, hooks);
            });
    };
    struct Case {
        std::string what;
        std::function<void(SheetsBench&)> arrange;
        std::string box;                    // in the one message box
        std::function<std::int32_t(std::int32_t)> drawnOf;   // sheets drawn whole, of all
        std::vector<std::string> log;       // in the command's last log line
    };
    const std::vector<Case> cases = {
        {"handles run out in the second sheet",
         [budget](SheetsBench& b) {
             cad::test::UnnotedEdit::DrawingOf(*b.doc).nextHandle = std::numeric_limits<std::uint64_t>::max() - budget;
         },
         "sheet 1 (2 of ", [](std::int32_t) { return 1; },
         {"the drawing refused sheet 1 (2 of ", "no free handle", "the command ended; 1 sheet of ", " drawn whole",
          "not whole: sheet 1 "}},
        {"a block the drawing cannot get",
         [](SheetsBench& b) {
             const SheetRedraw inner = DirectRedraw(b.session);
             b.driver = MakeSheetDriver(
                 b.session, [&b] { return b.data.SheetCount; }, [&b](std::int32_t i) { b.view.CurrentSheet = i; },
                 [inner](int mode, plotter::PlotTarget* t, const plotter::PlotHooks& h) {
                     plotter::PlotHooks hooks = h;
                     hooks.defineFormatBlocks = [] {};
                     return inner(mode, t, hooks);
                 });
         },
         "sheet 0 (1 of ", [](std::int32_t) { return 0; },
         {"the drawing refused sheet 0 (1 of ", "is not defined", "the command ended; 0 sheets of "}},
        {"a step failing on the second sheet", failOnSecondSheet, "the plan strip cannot be read",
         [](std::int32_t n) { return n - 1; }, {"not whole: sheet 1 (first: sheet 1 (2 of ", "plan strip"}},
    };
    for (const Case& k : cases) {
        SheetsBench b;
        ASSERT_GE(b.data.SheetCount, 3);
        k.arrange(b);
        b.prompter.points.push_back(cad::Point3{0, 0, 0});
        model::CommandContext ctx = b.Context();
        const std::int32_t n = b.data.SheetCount;
        EXPECT_EQ(DrawAllSheets(ctx, b.driver, b.frame), k.drawnOf(n)) << k.what << "\n" << b.reporter.log;
        const std::vector<std::string> boxes = b.prompter.MessageTexts();
        ASSERT_EQ(boxes.size(), 1u) << k.what << ": " << boxes.front();
        EXPECT_NE(boxes[0].find(k.box), std::string::npos) << k.what << ": " << boxes[0];
        const std::string& last = b.reporter.logLines.back();
        for (const std::string& part : k.log) EXPECT_NE(last.find(part), std::string::npos) << k.what << ": " << last;
        EXPECT_EQ(last.find(std::to_string(n) + " sheets of " + std::to_string(n) + " drawn"), std::string::npos)
            << k.what << ": " << last;
    }

    // DXF All: the failing step is said once, the file is written and the
    // log names the sheet that is not whole.
    SheetsBench b;
    failOnSecondSheet(b);
    const auto dir = testing::TempDir("dxf-all-failing-step");
    b.prompter.files.push_back((dir / "all.dxf").string());
    const DxfExportResult r = ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, true);
    EXPECT_TRUE(r.written) << b.reporter.log;
    ASSERT_EQ(b.prompter.MessageTexts().size(), 1u);
    EXPECT_NE(b.prompter.MessageTexts()[0].find("sheet 1 (2 of "), std::string::npos);
    EXPECT_NE(b.reporter.logLines.back().find("not whole: sheet 1 "), std::string::npos) << b.reporter.logLines.back();
}

}  // namespace
}  // namespace talvo::profile::output
