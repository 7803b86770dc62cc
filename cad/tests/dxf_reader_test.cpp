// Reading DXF text: the forms other programs write, the record structure,
// handles, and clear errors on bad input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/dxf/dxf_io.h"
#include "cad/tests/dxf_test_util.h"

namespace talvo::cad {
namespace {

// Builds DXF text from (code, value) pairs with the given line end.
std::string Dxf(const std::vector<std::pair<int, std::string>>& tags, const std::string& nl = "\n") {
    // Codes go out without padding, while WriteDxfText pads them to three places ("0" against "
    // 0"). Text built here therefore can't be compared with written text directly; it has to be
    // read and written first. Values go out exactly as given, blanks included.
    std::string s;
    for (const auto& [code, value] : tags) s += std::to_string(code) + nl + value + nl;
    return s;
}

// Other tests depend on the layout of this list. Index 5 must stay the value of $HANDSEED, and the
// last pair must stay EOF, because tests cut its six characters off the end. The largest handle is
// 2A, held under code 105 instead of 5, and it lies above the seed of 20.
const std::vector<std::pair<int, std::string>> kSmall = {
    {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "20"}, {0, "ENDSEC"},
    {0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "LAYOUT"}, {0, "ENDSEC"},
    {0, "SECTION"}, {2, "TABLES"},
    {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "3"}, {2, "0"}, {70, "0"}, {0, "ENDTAB"},
    {0, "TABLE"}, {2, "DIMSTYLE"}, {0, "DIMSTYLE"}, {105, "2A"}, {2, "Standard"}, {0, "ENDTAB"},
    {0, "ENDSEC"},
    {0, "SECTION"}, {2, "BLOCKS"},
    {0, "BLOCK"}, {5, "4"}, {2, "MH"}, {0, "CIRCLE"}, {5, "5"}, {40, "1"}, {0, "ENDBLK"}, {5, "6"},
    {0, "ENDSEC"},
    {0, "SECTION"}, {2, "ENTITIES"},
    {0, "LINE"}, {5, "7"}, {8, "SEWER"}, {1001, "talvo"}, {1000, "S1"}, {1040, "2.5"},
    {0, "POLYLINE"}, {5, "8"}, {66, "1"}, {0, "VERTEX"}, {5, "9"}, {0, "VERTEX"}, {5, "A"}, {0, "SEQEND"}, {5, "B"},
    {0, "INSERT"}, {5, "C"}, {2, "MH"}, {66, "     1"}, {0, "ATTRIB"}, {5, "D"}, {1, "MH-1"}, {0, "SEQEND"}, {5, "E"},
    {0, "INSERT"}, {5, "F"}, {2, "MH"},
    {0, "TEXT"}, {5, "10"}, {1, "  two blanks kept  "},
    {0, "ENDSEC"},
    {0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "11"}, {3, "ACAD_GROUP"}, {350, "12"}, {0, "ENDSEC"},
    {0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "4"}, {310, "DEADBEEF"}, {0, "ENDSEC"},
    {0, "EOF"}};

TEST(DxfReader, BuildsSectionsRecordsAndCompositeEntities) {
    const Drawing d = ReadDxfText(Dxf(kSmall), "small.dxf");
    EXPECT_EQ(d.version, DxfVersion::R2000);
    EXPECT_EQ(d.sectionOrder,
              (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE"}));
    ASSERT_EQ(d.tables.size(), 2u);
    EXPECT_EQ(d.tables[0].Name(), "LAYER");
    // The word LAYER appears both as the table's name and as the type of its entry. Only the
    // record after the table's own tags counts as an entry.
    EXPECT_EQ(d.tables[0].entries.size(), 1u);
    EXPECT_EQ(d.tables[0].end.Type(), "ENDTAB");
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0]->entities.size(), 1u);
    EXPECT_EQ(d.blocks[0]->end.Handle(), 6u);

    // The section holds ten records but five entities: two VERTEX and a SEQEND go into the
    // POLYLINE's subs, and an ATTRIB and a SEQEND into the first INSERT's.
    ASSERT_EQ(d.entities.size(), 5u);
    const Record& line = *d.entities[0];
    // XData starts at the 1001 tag. The tags before it are 0, 5 and 8, so its index is 3.
    EXPECT_EQ(line.XDataStart(), 3u);
    EXPECT_EQ(line.Find(1000), nullptr) << "Find stays out of XData";
    const Record& pline = *d.entities[1];
    ASSERT_EQ(pline.subs.size(), 3u);
    EXPECT_EQ(pline.subs[0].Type(), "VERTEX");
    EXPECT_EQ(pline.subs[2].Type(), "SEQEND");
    // The 66 value of this INSERT is "     1", so the leading blanks must not stop it from being
    // read as 1.
    const Record& insert = *d.entities[2];
    ASSERT_EQ(insert.subs.size(), 2u);
    EXPECT_EQ(insert.subs[0].Find(1)->value(), "MH-1");
    EXPECT_TRUE(d.entities[3]->subs.empty()) << "INSERT without 66 takes nothing";
    EXPECT_EQ(d.entities[4]->Find(1)->value(), "  two blanks kept  ");

    // CLASSES and THUMBNAILIMAGE are kept as plain tag lists. The section's opening tags, its name
    // and its ENDSEC are not in the list, which leaves two tags for CLASSES: 0 CLASS and 1 LAYOUT.
    ASSERT_EQ(d.rawSections.size(), 2u);
    EXPECT_EQ(d.rawSections[0].name, "CLASSES");
    EXPECT_EQ(d.rawSections[0].tags.size(), 2u);
    EXPECT_EQ(d.rawSections[1].tags[1].value(), "DEADBEEF");
    ASSERT_EQ(d.objects.size(), 1u);
}

TEST(DxfReader, NextHandleIsAboveSeedAndEveryHandleInUse) {
    // Seed 20 is above all handles; then a drawing whose seed is stale.
    Drawing d = ReadDxfText(Dxf(kSmall), "small.dxf");
    // The next handle is the larger of the seed and the largest handle plus one: here 0x20 against
    // 0x2A + 1, which gives 0x2B.
    EXPECT_EQ(d.nextHandle, 0x2Bu) << "DIMSTYLE's 105 handle 2A counts";
    auto stale = kSmall;
    // Index 5 of kSmall is the $HANDSEED value. A seed of 3 is below handles in use, so the
    // handles decide and the result is 0x2B again.
    stale[5].second = "3";
    Drawing s = ReadDxfText(Dxf(stale), "stale.dxf");
    EXPECT_EQ(s.nextHandle, 0x2Bu);
    // A seed above every handle is taken as it is, without adding one.
    stale[5].second = "FFFF";
    EXPECT_EQ(ReadDxfText(Dxf(stale), "high.dxf").nextHandle, 0xFFFFu);

    // Handles handed out are never in use, and the seed follows them.
    const std::uint64_t h = s.NewHandle();
    EXPECT_GT(h, s.MaxHandleInUse());
    EXPECT_NE(s.NewHandle(), h);
    // NewHandle moves nextHandle on, so the sync has to come after the last handle is given out
    // for the header to hold the right seed. The header value is hex text, which is why it goes
    // through ParseHandle below.
    s.SyncHandleSeed();
    EXPECT_EQ(ParseHandle(s.HeaderString("$HANDSEED")), s.nextHandle);
    EXPECT_GT(s.nextHandle, h);
}

// A record gives back the handle noted while it was read, the largest
// ones included, before and after its tags are split.
TEST(DxfReader, GivesBackEveryHandleSplitOrNot) {
    // The values lie on both sides of 2^63 and end at the largest 64-bit number, so a handle that
    // lost its top bit or was cut to a signed number would show here.
    for (const char* handle : {"7", "7FFFFFFFFFFFFFFE", "7FFFFFFFFFFFFFFF", "8000000000000000", "FFFFFFFFFFFFFFFF"}) {
        Drawing d = ReadDxfText(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, handle}, {8, "0"},
                                     {0, "ENDSEC"}, {0, "EOF"}}),
                                "h.dxf");
        ASSERT_EQ(d.entities.size(), 1u);
        Record& line = *d.entities[0];
        // If the record were split already, the first Handle check would not test the handle noted
        // during reading.
        ASSERT_TRUE(line.tags.Unsplit());
        EXPECT_EQ(line.Handle(), ParseHandle(handle)) << handle;
        // Asking for the tag data forces the split; the returned pointer isn't needed. From here
        // on the same handle must come from a split record.
        line.tags.data();
        EXPECT_EQ(line.Handle(), ParseHandle(handle)) << handle;
        // Marking the record erased must leave its handle alone.
        line.erased = true;
        EXPECT_EQ(line.Handle(), ParseHandle(handle)) << handle;
    }
}

