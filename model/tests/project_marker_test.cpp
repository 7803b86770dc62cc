// The project marker: found in any case by every reader, other texts on its
// layer left alone, and a marker whose data cannot be read named.
#include "model/project_marker.h"

#include <gtest/gtest.h>

#include "cad/cad.h"
#include "model/drawing_stamps.h"
#include "model/get_data_loader.h"
#include "model/xdata_formats.h"

using namespace talvo;
using namespace talvo::model;

namespace {

struct Placed {
    const char* text;
    const char* layer;
};

cad::Text Place(cad::CadDoc& doc, const Placed& p, cad::Point3 at) {
    doc.Layers().Add(p.layer);
    cad::Text t = doc.ModelSpace().AddText(p.text, at, 100);
    t.SetLayer(p.layer);
    return t;
}

TEST(ProjectMarker, AnyCaseOnItsLayerAndNothingElse) {
    struct Case {
        std::vector<Placed> texts;  // in drawing order
        std::vector<std::size_t> markers;
    };
    const Case cases[] = {
        {{{"Check levels", "BRIMA"}, {"brima", "BRIMA"}}, {1}},
        {{{"Brima", "BRIMA"}, {"BRIMA", "brima"}}, {0, 1}},  // the layer's name in any case too
        {{{"BRIMA", "0"}, {"BRIMA ", "BRIMA"}, {"BRIMAX", "BRIMA"}}, {}},
        {{{"Note", "BRIMA"}}, {}},
    };
    for (const Case& c : cases) {
        cad::CadApp app;
        cad::CadDoc& doc = app.NewDocument();
        std::vector<cad::Entity> placed;
        for (const Placed& p : c.texts) placed.push_back(Place(doc, p, {0, 0, 0}));
        std::vector<cad::Entity> want;
        for (std::size_t i : c.markers) want.push_back(placed[i]);
        SCOPED_TRACE(c.texts.front().text);
        EXPECT_EQ(ProjectMarkers(doc), want);
        EXPECT_EQ(FindProjectMarker(doc), want.empty() ? cad::Entity() : want.front());
        for (std::size_t i = 0; i < placed.size(); ++i)
            EXPECT_EQ(IsProjectMarker(placed[i]), std::find(want.begin(), want.end(), placed[i]) != want.end()) << i;
    }
}

// A marker written "brima" behind an engineer's note: the loader reads its
// settings and base point, an R12 drawing keeps its stamps on it, and the
// note is left as it was.
TEST(ProjectMarker, LowerCaseMarkerBehindANoteIsTheOneEveryReaderTakes) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument(cad::DxfVersion::R12);
    cad::Text note = Place(doc, {"Check levels at A12", "BRIMA"}, {5, 5, 0});
    cad::Text marker = Place(doc, {"brima", "BRIMA"}, {1200, 3400, 0});
    ProjectSettings s;
    s.InletTime = 12, s.CValue = 0.4, s.Titles[1] = "Hill town";
    for (const cad::XDataList& g : ProjectXDataGroups(s)) marker.SetXData(g);

    ProjectData data;
    std::optional<int> index;
    ASSERT_EQ(ReadProjectMarker(data, doc, index), MarkerRead::Read);
    EXPECT_EQ(data.Settings.InletTime, 12);
    EXPECT_EQ(data.Settings.Titles[1], "Hill town");
    EXPECT_EQ(data.BasePoint[0], 1200);

    ASSERT_TRUE(WriteStamp(doc, kNamingStamp, {"Mhname", "6"}));
    EXPECT_EQ(ReadStamp(doc, kNamingStamp), (std::vector<std::string>{"Mhname", "6"}));
    EXPECT_TRUE(note.GetXData("mhname").Empty());
    EXPECT_TRUE(note.GetXData("Criteria").Empty());
}

// A marker whose data cannot be read stops the load with a message that
// says which text it is; the settings stay.
TEST(ProjectMarker, UnreadableDataNamesTheMarker) {
    struct Case {
        const char* name;
        std::function<void(cad::Text&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"a group missing", [](cad::Text& m) { cad::Entity(m).RemoveXData("talvo2"); }, "Project data (talvo2)"},
        {"a class beyond 0..5",
         [](cad::Text& m) {
             cad::XDataList title = m.GetXData("Title");
             title.values[10] = cad::XValue(9.0);
             m.SetXData(title);
         },
         "Project data (Title): the diameter selection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cad::CadApp app;
        cad::CadDoc& doc = app.NewDocument();
        cad::Text marker = Place(doc, {"Brima", "BRIMA"}, {1200, 3400, 0});
        for (const cad::XDataList& g : ProjectXDataGroups(ProjectSettings{})) marker.SetXData(g);
        c.spoil(marker);
        ProjectData data;
        data.Settings.InletTime = 7;
        std::optional<int> index;
        try {
            ReadProjectMarker(data, doc, index);
            ADD_FAILURE() << "read";
        } catch (const DataFormatError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find(c.message), 0u) << what;
            EXPECT_NE(what.find(" on the project marker \"Brima\" at (1200, 3400)"), std::string::npos) << what;
        }
        EXPECT_EQ(data.Settings.InletTime, 7);
    }
}

}  // namespace
