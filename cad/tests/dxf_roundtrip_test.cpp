// Drawings written by another program (ezdxf) survive our read and write:
// checked tag by tag in process, and by ezdxf itself on what we wrote.

#include <gtest/gtest.h>

#include "cad/dxf/dxf_io.h"
#include "cad/tests/dxf_test_util.h"

namespace talvo::cad {
namespace {

using test::ReadAll;
using test::RunFixtureScript;
using test::ScratchDir;
using test::TagList;

class ForeignDrawing : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignDrawing, SurvivesReadAndWriteUnchanged) {
    const std::string version = GetParam();
    const auto dir = ScratchDir("roundtrip-" + version);
    const auto theirs = dir / "theirs.dxf";
    const auto ours = dir / "ours.dxf";
    const auto made = RunFixtureScript("make_fixtures.py", {version, theirs.string()}, dir);
    ASSERT_EQ(made.status, 0) << made.output;

    const Drawing d = ReadDxfFile(theirs);
    WriteDxfFile(d, ours);

    // Every tag comes back as read, in the same order.
    const auto in = TagList(ReadAll(theirs));
    const auto out = TagList(ReadAll(ours));
    ASSERT_EQ(in.size(), out.size());
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(in[i], out[i]) << "tag " << i;

    const auto checked = RunFixtureScript("compare_dxf.py", {theirs.string(), ours.string()}, dir);
    EXPECT_EQ(checked.status, 0) << checked.output;

    // Reading our own output gives the same drawing again.
    const Drawing again = ReadDxfFile(ours);
    EXPECT_EQ(WriteDxfText(again), ReadAll(ours));
    EXPECT_EQ(again.version, d.version);
    EXPECT_EQ(again.nextHandle, d.nextHandle);
}

INSTANTIATE_TEST_SUITE_P(Versions, ForeignDrawing, ::testing::Values("R12", "R2000", "R2013", "R2018"));

class NewDrawing : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(NewDrawing, PassesEzdxfAuditAndKnowsItsVersion) {
    const DxfVersion v = GetParam();
    const auto dir = ScratchDir("new-" + std::string(AcadVerText(v)));
    const auto path = dir / "new.dxf";
    Drawing d = MakeNewDrawing(v);
    EXPECT_EQ(d.version, v);
    EXPECT_EQ(d.HeaderString("$ACADVER"), AcadVerText(v));
    ASSERT_NE(d.FindTable("layer"), nullptr);
    EXPECT_NE(d.FindBlock(v == DxfVersion::R12 ? "$Model_Space" : "*Model_Space"), nullptr);
    // A fresh handle is above every handle of the template.
    const std::uint64_t h = d.NewHandle();
    EXPECT_GT(h, d.MaxHandleInUse());
    WriteDxfFile(d, path);
    const auto audit = RunFixtureScript("compare_dxf.py", {"--audit", path.string()}, dir);
    EXPECT_EQ(audit.status, 0) << audit.output;
}

INSTANTIATE_TEST_SUITE_P(Versions, NewDrawing,
                         ::testing::Values(DxfVersion::R12, DxfVersion::R2000, DxfVersion::R2004,
                                           DxfVersion::R2013, DxfVersion::R2018));

}  // namespace
}  // namespace talvo::cad
