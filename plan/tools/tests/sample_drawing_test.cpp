// The sample town designed and shown with the plan tools: every line gets
// its symbols, its sheet and its as-built record, the lines are drawn anew
// in network order, and the drawing written afterwards passes ezdxf's audit.

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "plan/tools/tests/sample_plan.h"
#include "plan/tools/update_drawing.h"
#include "test_support/scratch_dir.h"

namespace talvo::plan {
namespace {

namespace fs = std::filesystem;

TEST(SamplePlan, DesignedTownWithSymbolsSheetsAndAsBuiltPassesTheAudit) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(attributes::testing::SampleDrawing());
    attributes::testing::Bench b(doc);
    testing::DesignAndShowSample(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    const std::int32_t n = b.data.LineCount;

    // The lines drawn anew in network order, the laterals as chain keys.
    ToolContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    for (const cad::Entity& e : model::NetworkLines(ctx)) {
        cad::XDataList sewer = model::XDataGroup("SEWER");
        const std::string lateral = e.GetXData("DOR").values.at(8).ToText();
        for (int k = 1; k <= 15; ++k) model::AddItem(sewer, 1000, cad::XValue(k == 8 ? lateral : "0"));
        cad::Entity(e).SetXData(sewer);
    }
    ASSERT_EQ(UpdateDrawing(ctx), CommandOutcome::Done) << b.prompter.MessageTexts().back();

    std::size_t arrows = 0, named = 0, asBuilt = 0;
    std::set<std::string> sheets;
    for (const cad::Entity& e : doc.ModelSpace().Entities()) {
        if (e.Type() == "INSERT" && common::SameName(e.Layer(), "direct")) ++arrows;
        if (e.Type() != "LINE" || !common::SameName(e.Layer(), "SEWER")) continue;
        const cad::XDataList dor = e.GetXData("DOR");
        if (dor.Size() > static_cast<std::size_t>(kSheetNameItem)) {
            ++named;
            sheets.insert(dor.values[kSheetNameItem].ToText());
            EXPECT_NE(dor.values[8].ToText(), "") << "the lateral name stays";
        }
        if (!e.GetXData("ASBILT").Empty()) ++asBuilt;
    }
    EXPECT_EQ(arrows, 2u * static_cast<std::size_t>(n));
    EXPECT_EQ(named, static_cast<std::size_t>(n)) << b.reporter.log;
    EXPECT_EQ(asBuilt, static_cast<std::size_t>(n));
    EXPECT_GE(sheets.size(), 2u);
    EXPECT_GT(b.data.Settings.SheetBaseX, 0);

    const fs::path out = ::talvo::scratch::Root() / "plan-tools-sample.dxf";
    fs::create_directories(out.parent_path());
    doc.SaveAs(out);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py " +
                              out.string() + " > " + out.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << out.string() << ".log";
}

}  // namespace
}  // namespace talvo::plan