// Every form below reads to the same tags as the plain LF file.
TEST(DxfReader, AcceptsTheFormsOtherProgramsWrite) {
    const std::string plain = Dxf(kSmall);
    std::string padded;
    // Blanks and tabs go around the code only. On a value line they would belong to the value, as
    // the TEXT record in kSmall shows.
    for (const auto& [code, value] : kSmall) padded += "  " + std::to_string(code) + " \t\r\n" + value + "\r\n";
    std::string noEof = plain.substr(0, plain.size() - std::string("0\nEOF\n").size());
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"crlf", Dxf(kSmall, "\r\n")},
        {"padded codes", padded},
        {"bom", "\xEF\xBB\xBF" + plain},
        {"comments", Dxf({{999, "made by hand"}}) + plain},
        {"no final line end", plain.substr(0, plain.size() - 1)},
        {"blank lines after EOF", plain + "\n\n  \n"},
        {"junk after EOF", plain + "whatever\x1a"},
        {"missing EOF after last ENDSEC", noEof},
    };
    // The plain text has unpadded codes, so the reference is its written form. Each case is
    // written the same way before the two are compared.
    const std::string expected = WriteDxfText(ReadDxfText(plain, "plain"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawing d = ReadDxfText(c.text, c.name);
        std::string out = WriteDxfText(d);
        // Tags before the first SECTION land in the preamble and are written back. Only the case
        // with a leading comment has them, so the output is cut up to its first SECTION before it
        // is compared.
        if (!d.preamble.empty()) {
            EXPECT_EQ(d.preamble[0].value(), "made by hand");
            out.erase(0, out.find("  0\nSECTION"));
        }
        EXPECT_EQ(out, expected);
    }
}

