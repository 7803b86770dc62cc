// Start on a saved drawing that it prepared before (layers, tables, marker,
// blocks, stamp all there) writes nothing: the drawing stays as saved, the
// engineer is not asked to save it on close, and its stamp is said once.
// Where Start does change the drawing, the drawing is modified.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/read_bytes.h"
#include "app/tests/sample_session.h"
#include "cad/dxf/dxf_io.h"
#include "model/project_marker.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

std::ptrdiff_t StampLines(const std::vector<std::string>& lines, std::size_t from) {
    return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                         [](const std::string& l) { return l.rfind("Last Set date : ", 0) == 0; });
}

// The sample town as an engineer leaves it: prepared by Start, designed,
// its data and stamp written by Set Data, saved in a folder of the
// test's own (tests may run side by side).
fs::path PreparedTown(const std::string& folder) {
    testing::SampleSession sample(folder);
    testing::DesignAndSetData(sample);
    sample.s.doc->Save();
    return sample.folder / "town.dxf";
}

TEST(StartOnPreparedDrawing, LeavesTheSavedDrawingAsSavedAndSaysItsStampOnce) {
    const fs::path saved = PreparedTown("start-prepared-source");
    const std::string text = testing::ReadBytes(saved);
    testing::SampleSession sample("start-prepared");
    Session& s = sample.s;
    cad::CadDoc& town = *sample.host.ActiveDocumentOrNull();   // never prepared
    cad::CadDoc& doc = sample.host.Open(saved);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("Start " + std::to_string(start));
        const std::size_t from = sample.reporter.logLines.size();
        s.Click(Control::Start);
        ASSERT_EQ(s.doc, &doc);
        EXPECT_TRUE(doc.Saved()) << sample.reporter.log;
        EXPECT_EQ(cad::WriteDxfText(doc.drawing()), text);
        EXPECT_EQ(StampLines(sample.reporter.logLines, from), 1) << sample.reporter.log;
    }

    // The Active Document switch runs Start on the drawing chosen: the
    // town is prepared now and so modified; back on the saved drawing,
    // its stamp is said once and it stays as saved.
    const auto choose = [&](const cad::CadDoc& d) {
        const std::vector<std::string>& items = s.panel.Box(Control::DocumentBox).items;
        const auto at = std::find(items.begin(), items.end(), d.Name());
        ASSERT_NE(at, items.end()) << d.Name();
        s.panel.Choose(Control::DocumentBox, static_cast<int>(at - items.begin()));
        ASSERT_EQ(s.doc, &d);
    };
    ASSERT_NO_FATAL_FAILURE(choose(town));
    EXPECT_TRUE(town.Modified());
    const std::size_t from = sample.reporter.logLines.size();
    ASSERT_NO_FATAL_FAILURE(choose(doc));
    EXPECT_EQ(StampLines(sample.reporter.logLines, from), 1) << sample.reporter.log;
    EXPECT_TRUE(doc.Saved());
    EXPECT_EQ(cad::WriteDxfText(doc.drawing()), text);
}

// What a prepared drawing may have lost or been given since: Start puts
// it right, and the drawing is modified.
TEST(StartOnPreparedDrawing, WhatStartPutsRightMarksTheDrawingModified) {
    struct Case {
        const char* what;
        std::function<void(cad::CadDoc&)> edit;
        std::function<bool(cad::CadDoc&)> putRight;
    };
    const auto titleItem = [](cad::CadDoc& d, std::size_t item) {
        return model::ProjectMarkers(d).front().GetXData("title").values[item].ToNumber().value_or(-1);
    };
    const Case cases[] = {
        {"the sewer layer recoloured", [](cad::CadDoc& d) { d.Layers().Item("sewer").SetColor(3); },
         [](cad::CadDoc& d) { return d.Layers().Item("sewer").Color() == 1; }},
        {"a system type beyond the list in the marker",
         [&](cad::CadDoc& d) {
             cad::Entity marker = model::ProjectMarkers(d).front();
             cad::XDataList title = marker.GetXData("title");
             title.values[11] = cad::XValue(7.0);
             marker.SetXData(title);
         },
         [&](cad::CadDoc& d) { return titleItem(d, 11) == 0; }},
    };
    const fs::path saved = PreparedTown("start-prepared-changed-source");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::SampleSession sample("start-prepared-changed");
        cad::CadDoc& edited = sample.host.Open(saved);
        c.edit(edited);
        edited.SaveAs(sample.folder / "edited.dxf");
        ASSERT_TRUE(edited.Saved());
        sample.s.Click(Control::Start);
        ASSERT_EQ(sample.s.doc, &edited);
        EXPECT_TRUE(c.putRight(edited)) << sample.reporter.log;
        EXPECT_TRUE(edited.Modified());
    }
}

}  // namespace
}  // namespace talvo::app
