// A design does not depend on what else is open: Solve, Qsolve, Set Data
// and Out To file give the same records, drawing and report whether tables
// that show the records (and are filled again after every command, as the
// program's watch has them) are open or not.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "model/records_watch.h"
#include "model/xdata_formats.h"
#include "tables/grid_control.h"
#include "tables/report_file.h"

namespace talvo::app {
namespace {

// What the commands leave behind.
struct Outcome {
    std::vector<model::SewerLine> solved, qsolved;
    std::vector<model::LineResult> solvedResults, qsolvedResults;
    std::vector<std::string> lineData;   // each line's data in the drawing after Set Data
    std::string report;                  // the output report, without its date line
};

Outcome Design(bool withTables) {
    testing::SampleSession sample(withTables ? "design-with-tables" : "design-without-tables");
    Session& s = sample.s;
    cad::CadDoc& doc = *sample.host.ActiveDocumentOrNull();
    doc.SaveAs(sample.folder / "town-network.dxf");   // the reports land beside it
    testing::LoadWithCriteria(s);

    // The custom column set shows the computed fields.
    model::OutputConfig& config = s.data.OutputConfig;
    const int computed[] = {1, 2, 19, 29, 32, 33, 34, 36, 51};
    for (int i = 1; i <= 20; ++i) config.At(5, i) = i <= static_cast<int>(std::size(computed)) ? computed[i - 1] : 0;
    std::vector<std::unique_ptr<tables::GridControl>> grids;
    if (withTables) {
        const tables::GridServices services{s.data, s.doc, sample.reporter, sample.prompter};
        for (int k = 0; k < 3; ++k) grids.push_back(std::make_unique<tables::GridControl>(services));
        grids[0]->ShowSewerTable();
        grids[1]->ShowOutputTable();
        grids[2]->ShowColumnSet(6);
    }
    model::RecordsWatch watch(s.data, [&] {
        std::vector<model::RecordsView*> views;
        for (const auto& g : grids) views.push_back(g.get());
        return views;
    });
    const auto click = [&](Control c) {
        s.Click(c);
        watch.Look();
    };

    Outcome out;
    click(Control::Solve);
    out.solved = s.data.SewerLines;
    out.solvedResults = s.data.LineResults;
    click(Control::Qsolve);
    out.qsolved = s.data.SewerLines;
    out.qsolvedResults = s.data.LineResults;
    click(Control::SetData);
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
        const cad::Entity line = s.doc->HandleToObject(s.data.LineEntities[static_cast<std::size_t>(i)]);
        std::string all;
        for (const cad::XValue& v : line.GetXData(model::kLineApp).values) all += v.ToText() + "|";
        out.lineData.push_back(all);
    }
    click(Control::OutToFile);
    std::ifstream file(tables::ReportPathBeside(doc, tables::OutputReportFileName(doc.Name())), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    out.report = text.str();
    out.report.erase(0, out.report.find('\n') + 1);
    return out;
}

TEST(DesignWithTables, TablesOpenChangeNoDesignDrawingOrReport) {
    const Outcome alone = Design(false);
    const Outcome shown = Design(true);
    ASSERT_FALSE(alone.lineData.empty());
    ASSERT_FALSE(alone.report.empty());
    EXPECT_EQ(shown.solved, alone.solved);
    EXPECT_EQ(shown.solvedResults, alone.solvedResults);
    EXPECT_EQ(shown.qsolved, alone.qsolved);
    EXPECT_EQ(shown.qsolvedResults, alone.qsolvedResults);
    EXPECT_EQ(shown.lineData, alone.lineData);
    EXPECT_EQ(shown.report, alone.report);
}

}  // namespace
}  // namespace talvo::app
