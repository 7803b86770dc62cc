// The sample town designed through the whole road (capture, ground levels,
// catchments, Get Data, Solve) and annotated by every command, twice, as an
// engineer repeats them after a new design. The drawing is written and read
// back by another DXF reader, whose audit must find nothing and which must
// find every label and attribute with the values of the records (the
// reader's side of the check is check_annotation.py beside this file).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "test_support/sample_road.h"
#include "engine/commands.h"
#include "plan/annotation/direct.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/result_labels.h"
#include "plan/annotation/set_data.h"
#include "plan/annotation/tests/annotated_town.h"
#include "test_support/scratch_dir.h"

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

    const fs::path dir = ::talvo::scratch::Root() / "annotated-town";
    fs::create_directories(dir);
    const fs::path dxf = dir / "annotated-town.dxf", records = dir / "records.tsv";
    doc.SaveAs(dxf);
    testing::WriteRecords(d, records);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR +
                              "/plan/annotation/tests/check_annotation.py " + dxf.string() + " " + records.string() +
                              " " + value + " > " + dxf.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << dxf.string() << ".log";
}

// Mhname gives a side branch's end line the next number as its downstream
// name; Solve connects the line to its junction and the records (so the
// tables and reports) take the junction's name. What Set Data writes into
// the drawing carries the names of the records, so the next Get Data reads
// the names the reports showed.
TEST(AnnotatedTown, SetDataWritesTheNamesTheReportsShow) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(attributes::testing::SampleDrawing());
    attributes::testing::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(attributes::testing::CaptureAndLoad(app, doc, b, false));
    using Names = std::map<model::EntityHandle, std::pair<std::string, std::string>>;
    const auto names = [](const model::ProjectData& d) {
        Names out;
        for (int i = 1; i <= d.LineCount; ++i)
            out[d.LineEntities[static_cast<std::size_t>(i)]] = {std::string(d.SewerLines[i].St1.Trimmed()),
                                                                std::string(d.SewerLines[i].St2.Trimmed())};
        return out;
    };
    const Names drawn = names(b.data);

    attributes::testing::EnterSampleCriteria(b.data);
    engine::MemoryServices mem;
    ASSERT_TRUE(engine::Solve(b.data, mem.services).completed) << mem.reporter.log;
    const Names reported = names(b.data);
    // The town has side branches whose end lines Mhname numbered on.
    int renamed = 0;
    for (const auto& [handle, pair] : drawn) renamed += reported.at(handle) != pair;
    EXPECT_GT(renamed, 0) << "the sample has no side branch the connection renames";
    ::testing::Test::RecordProperty("lines renamed by the connection", renamed);

    AnnotationContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    ASSERT_EQ(SetData(ctx), CommandOutcome::Done) << b.reporter.log;
    ASSERT_NO_FATAL_FAILURE(attributes::testing::GetData(app, doc, b));
    const Names reread = names(b.data);
    ASSERT_EQ(reread.size(), reported.size());
    for (const auto& [handle, pair] : reported) {
        ASSERT_TRUE(reread.count(handle)) << handle;
        EXPECT_EQ(reread.at(handle), pair) << "line " << pair.first << "-" << pair.second;
    }
    // Set Data's manhole labels name the upstream manholes as the records do.
    std::map<std::string, int> labels;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        if (e.Type() == "TEXT" && common::SameName(e.Layer(), "MH-TEXT")) ++labels[cad::Text(e).TextString()];
    for (const auto& [handle, pair] : reported) EXPECT_GT(labels[pair.first], 0) << pair.first;
}

}  // namespace
}  // namespace talvo::annotation
