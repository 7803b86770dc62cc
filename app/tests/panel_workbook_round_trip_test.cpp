// "Set EXCEL" and the synchronisation back: the workbook holds each value
// as its record holds it, shown as the table shows it, so that a workbook
// read back untouched (as written, or saved again by another program)
// changes neither the records nor the drawing; a value the surveyor
// changed lands and is named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "app/tests/workbook_road.h"
#include "cad/dxf/dxf_io.h"
#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "excel/exchange.h"
#include "excel/sheet_notes.h"
#include "excel/xlsx_reader.h"
#include "model/config_file.h"
#include "model/asbuilt_record.h"
#include "tables/grid_control.h"
#include "tables/grid_workbook.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

using testing::kSlopeColumn;
using testing::LayOutAsTheWindowReads;
using testing::Logged;
using testing::RunScript;
using testing::Synchronise;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the drawing's model space holds, without handles and as-built data.
std::string DrawingContent(cad::CadDoc& doc, const fs::path& dir, const std::string& name) {
    const fs::path dxf = dir / (name + ".dxf"), out = dir / (name + ".txt");
    std::ofstream(dxf) << cad::WriteDxfText(doc.drawing());
    EXPECT_EQ(RunScript("drawing_content.py", "'" + dxf.string() + "' '" + out.string() + "'"), 0);
    return ReadFile(out);
}

std::vector<model::SewerLine> Lines(const model::ProjectData& d) {
    return {d.SewerLines.begin() + 1, d.SewerLines.begin() + 1 + d.LineCount};
}
std::vector<model::LineResult> Results(const model::ProjectData& d) {
    return {d.LineResults.begin() + 1, d.LineResults.begin() + 1 + d.LineCount};
}

// Every line record as it was; a line that differs is named with the values
// that moved.
void ExpectSameLines(const std::vector<model::SewerLine>& before, const model::ProjectData& d) {
    ASSERT_EQ(d.LineCount, static_cast<std::int32_t>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const model::SewerLine& was = before[i];
        const model::SewerLine& now = d.SewerLines[i + 1];
        if (now == was) continue;
        ADD_FAILURE() << "line " << excel::LineName(was) << ": slope " << was.Slope << " -> " << now.Slope
                      << ", inverts " << was.InvUp << "/" << was.InvDown << " -> " << now.InvUp << "/" << now.InvDown
                      << ", size " << was.Dia << " -> " << now.Dia << ", length " << was.Len << " -> " << now.Len
                      << ", levels placed " << was.LevelsPlaced << " -> " << now.LevelsPlaced;
    }
}

