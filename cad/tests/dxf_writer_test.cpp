// Writing DXF text and files: the layout AutoCAD writes, what is left out,
// values that hold line breaks, handles, and files that are never half-written.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "cad/dxf/dxf_io.h"
#include "cad/tests/dxf_test_util.h"

namespace talvo::cad {
namespace {

constexpr const char* kEntities =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n1F\n8\nSEWER\n1001\ntalvo\n1000\nS1\n"
    "0\nPOLYLINE\n5\n20\n0\nVERTEX\n5\n21\n0\nVERTEX\n5\n22\n0\nSEQEND\n5\n23\n"
    "0\nTEXT\n5\n24\n1\nold\n"
    "0\nENDSEC\n0\nEOF\n";

TEST(DxfWriter, WritesCodesRightAlignedAndLeavesErasedRecordsOut) {
    Drawing d = ReadDxfText(kEntities, "e.dxf");
    d.entities[1]->subs[0].erased = true;   // first VERTEX
    d.entities[2]->erased = true;           // TEXT
    EXPECT_EQ(WriteDxfText(d),
              "  0\nSECTION\n  2\nENTITIES\n"
              "  0\nLINE\n  5\n1F\n  8\nSEWER\n1001\ntalvo\n1000\nS1\n"
              "  0\nPOLYLINE\n  5\n20\n  0\nVERTEX\n  5\n22\n  0\nSEQEND\n  5\n23\n"
              "  0\nENDSEC\n  0\nEOF\n");
}

TEST(DxfWriter, LineBreaksInValuesNeverSplitAGroup) {
    Drawing d = ReadDxfText(kEntities, "e.dxf");
    const struct {
        const char* value;
        const char* written;
    } cases[] = {{"a\nb", "a^Jb"}, {"a\r\nb", "a^Jb"}, {"a\rb", "a^Mb"}, {"\n\n", "^J^J"}, {"plain", "plain"}};
    for (const auto& c : cases) {
        d.entities[2]->Find(1)->ptr = d.Keep(c.value).data();
        d.entities[2]->Find(1)->len = static_cast<std::uint32_t>(std::string_view(c.value).size());
        const Drawing back = ReadDxfText(WriteDxfText(d), "back.dxf");
        ASSERT_EQ(back.entities.size(), 3u) << c.value;
        EXPECT_EQ(back.entities[2]->Find(1)->value(), c.written);
        EXPECT_EQ(back.entities[2]->tags.size(), 3u);
    }
}

TEST(DxfWriter, HandleSeedFollowsHandlesAddedSinceReading) {
    // No HEADER at all: a drawing that uses handles gets $HANDSEED, and its
    // HEADER goes before the other sections.
    Drawing d = ReadDxfText(kEntities, "e.dxf");
    auto line = std::make_unique<Record>();
    line->tags = {Tag(0, "LINE"), Tag(5, d.Keep("7FF")), Tag(8, "0")};
    d.entities.push_back(std::move(line));
    d.SetHeaderVar("$ACADVER", {Tag(1, d.Keep("AC1015"))});
    const Drawing back = ReadDxfText(WriteDxfText(d), "back.dxf");
    EXPECT_EQ(back.sectionOrder.front(), "HEADER");
    EXPECT_EQ(back.HeaderString("$HANDSEED"), "800");
    EXPECT_EQ(back.nextHandle, 0x800u);

    // A stale seed in the header is raised on writing.
    d.SetHeaderVar("$HANDSEED", {Tag(5, d.Keep("10"))});
    EXPECT_EQ(ReadDxfText(WriteDxfText(d), "b").HeaderString("$HANDSEED"), "800");
    // An erased record's handle does not hold the seed up.
    d.entities.back()->erased = true;
    d.nextHandle = 1;
    EXPECT_EQ(ReadDxfText(WriteDxfText(d), "b").HeaderString("$HANDSEED"), "25");

    // A padded variable name from another writer is still the seed: raised
    // above the handles in use, and written once.
    const Drawing padded =
        ReadDxfText(std::string("0\nSECTION\n2\nHEADER\n9\n$HANDSEED \n5\n10\n0\nENDSEC\n") + kEntities, "p.dxf");
    const std::string text = WriteDxfText(padded);
    EXPECT_EQ(ReadDxfText(text, "b").HeaderString("$HANDSEED"), "25");
    EXPECT_EQ(text.find("$HANDSEED"), text.rfind("$HANDSEED"));
}

TEST(DxfWriter, RawSectionsAddedSinceReadingFollowTheOthersOnce) {
    Drawing d = ReadDxfText(kEntities, "e.dxf");
    const std::vector<std::string> added = {"ACDSDATA", "THUMBNAILIMAGE", "X1", "X2", "X3", "X4", "X5", "X6"};
    for (const std::string& name : added) d.rawSections.push_back({name, {}});
    std::vector<std::string> expected = {"ENTITIES"};
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(ReadDxfText(WriteDxfText(d), "back.dxf").sectionOrder, expected);
}

class DxfFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        target_ = dir_ / "plan.dxf";
    }
    // Names in the folder other than the target: leftovers of a failed write.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path() != target_ && e.path().extension() != ".log") names.push_back(e.path().filename());
        return names;
    }
    std::filesystem::path dir_, target_;
};

TEST_F(DxfFileWrite, ReplacesTheTargetAndKeepsItsPermissions) {
    test::WriteAll(target_, "old");
    ::chmod(target_.c_str(), 0640);
    const Drawing d = MakeNewDrawing();
    WriteDxfFile(d, target_);
    EXPECT_EQ(test::ReadAll(target_), WriteDxfText(d));
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DxfFileWrite, MissingFolderIsAnErrorAndCreatesNothing) {
    const auto path = dir_ / "no-such-folder" / "plan.dxf";
    try {
        WriteDxfFile(MakeNewDrawing(), path);
        ADD_FAILURE() << "no error";
    } catch (const DxfError& e) {
        EXPECT_NE(std::string(e.what()).find("plan.dxf"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-folder"));
}

TEST_F(DxfFileWrite, FailureHalfwayLeavesTheTargetByteIdentical) {
    const std::string before = WriteDxfText(ReadDxfText(kEntities, "e.dxf"));
    test::WriteAll(target_, before);
    // The file size limit makes the write fail after its first few kilobytes,
    // as a full disk would.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        WriteDxfFile(MakeNewDrawing(), target_);
    } catch (const DxfError&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(test::ReadAll(target_), before);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DxfFileWrite, ReadOnlyFolderLeavesTheTargetAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    test::WriteAll(target_, "old");
    ::chmod(dir_.c_str(), 0555);
    EXPECT_THROW(WriteDxfFile(MakeNewDrawing(), target_), DxfError);
    ::chmod(dir_.c_str(), 0755);
    EXPECT_EQ(test::ReadAll(target_), "old");
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace talvo::cad