// Comments stand where another program put them: before a section's name,
// after it, before its first record, after its ENDSEC. All are read and
// written back in their places.
TEST(DxfReader, CommentsAroundSectionsAreKeptInPlace) {
    std::vector<std::pair<int, std::string>> tags;
    // One counter numbers all the comments in file order, so each text is unique and its number
    // tells its place. HEADER gets 1 and 2, CLASSES 3 to 5, TABLES 6 to 8, BLOCKS 9 and 10, and
    // ENTITIES 11 to 13, which gives the 13 and 14 expected around the start of OBJECTS.
    int n = 0;
    for (const auto& tag : kSmall) {
        tags.push_back(tag);
        if (tag == std::pair<int, std::string>{0, "SECTION"}) tags.push_back({999, "before name " + std::to_string(++n)});
        if (tag.first == 2 && (tag.second == "TABLES" || tag.second == "ENTITIES" || tag.second == "CLASSES"))
            tags.push_back({999, "after name " + std::to_string(++n)});
        if (tag == std::pair<int, std::string>{0, "ENDSEC"}) tags.push_back({999, "after endsec " + std::to_string(++n)});
    }
    const std::string out = WriteDxfText(ReadDxfText(Dxf(tags), "commented"));
    // The expected pieces use the writer's padded codes. Each one includes the lines on both sides
    // of the comment, so a comment that moved would fail the search.
    for (const char* placed : {"  0\nSECTION\n999\nbefore name 1\n  2\nHEADER\n",
                               "  2\nCLASSES\n999\nafter name 4\n  0\nCLASS\n",
                               "  2\nTABLES\n999\nafter name 7\n  0\nTABLE\n",
                               "  0\nENDSEC\n999\nafter endsec 13\n  0\nSECTION\n999\nbefore name 14\n  2\nOBJECTS\n",
                               "  0\nENDSEC\n999\nafter endsec 17\n  0\nEOF\n"})
        EXPECT_NE(out.find(placed), std::string::npos) << placed;
    // Apart from the comments, the same drawing as without them.
    std::string stripped = out;
    // Each pass removes one comment, its code line and its value line. The value starts four
    // characters after the match, and the cut ends just past its line end: "999\nbefore name 1\n"
    // loses 18 characters. No value here ends in 999, so nothing else matches.
    for (std::size_t at; (at = stripped.find("999\n")) != std::string::npos;)
        stripped.erase(at, stripped.find('\n', at + 4) + 1 - at);
    EXPECT_EQ(stripped, WriteDxfText(ReadDxfText(Dxf(kSmall), "plain")));
}