TEST(WorkbookRoundTrip, AnUntouchedWorkbookChangesNothingAndAChangedSlopeLandsNamed) {
    testing::SampleSession sample("workbook-round-trip");
    Session& s = sample.s;
    testing::DesignAndSetData(sample);
    model::ProjectData& d = s.data;
    // Designed slopes that the table shows rounded (0.0021 for 0.0021333).
    int rounded = 0;
    for (const model::SewerLine& line : Lines(d))
        rounded += std::fabs(line.Slope * 10000 - std::nearbyint(line.Slope * 10000)) > 0.01;
    ASSERT_GE(rounded, 5);
    const std::vector<model::SewerLine> lines = Lines(d);
    const std::vector<model::LineResult> results = Results(d);
    const model::ProjectSettings settings = d.Settings;
    const std::string drawing = DrawingContent(*s.doc, sample.folder, "before");
    ASSERT_NE(drawing.find("LINE\tSEWER"), std::string::npos) << drawing.substr(0, 400);

    LayOutAsTheWindowReads(d);
    tables::GridControl grid({d, s.doc, sample.reporter, sample.prompter});
    grid.ShowColumnSet(6);
    ASSERT_EQ(grid.FieldOf(kSlopeColumn), 32);
    const fs::path book = tables::CopyGridToWorkbook(grid, sample.folder);
    const fs::path resaved = sample.folder / "resaved.xlsx";
    ASSERT_EQ(RunScript("workbook_resave.py", "'" + book.string() + "' '" + resaved.string() + "'"), 0);

    struct Case {
        const char* what;
        fs::path book;
        excel::ExchangeMode mode;
    };
    for (const Case& c : {Case{"as written, by both names", book, excel::ExchangeMode::FromTo},
                          Case{"saved again by openpyxl, by the upstream name", resaved, excel::ExchangeMode::From}}) {
        SCOPED_TRACE(c.what);
        sample.reporter = {};
        ASSERT_EQ(Synchronise(sample, c.book, c.mode), excel::ExchangeOutcome::Completed) << sample.reporter.log;
        ExpectSameLines(lines, d);
        EXPECT_TRUE(Results(d) == results);
        EXPECT_TRUE(d.Settings == settings);
        EXPECT_TRUE(Logged(sample.reporter, "Syncronize: sheet \"Sheet1\" changed no value of the lines"))
            << sample.reporter.log;
        // The as-built data holds the records' own values.
        for (std::int32_t j = 1; j <= d.LineCount; ++j) {
            const cad::XDataList asBuilt =
                s.doc->HandleToObject(d.LineEntities[static_cast<std::size_t>(j)]).GetXData(model::kAsBuiltApp);
            ASSERT_EQ(asBuilt.values.size(), 21u) << j;
            EXPECT_EQ(asBuilt.values[10].AsReal(), static_cast<double>(d.SewerLines[static_cast<std::size_t>(j)].Slope));
        }
        s.Click(Control::SetData);
        EXPECT_EQ(DrawingContent(*s.doc, sample.folder, "after"), drawing);
    }

    // A slope the surveyor changed lands, is named, and moves the line's
    // downstream invert; the other lines' values are not named.
    std::int32_t j = 1;
    while (j < d.LineCount && d.LineLinks[static_cast<std::size_t>(j)].Down < 1) ++j;
    const model::SewerLine was = d.SewerLines[static_cast<std::size_t>(j)];
    const float steeper = common::ToSingle(was.Slope + 0.0015);
    const std::string cell = "L" + std::to_string(j + 2);
    const fs::path changed = sample.folder / "changed.xlsx";
    ASSERT_EQ(RunScript("workbook_resave.py", "'" + book.string() + "' '" + changed.string() + "' " + cell + " " +
                                            common::PlainForm(steeper, common::Precision::Single)),
              0);
    sample.reporter = {};
    ASSERT_EQ(Synchronise(sample, changed, excel::ExchangeMode::FromTo), excel::ExchangeOutcome::Completed)
        << sample.reporter.log;
    const model::SewerLine& now = d.SewerLines[static_cast<std::size_t>(j)];
    EXPECT_EQ(now.Slope, steeper);
    EXPECT_LT(now.InvDown, was.InvDown);
    EXPECT_TRUE(Logged(sample.reporter, "Syncronize: 1 value of sheet \"Sheet1\" changed the lines:")) << sample.reporter.log;
    EXPECT_TRUE(Logged(sample.reporter, "  row " + std::to_string(j + 2) + ", column L (Slope): line " +
                                            excel::LineName(was) + ", " +
                                            common::PlainForm(was.Slope, common::Precision::Single) + " to " +
                                            common::PlainForm(steeper, common::Precision::Single)))
        << sample.reporter.log;
}

