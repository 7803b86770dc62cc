// The sample town designed through the whole road (capture, ground levels,
// catchments, Get Data, Solve) and annotated by every command, twice, as an
// engineer repeats them after a new design. The drawing is written and read
// back by another DXF reader, whose audit must find nothing and which must
// find every label and attribute with the values of the records (the
// reader's side of the check is check_annotation.py beside this file).

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "attributes/tests/sample_road.h"
#include "engine/commands.h"
#include "plan/annotation/direct.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/result_labels.h"
#include "plan/annotation/set_data.h"
#include "plan/annotation/tests/annotated_town.h"

namespace talvo::annotation {
namespace {

namespace fs = std::filesystem;

TEST(AnnotatedTown, EveryLabelReadsBackWithTheRecordsValues) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(attributes::testing::SampleDrawing());
    attributes::testing::Bench b(doc);
    const int colour = testing::DesignTown(app, doc, b);
    if (::testing::Test::HasFatalFailure()) return;
    const model::ProjectData& d = b.data;
    ASSERT_GT(d.SheetList.size(), 0u);

    AnnotationContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    const std::string value = std::to_string(colour);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(SetData(ctx), CommandOutcome::Done) << b.reporter.log;
        ASSERT_EQ(Direct(ctx), CommandOutcome::Done) << b.reporter.log;
        ASSERT_EQ(DsBlock(ctx, value), CommandOutcome::Done) << b.reporter.log;
        ASSERT_EQ(SetDataBlock(ctx), CommandOutcome::Done) << b.reporter.log;
    }
    EXPECT_EQ(b.prompter.MessageTexts().back(),
              std::to_string(testing::LinesOfColour(ctx, colour)) + " Sewer Line With Color = " + value + " Found");

    const fs::path dir = fs::path(TALVO_TEST_TMP) / "annotated-town";
    fs::create_directories(dir);
    const fs::path dxf = dir / "annotated-town.dxf", records = dir / "records.tsv";
    doc.SaveAs(dxf);
    testing::WriteRecords(d, records);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR +
                              "/plan/annotation/tests/check_annotation.py " + dxf.string() + " " + records.string() +
                              " " + value + " > " + dxf.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << dxf.string() << ".log";
}

}  // namespace
}  // namespace talvo::annotation