TEST(DxfReader, BadInputGivesErrorNamingFileAndLine) {
    const std::string good = Dxf(kSmall);
    const std::string entities = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"}});
    const struct {
        const char* name;
        // A std::string, because the binary cases contain zero bytes. They are built with an
        // explicit length, since a plain C string would end at the first zero.
        std::string text;
        long line;
        const char* message;
    } cases[] = {
        {"empty", "", 0, "empty file"},
        {"blank", "\n\n  \n", 0, "empty file"},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x01\x02", 0, "binary DXF is not supported"},
        {"not dxf", "hello world\nthis is text\n", 1, "not a DXF file"},
        {"random bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 1, "not a DXF file"},
        {"code not a number", Dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + "1x\nvalue\n", 5, "group code expected, found '1x'"},
        {"code too long", Dxf({{0, "SECTION"}}) + "12345678\nv\n", 3, "group code expected"},
        {"value missing at end", Dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + "0\n", 5, "value of group code 0 is missing"},
        {"truncated in a section", entities, 5, "file ends inside section ENTITIES"},
        {"EOF in a section", entities + Dxf({{0, "EOF"}}), 9, "end of file inside section ENTITIES"},
        {"section in a section", entities + Dxf({{0, "SECTION"}, {2, "OBJECTS"}, {0, "ENDSEC"}}), 9,
         "SECTION inside section ENTITIES"},
        {"table without ENDTAB", Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {0, "ENDSEC"}}),
         5, "table LAYER has no ENDTAB"},
        {"block without ENDBLK", Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "MH"}, {0, "ENDSEC"}}), 5,
         "block MH has no ENDBLK"},
        {"record outside a table", Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "LAYER"}, {0, "ENDSEC"}}), 5,
         "unexpected 'LAYER' in the TABLES section"},
        {"entity in the header", Dxf({{0, "SECTION"}, {2, "HEADER"}, {0, "LINE"}, {0, "ENDSEC"}}), 5,
         "unexpected 'LINE' in the HEADER section"},
        {"section without name", Dxf({{0, "SECTION"}, {0, "ENDSEC"}}), 1, "SECTION without a name"},
        {"second section", Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}), 7,
         "second ENTITIES section"},
        {"record between sections", Dxf({{0, "LINE"}, {8, "0"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}}), 1,
         "unexpected 'LINE' between sections"},
        {"record after last section", good.substr(0, good.size() - 6) + Dxf({{0, "LINE"}}), 0,
         "after the last section"},
        {"only comments", Dxf({{999, "x"}}), 0, "no DXF data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadDxfText(c.text, "bad.dxf");
            // ADD_FAILURE lets the loop go on, so one input that is wrongly accepted doesn't hide
            // the results of the later ones.
            ADD_FAILURE() << "no error";
        } catch (const DxfError& e) {
            const std::string what = e.what();
            // The file name must be available both as a field of the error and within its message,
            // and the same goes for the line below.
            EXPECT_EQ(e.file(), "bad.dxf");
            EXPECT_NE(what.find("bad.dxf"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            if (c.line > 0) {
                EXPECT_EQ(e.line(), c.line) << what;
                EXPECT_NE(what.find("line " + std::to_string(c.line)), std::string::npos) << what;
            }
        }
    }
}

// Large files are packed while read (pages handed back every few MB): no
// value may be lost or zeroed on the way, from a file or from a string.
TEST(DxfReader, LargeDrawingReadsBackByteForByte) {
    // This text is already in the writer's form, with padded codes and LF line ends, so the output
    // can be compared with the input itself.
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    // Nearly every record has its own numbers, so lost, zeroed or swapped stretches change the
    // output. The handles are decimal digits read as hex, which still keeps them distinct.
    for (int i = 0; i < 200000; ++i) {
        const std::string n = std::to_string(i);
        text += "  0\nLINE\n  5\n" + std::to_string(i + 16) + "\n  8\nSEWER\n 10\n" + n + ".5\n 20\n-" + n +
                "\n1001\ntalvo\n1000\nMH-" + n + "\n1040\n101.25\n1071\n" + n + "\n";
    }
    text += "  0\nENDSEC\n  0\nEOF\n";
    // The text must stay above 16 MiB, or the reader might not hand back pages often enough for
    // this test to mean anything.
    ASSERT_GT(text.size(), 16u << 20);
    const auto dir = test::ScratchDir("reader-large");
    test::WriteAll(dir / "large.dxf", text);
    const Drawing fromFile = ReadDxfFile(dir / "large.dxf");
    EXPECT_EQ(WriteDxfText(fromFile), text);
    // The string is read separately because its memory belongs to the caller, unlike that of a
    // file. The last record, number 199999, is looked at before the write, and the text must still
    // come out the same.
    const Drawing fromText = ReadDxfText(text, "large");
    EXPECT_EQ(fromText.entities.back()->Find(10)->value(), "199999.5");
    EXPECT_EQ(WriteDxfText(fromText), text);
}

TEST(DxfReader, FileErrorsNameTheFile) {
    const auto dir = test::ScratchDir("reader-files");
    EXPECT_THROW(
        {
            try {
                ReadDxfFile(dir / "missing.dxf");
            } catch (const DxfError& e) {
                // The message is checked inside the catch, and the error is then thrown again so
                // that EXPECT_THROW can still see its type. Without the rethrow the outer check
                // would fail.
                EXPECT_NE(std::string(e.what()).find("missing.dxf"), std::string::npos);
                throw;
            }
        },
        DxfError);
    // The same small drawing goes through the disk with CR LF line ends, so the file path has to
    // handle them as the text path does.
    test::WriteAll(dir / "small.dxf", Dxf(kSmall, "\r\n"));
    EXPECT_EQ(ReadDxfFile(dir / "small.dxf").entities.size(), 5u);
}

}  // namespace
}  // namespace talvo::cad