// A slope the check cannot keep stops it: the records keep the value the
// sheet gave and what the check changed before it stopped, but no design,
// and the log names every line the check changed, from what to what, says
// what the records keep and that Solve or Qsolve must run before a result
// is shown or written; Get Data loads the drawing's design again.
TEST(WorkbookRoundTrip, AStoppedCheckNamesWhatTheRecordsKeep) {
    testing::SampleSession sample("workbook-stopped-check");
    Session& s = sample.s;
    testing::DesignAndSetData(sample);
    model::ProjectData& d = s.data;
    const fs::path book = testing::WriteWorkbook(sample);
    const std::vector<model::SewerLine> designed = Lines(d);

    struct Case {
        const char* stop;
        std::int32_t line;
        float slope;
    };
    for (const Case& c : {Case{"no size of the table carries the line's flow", 1, 0.0002f},
                          Case{"a line left without a size", 5, 0.0002f}}) {
        SCOPED_TRACE(c.stop);
        const fs::path changed = sample.folder / "flat.xlsx";
        ASSERT_EQ(RunScript("workbook_resave.py", "'" + book.string() + "' '" + changed.string() + "' L" +
                                                std::to_string(c.line + 2) + " " +
                                                common::PlainForm(c.slope, common::Precision::Single)),
                  0);
        // The records as the sheet leaves them, before the check.
        std::vector<model::SewerLine> before = Lines(d);
        before[static_cast<std::size_t>(c.line - 1)].Slope = c.slope;
        sample.reporter = {};
        ASSERT_EQ(Synchronise(sample, changed, excel::ExchangeMode::FromTo), excel::ExchangeOutcome::Stopped)
            << sample.reporter.log;
        const std::vector<std::string>& log = sample.reporter.logLines;
        const auto stopped = std::find(log.begin(), log.end(), "Import & Syncronize stopped: the check did not pass");
        ASSERT_NE(stopped, log.end()) << sample.reporter.log;

        // Every line whose size, slope or levels (to the centimetre) the
        // check changed is named after the stop, in record order.
        const auto level = [](float v) { return common::FormatNumber(v, 2); };
        std::vector<std::int32_t> moved;
        for (std::int32_t j = 1; j <= d.LineCount; ++j) {
            const model::SewerLine& was = before[static_cast<std::size_t>(j - 1)];
            const model::SewerLine& now = d.SewerLines[static_cast<std::size_t>(j)];
            if (was.Dia != now.Dia || was.Slope != now.Slope || level(was.InvUp) != level(now.InvUp) ||
                level(was.InvDown) != level(now.InvDown))
                moved.push_back(j);
        }
        ASSERT_FALSE(moved.empty());
        ASSERT_LE(moved.size(), 20u);
        const std::string lines = std::to_string(moved.size()) + (moved.size() == 1 ? " line" : " lines");
        ASSERT_GE(log.end() - stopped, static_cast<std::ptrdiff_t>(moved.size()) + 3) << sample.reporter.log;
        EXPECT_EQ(*(stopped + 1), "Syncronize: the check changed " + lines + " before it stopped:");
        for (std::size_t k = 0; k < moved.size(); ++k) {
            const model::SewerLine& now = d.SewerLines[static_cast<std::size_t>(moved[k])];
            const model::SewerLine& was = before[static_cast<std::size_t>(moved[k] - 1)];
            const std::string& entry = *(stopped + 2 + static_cast<std::ptrdiff_t>(k));
            EXPECT_EQ(entry.rfind("  line " + excel::LineName(now) + ": ", 0), 0u) << entry;
            if (was.Dia != now.Dia)
                EXPECT_NE(entry.find("size " + common::PlainForm(was.Dia, common::Precision::Single) + " to " +
                                     common::PlainForm(now.Dia, common::Precision::Single)),
                          std::string::npos)
                    << entry;
        }
        EXPECT_EQ(*(stopped + 2 + static_cast<std::ptrdiff_t>(moved.size())),
                  "Syncronize: the records hold the 1 value the sheet gave and what the check changed on " + lines +
                      " but no design: Solve or Qsolve must run before Set Data, Output or Out To file; Get Data "
                      "loads the drawing's design again");
        // Get Data loads the design the drawing holds.
        s.Click(Control::GetData);
        const model::SewerLine& drawn = designed[static_cast<std::size_t>(c.line - 1)];
        EXPECT_EQ(d.SewerLines[static_cast<std::size_t>(c.line)].Dia, drawn.Dia);
        EXPECT_EQ(d.SewerLines[static_cast<std::size_t>(c.line)].Slope, drawn.Slope);
        s.Click(Control::Solve);
    }
}

}  // namespace
}  // namespace talvo::app
