// The drawing model's own rules: code kinds, handles, versions, header
// variables and case-insensitive names.

#include <gtest/gtest.h>

#include "cad/dxf/dxf_io.h"

namespace talvo::cad {
namespace {

// The codes are picked at the edges, where one kind gives way to another. 5 is a handle between
// the strings 0 and 8, 105 is a handle although 100 is a string, and 1004 and 1005 differ from the
// string 1000 just below them.
TEST(DxfModel, KindOfCodeFollowsTheCodeRanges) {
    const struct {
        int code;
        TagKind kind;
    } cases[] = {{0, TagKind::String},    {5, TagKind::Handle},  {8, TagKind::String},    {10, TagKind::Double},
                 {59, TagKind::Double},   {62, TagKind::Int},    {90, TagKind::Int},      {100, TagKind::String},
                 {105, TagKind::Handle},  {140, TagKind::Double}, {160, TagKind::Int},    {210, TagKind::Double},
                 {280, TagKind::Int},     {290, TagKind::Int},   {300, TagKind::String},  {310, TagKind::Binary},
                 {330, TagKind::Handle},  {360, TagKind::Handle}, {370, TagKind::Int},    {390, TagKind::Handle},
                 {420, TagKind::Int},     {430, TagKind::String}, {999, TagKind::String}, {1000, TagKind::String},
                 {1004, TagKind::Binary}, {1005, TagKind::Handle}, {1010, TagKind::Double}, {1040, TagKind::Double},
                 {1070, TagKind::Int},    {1071, TagKind::Int}};
    for (const auto& c : cases) EXPECT_EQ(KindOfCode(c.code), c.kind) << c.code;
}

TEST(DxfModel, ParseHandleAndVersion) {
    // Blanks around the digits are skipped and lower case is accepted, so "  a0 " gives 0xA0.
    // Sixteen hex digits fill the 64 bits. A seventeenth digit, a sign, a letter past F or an
    // empty text gives 0, not a partly read number.
    const struct {
        const char* text;
        std::uint64_t handle;
    } handles[] = {{"1F", 0x1F}, {"  a0 ", 0xA0}, {"FFFFFFFFFFFFFFFF", ~0ull}, {"", 0},
                   {"1G", 0},    {"12345678901234567", 0}, {"-1", 0}};
    for (const auto& h : handles) EXPECT_EQ(ParseHandle(h.text), h.handle) << h.text;

    // A version without a value of its own takes the nearest older one: AC1014 becomes R12 and
    // AC1040 becomes R2018. Text that is no version at all also becomes R12.
    const struct {
        const char* text;
        DxfVersion version;
    } versions[] = {{"AC1009", DxfVersion::R12},   {"AC1014", DxfVersion::R12},   {"AC1015", DxfVersion::R2000},
                    {"AC1018", DxfVersion::R2004}, {"AC1024", DxfVersion::R2010}, {"AC1027", DxfVersion::R2013},
                    {"AC1032", DxfVersion::R2018}, {"AC1040", DxfVersion::R2018}, {"junk", DxfVersion::R12}};
    for (const auto& v : versions) EXPECT_EQ(ParseAcadVer(v.text), v.version) << v.text;
}

TEST(DxfModel, HeaderVariablesReadReplaceAndAppend) {
    Drawing d = ReadDxfText(
        "0\nSECTION\n2\nHEADER\n9\n$INSBASE\n10\n1\n20\n2\n30\n3\n9\n$CLAYER\n8\nSEWER\n0\nENDSEC\n0\nEOF\n", "h");
    // The result holds the values without the code 9 name tag, hence three tags for 10, 20 and 30.
    ASSERT_EQ(d.FindHeaderVar("$insbase").size(), 3u);
    EXPECT_EQ(d.HeaderString("$CLAYER"), "SEWER");
    EXPECT_TRUE(d.FindHeaderVar("$NOPE").empty());

    // Fewer values in place, then a new variable at the end; neighbours untouched.
    d.SetHeaderVar("$INSBASE", {Tag(10, d.Keep("5")), Tag(20, d.Keep("6"))});
    d.SetHeaderVar("$TEXTSTYLE", {Tag(7, d.Keep("Standard"))});
    // Writing and reading again proves that the shorter list also holds in the saved text, where a
    // leftover code 30 would make three values again.
    const Drawing back = ReadDxfText(WriteDxfText(d), "h2");
    const auto ins = back.FindHeaderVar("$INSBASE");
    ASSERT_EQ(ins.size(), 2u);
    EXPECT_EQ(ins[1].value(), "6");
    EXPECT_EQ(back.HeaderString("$CLAYER"), "SEWER");
    EXPECT_EQ(back.HeaderString("$TEXTSTYLE"), "Standard");
}

TEST(DxfModel, TablesAndBlocksAreFoundWithoutRegardToCase) {
    Drawing d = MakeNewDrawing();
    EXPECT_TRUE(SameName("Standard", "STANDARD"));
    // A name that is just the start of the other is a different name.
    EXPECT_FALSE(SameName("Standard", "Standar"));
    ASSERT_NE(d.FindTable("block_record"), nullptr);
    Block* paper = d.FindBlock("*PAPER_SPACE");
    ASSERT_NE(paper, nullptr);
    // The flag on the begin record alone makes FindBlock pass over the block.
    paper->begin.erased = true;
    EXPECT_EQ(d.FindBlock("*paper_space"), nullptr) << "an erased block is gone";
}

}  // namespace
}  // namespace talvo::cad
