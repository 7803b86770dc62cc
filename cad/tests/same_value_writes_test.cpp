// A write of what the drawing holds already changes nothing: the drawing
// stays as saved, its revision and its text with it, also where the file
// gave a number in another form. A write of another value still counts.

#include <gtest/gtest.h>

#include <functional>

#include "cad/dxf/dxf_io.h"
#include "cad/tests/api_test_util.h"

namespace talvo::cad {
namespace {

// Numbers as another program writes them: padded, with a decimal point.
constexpr const char* kHeldValues =
    "0\nSECTION\n2\nHEADER\n9\n$CLAYER\n8\nsewer\n9\n$TEXTSTYLE\n7\nStandard\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLAYER\n70\n2\n"
    "0\nLAYER\n2\n0\n70\n0\n62\n     7\n6\nCONTINUOUS\n"
    "0\nLAYER\n2\nsewer\n70\n0\n62\n     1\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nTABLE\n2\nSTYLE\n70\n2\n"
    "0\nSTYLE\n2\nStandard\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n"
    "0\nSTYLE\n2\nNotes\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n0\nENDTAB\n"
    "0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\ntalvo\n70\n0\n0\nENDTAB\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nsewer\n10\n0\n20\n0\n11\n1\n21\n0\n1001\ntalvo\n1000\nMH1\n1040\n4.0\n1070\n     2\n"
    "0\nENDSEC\n0\nEOF\n";

// Codes and values pair up by position. With "MH1" the group equals the one on the file's line,
// though the file spells the application name in lower case, writes 4.0 with its decimal point and
// pads the 2 with blanks. Any other name makes a group that differs in the 1000 string alone.
XDataList TalvoGroup(const char* name) {
    return {{1001, 1000, 1040, 1070}, {XValue("TALVO"), XValue(name), XValue(4.0), XValue(std::int16_t(2))}};
}

TEST(SameValueWrites, LeaveTheDrawingAsSavedAndOtherValuesMarkItModified) {
    struct Case {
        const char* what;
        // Both run on one document, same first: it writes the value kHeldValues holds, often in
        // another form, such as 0 for "0.0", 1 for "     1" or "standard" for "Standard"; other
        // then writes a different value.
        std::function<void(CadDoc&)> same, other;
    };
    const Case cases[] = {
        {"layer colour", [](CadDoc& d) { d.Layers().Item("SEWER").SetColor(1); },
         [](CadDoc& d) { d.Layers().Item("SEWER").SetColor(3); }},
        {"text style font", [](CadDoc& d) { d.TextStyles().Item("standard").SetFontFile("txt"); },
         [](CadDoc& d) { d.TextStyles().Item("standard").SetFontFile("romans"); }},
        {"text style height", [](CadDoc& d) { d.TextStyles().Item("standard").SetHeight(0); },
         [](CadDoc& d) { d.TextStyles().Item("standard").SetHeight(2.5); }},
        {"text style width", [](CadDoc& d) { d.TextStyles().Item("standard").SetWidth(1); },
         [](CadDoc& d) { d.TextStyles().Item("standard").SetWidth(0.8); }},
        {"XData group", [](CadDoc& d) { d.ModelSpace().Item(0).SetXData(TalvoGroup("MH1")); },
         [](CadDoc& d) { d.ModelSpace().Item(0).SetXData(TalvoGroup("MH2")); }},
        {"XData group made ready once",
         [](CadDoc& d) {
             // This overload also takes an XDataGroup from the caller; a new, empty one here means
             // nothing carries over from another call.
             XDataGroup group;
             d.ModelSpace().Item(0).SetXData(group, TalvoGroup("MH1"));
         },
         [](CadDoc& d) {
             XDataGroup group;
             d.ModelSpace().Item(0).SetXData(group, TalvoGroup("MH2"));
         }},
        {"active space", [](CadDoc& d) { d.SetActiveSpace(ActiveSpaceKind::ModelSpace); },
         [](CadDoc& d) { d.SetActiveSpace(ActiveSpaceKind::PaperSpace); }},
        {"active text style", [](CadDoc& d) { d.SetActiveTextStyle("standard"); },
         [](CadDoc& d) { d.SetActiveTextStyle("Notes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reads the drawing afresh, since the other write of the case before has left
        // its document modified.
        CadDoc doc(ReadDxfText(kHeldValues, "held"), {}, "held.dxf");
        // The baseline is the writer's own output, not kHeldValues, so a difference in form
        // between the two cannot fail the case.
        const std::string text = WriteDxfText(doc.drawing());
        const std::uint64_t revision = doc.Revision();
        c.same(doc);
        EXPECT_TRUE(doc.Saved());
        EXPECT_EQ(doc.Revision(), revision);
        // Catches a write that altered the records without marking the drawing modified or raising
        // its revision.
        EXPECT_EQ(WriteDxfText(doc.drawing()), text);
        c.other(doc);
        EXPECT_TRUE(doc.Modified());
        // The revision still equalled the baseline after the same write, so the difference comes
        // from the other write alone.
        EXPECT_NE(doc.Revision(), revision);
    }
}

}  // namespace
}  // namespace talvo::cad
