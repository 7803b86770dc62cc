// Records read from a file keep only their text until something asks for
// their tags, and a save copies the text of untouched records: the copy must
// be exactly what writing their tags gives, in every form a file comes in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/dxf/dxf_io.h"

namespace talvo::cad {
namespace {

// ENTITIES and OBJECTS sections around `body` (records of `nl`-ended lines).
std::string Around(const std::string& body, const std::string& nl = "\n") {
    return "  0" + nl + "SECTION" + nl + "  2" + nl + "ENTITIES" + nl + body + "  0" + nl + "ENDSEC" + nl + "  0" +
           nl + "SECTION" + nl + "  2" + nl + "OBJECTS" + nl + "  0" + nl + "DICTIONARY" + nl + "  5" + nl + "C" + nl +
           "  0" + nl + "ENDSEC" + nl + "  0" + nl + "EOF" + nl;
}

TEST(DxfRecordText, CopiedTextIsWhatTheTagsWrite) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"the written form", Around("  0\nLINE\n  5\n1F\n  8\nSEWER\n 10\n1.5\n1001\ntalvo\n1071\n7\n")},
        {"CR LF line ends", Around("  0\r\nLINE\r\n  5\r\n1F\r\n 10\r\n1.5\r\n", "\r\n")},
        {"codes not padded", Around("0\nLINE\n5\n1F\n10\n1.5\n")},
        {"codes padded wider", Around("  0\nLINE\n   5\n1F\n  10\n1.5\n")},
        {"codes with leading zeros", Around("  0\nLINE\n005\n1F\n010\n1.5\n")},
        {"blanks after a code", Around("  0\nLINE\n  5 \n1F\n 10\t\n1.5\n")},
        {"a type with blanks", Around("  0\n  LINE \n  5\n1F\n")},
        {"a lone CR in a value", Around("  0\nTEXT\n  5\n1F\n  1\na\rb\n")},
        {"a CR ending a value line", Around("  0\nTEXT\n  5\n1F\n  1\nab\r\n")},
        {"negative and wide codes", Around("  0\nLINE\n  5\n1F\n-5\nx\n 1100\ny\n1100\nz\n")},
        {"a 999 comment", Around("999\nnote\n  0\nLINE\n  5\n1F\n")},
        {"attributes and vertices",
         Around("  0\nINSERT\n  5\n20\n 66\n1\n  0\nATTRIB\n  5\n21\n  0\nSEQEND\n  5\n22\n"
                "  0\nPOLYLINE\n  5\n23\n  0\r\nVERTEX\n  5\n24\n  0\nSEQEND\n  5\n25\n")},
        {"no line end at the end", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n1F\n  0\nENDSEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = ReadDxfText(c.text, "case.dxf");
        const std::string copied = WriteDxfText(d);
        d.SplitEveryRecord();
        EXPECT_EQ(WriteDxfText(d), copied);
    }
}

TEST(DxfRecordText, RecordsStayTextUntilAskedAndEditsAreSaved) {
    const std::string text = Around(
        "  0\nLINE\n  5\n1F\n  8\nSEWER\n 10\n1.5\n"
        "  0\nINSERT\n  5\n20\n 66\n1\n  0\nATTRIB\n  5\n21\n  1\nMH-1\n  0\nSEQEND\n  5\n22\n");
    Drawing d = ReadDxfText(text, "text.dxf");
    ASSERT_EQ(d.entities.size(), 2u);
    Record& line = *d.entities[0];
    const Record& insert = *d.entities[1];
    // Type and handle come without splitting; the handle seed counts them.
    EXPECT_EQ(line.Type(), "LINE");
    EXPECT_EQ(line.Handle(), 0x1Fu);
    EXPECT_EQ(insert.subs.at(0).Type(), "ATTRIB");
    EXPECT_EQ(insert.subs.at(0).Handle(), 0x21u);
    EXPECT_TRUE(line.tags.IsText());
    EXPECT_TRUE(insert.subs[0].tags.IsText());
    EXPECT_EQ(d.nextHandle, 0x23u);
    EXPECT_EQ(WriteDxfText(d), text) << "the written form is saved byte for byte";
    EXPECT_TRUE(line.tags.IsText()) << "saving splits nothing";

    // A copy of a record as read is a record as read.
    const Record copy = line;
    EXPECT_TRUE(copy.tags.IsText());
    EXPECT_EQ(copy.Find(8)->value(), "SEWER");

    Tag* layer = line.Find(8);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(line.tags.IsText());
    *layer = Tag(8, "STORM");
    line.tags.insert(line.tags.begin() + 1, line.tags[3]);   // from the list itself
    line.tags.erase(line.tags.begin() + 1);
    line.tags.push_back(line.tags[1]);
    line.tags.pop_back();
    std::string expected = text;
    expected.replace(expected.find("SEWER"), 5, "STORM");
    EXPECT_EQ(WriteDxfText(d), expected);
    EXPECT_TRUE(insert.tags.IsText()) << "the other records keep their text";
    EXPECT_EQ(line.Handle(), 0x1Fu);
}

}  // namespace
}  // namespace talvo::cad
