// The stamps kept with a drawing: an XRecord where the release has
// dictionaries, the project marker's data in an R12 drawing.
#include "model/drawing_stamps.h"

#include <gtest/gtest.h>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "model/connect_cad.h"
#include "test_support.h"

using namespace talvo;
using namespace talvo::model;
using namespace talvo::model::testing;

namespace {

using Entries = std::vector<std::string>;

// Text goes on the table layer, so in the R12 test a marker and an ordinary note differ by their
// wording alone.
cad::Text AddText(cad::CadDoc& doc, std::string_view text) {
    doc.Layers().Add(kTableLayer);
    cad::Text t = doc.ModelSpace().AddText(text, {0, 0, 0}, 100);
    t.SetLayer(kTableLayer);
    return t;
}

// Each release runs the same steps in a fresh CadApp: write, replace, save, reopen, read.
TEST(DrawingStamps, KeptThroughASaveInEveryRelease) {
    for (cad::DxfVersion version : {cad::DxfVersion::R12, cad::DxfVersion::R2018}) {
        const bool r12 = version == cad::DxfVersion::R12;
        SCOPED_TRACE(r12 ? "R12" : "R2018");
        cad::CadApp app;
        cad::CadDoc& doc = app.NewDocument(version);
        ProjectData data;
        // Must precede the stamps: an R12 drawing without a project marker refuses them, and the
        // default tables bring one.
        WriteDefaultTables(data, doc);
        EXPECT_EQ(HoldsDictionaries(doc), !r12);

        EnsureStamp(doc, kNamingStamp);
        // A stamp that is ensured but not yet written reads as an empty list.
        EXPECT_EQ(ReadStamp(doc, kNamingStamp), Entries{});
        ASSERT_TRUE(WriteStamp(doc, kNamingStamp, {"Mhname", "6"}));
        ASSERT_TRUE(WriteStamp(doc, kNamingStamp, {"GetMhname", "7"}));   // replaces
        // The clock is passed in, so the expected text is fixed; the seconds are dropped, 09:05:00
        // reading back as 09:05.
        ASSERT_TRUE(StampLastSet(doc, [] { return std::string("2026-12-14 09:05:00"); }));
        EXPECT_EQ(ReadStamp(doc, kNamingStamp), (Entries{"GetMhname", "7"}));
        EXPECT_EQ(ReadStamp(doc, kLastSetStamp), Entries{"2026-12-14 09:05"});

        const auto file = TempDir(r12 ? "stamps-r12" : "stamps-r2018") / "stamps.dxf";
        doc.SaveAs(file);
        cad::CadDoc& again = app.Open(file);
        EXPECT_EQ(ReadStamp(again, kNamingStamp), (Entries{"GetMhname", "7"}));
        EXPECT_EQ(ReadStamp(again, kLastSetStamp), Entries{"2026-12-14 09:05"});
        // ezdxf must find nothing to repair either: the script exits 1 for fixes as well as
        // errors. This needs Python with ezdxf installed.
        EXPECT_EQ(RunPython("-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                            "sys.exit(1 if a.has_errors or a.has_fixes else 0)\" " + file.string()),
                  0);
    }
}

TEST(DrawingStamps, AnR12DrawingKeepsThemOnEveryMarkerOrWritesNothing) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument(cad::DxfVersion::R12);
    cad::Text note = AddText(doc, "NOTE");
    // The whole drawing as text, so that a refused write which still altered something would show.
    const std::string before = cad::WriteDxfText(doc.drawing());
    EXPECT_FALSE(WriteStamp(doc, kNamingStamp, {"Mhname", "6"}));
    EXPECT_TRUE(cad::WriteDxfText(doc.drawing()) == before);
    EXPECT_EQ(ReadStamp(doc, kNamingStamp), Entries{});

    // The marker's text matches in either case, and both markers must carry the stamp.
    cad::Text first = AddText(doc, "BRIMA"), second = AddText(doc, "brima");
    ASSERT_TRUE(WriteStamp(doc, kNamingStamp, {"Mhname", "6"}));
    for (const cad::Text& marker : {first, second}) {
        const cad::XDataList group = marker.GetXData("mhname");
        // Two entries make four values: the key stands at index 1 and the entries start at 2.
        ASSERT_EQ(group.Size(), 4u);
        EXPECT_EQ(group.values[1].ToText(), "brimatag");
        EXPECT_EQ(group.values[2].ToText(), "Mhname");
    }
    EXPECT_TRUE(note.GetXData("mhname").Empty());
    // A group of that name under another key is no stamp of this one.
    cad::Entity(first).SetXData(Group("Lastdate", {{1000, "other"}, {1000, "2026-12-14 09:05"}}));
    EXPECT_EQ(ReadStamp(doc, kLastSetStamp), Entries{});
}

}  // namespace
