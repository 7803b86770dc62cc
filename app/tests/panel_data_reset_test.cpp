// Data Reset leaves no mark that a later design misreads: after it, a fresh
// capture and a design, no line reads as having levels placed by the
// design, and a line typed existing ("E") afterwards keeps the level it
// was given on the next Solve.
#include <gtest/gtest.h>

#include <string>

#include "app/tests/sample_session.h"
#include "model/field_catalogue.h"
#include "model/store_field.h"
#include "model/xdata_formats.h"

namespace talvo::app {
namespace {

// A typed cell of the SEWER table, as the table stores it.
void Type(Session& s, cad::ScriptedPrompter& prompter, int field, std::int32_t line, const std::string& text) {
    model::ColumnCells cells = model::MakeFieldCells();
    cells[static_cast<std::size_t>(field)].Value = text;
    const model::RecordsChange change(s.data);
    ASSERT_TRUE(model::StoreField(s.data, s.doc, field, line, cells, prompter));
}

// A line below a branch's first line, so that a deeper cover at the head
// of that branch lowers the levels it would place for this one.
std::int32_t LineBelowAHead(const model::ProjectData& d) {
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::LineLink& l = d.LineLinks[static_cast<std::size_t>(i)];
        if (l.Up > 0 && l.Down > 0 && d.SewerLines[static_cast<std::size_t>(i)].Dia < 500 &&
            d.LineLinks[static_cast<std::size_t>(l.Up)].Up == 0)
            return i;
    }
    return 0;
}

std::int32_t LinesWithPlacedLevels(const model::ProjectData& d) {
    std::int32_t n = 0;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) n += d.SewerLines[static_cast<std::size_t>(i)].LevelsPlaced;
    return n;
}

TEST(DataReset, NoLineReadsAsHavingPlacedLevelsAndATypedExistingLineKeepsItsLevel) {
    testing::SampleSession sample("data-reset-placed-levels");
    Session& s = sample.s;
    ASSERT_NO_FATAL_FAILURE(testing::DesignAndSetData(sample));
    sample.prompter.answers.push_back(cad::Answer::Yes);
    s.Click(Control::DataReset);
    ASSERT_EQ(sample.reporter.logLines.back(), "Data Reset...");

    // A fresh capture, a design, Set Data and a load of what it wrote.
    testing::LoadWithCriteria(s);
    ASSERT_GT(s.data.LineCount, 0);
    EXPECT_EQ(LinesWithPlacedLevels(s.data), 0) << "after the load";
    s.Click(Control::Solve);
    s.Click(Control::SetData);
    std::int32_t marked = 0;
    for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
        const cad::Entity line = s.doc->HandleToObject(s.data.LineEntities[static_cast<std::size_t>(i)]);
        const cad::XDataList g = line.GetXData(model::kLineApp);
        marked += g.Size() > model::kPlacedLevelItem && g.values[model::kPlacedLevelItem].ToNumber().has_value();
    }
    EXPECT_EQ(marked, 0) << "lines whose data marks a placed level after Set Data";
    s.Click(Control::GetData);
    attributes::testing::EnterSampleCriteria(s.data);
    EXPECT_EQ(LinesWithPlacedLevels(s.data), 0) << "after Set Data and a load";
    s.Click(Control::Solve);

    // The line typed existing with the level it has; the head above it
    // then laid deeper, which would carry a placed level down with it.
    const std::int32_t e = LineBelowAHead(s.data);
    ASSERT_GT(e, 0);
    const std::int32_t head = s.data.LineLinks[static_cast<std::size_t>(e)].Up;
    const float level = s.data.SewerLines[static_cast<std::size_t>(e)].InvUp;
    ASSERT_NO_FATAL_FAILURE(Type(s, sample.prompter, 54, e, "E"));
    const float cover = s.data.SewerLines[static_cast<std::size_t>(head)].Mindep + 1;
    ASSERT_NO_FATAL_FAILURE(Type(s, sample.prompter, 57, head, std::to_string(cover)));
    s.Click(Control::Solve);
    EXPECT_EQ(s.data.SewerLines[static_cast<std::size_t>(e)].InvUp, level) << sample.reporter.log;
    EXPECT_LT(s.data.SewerLines[static_cast<std::size_t>(head)].InvDown, level) << "the head lies deeper now";
}

}  // namespace
}  // namespace talvo::app
