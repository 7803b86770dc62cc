// A surveyor's sheet of the designed sample town, synchronised by end
// points ("X1,Y1- X2-Y2") as the window's "OK" runs it: each manhole
// surveyed once with a few lines not surveyed, or each pipe end surveyed
// apart. The lines stay joined as the drawing joins them, so the check and
// a Solve after it give every line its designed size and flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "app/tests/sample_session.h"
#include "app/tests/workbook_road.h"
#include "excel/sheet_notes.h"
#include "test_support/survey_points.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

std::string Digits(float v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

struct Design {
    std::vector<model::LineLink> links;
    std::vector<float> dia, flow;
};

Design DesignOf(const model::ProjectData& d) {
    Design out;
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        out.links.push_back(d.LineLinks[static_cast<std::size_t>(j)]);
        out.dia.push_back(d.SewerLines[static_cast<std::size_t>(j)].Dia);
        out.flow.push_back(d.LineResults[static_cast<std::size_t>(j)].Qd);
    }
    return out;
}

void ExpectDesign(const Design& want, const model::ProjectData& d) {
    const Design got = DesignOf(d);
    ASSERT_EQ(got.dia.size(), want.dia.size());
    for (std::size_t i = 0; i < want.dia.size(); ++i) {
        SCOPED_TRACE(excel::LineName(d.SewerLines[i + 1]));
        const model::LineLink &a = got.links[i], &b = want.links[i];
        EXPECT_EQ((std::array{a.Up, a.Up2, a.Up3, a.Down}), (std::array{b.Up, b.Up2, b.Up3, b.Down}));
        EXPECT_EQ(got.dia[i], want.dia[i]);
        EXPECT_NEAR(got.flow[i], want.flow[i], 1e-4 * want.flow[i]);
    }
}

TEST(SurveySync, ASurveyByEndPointsKeepsTheTownsNetworkAndFlows) {
    testing::SampleSession sample("survey-sync");
    Session& s = sample.s;
    model::ProjectData& d = s.data;
    testing::DesignAndSetData(sample);
    const Design designed = DesignOf(d);
    const std::set<std::int32_t> notSurveyed = talvo::testing::InteriorLines(d, 3);
    ASSERT_EQ(notSurveyed.size(), 3u);
    const fs::path book = testing::WriteWorkbook(sample);

    for (const bool endsApart : {false, true}) {
        SCOPED_TRACE(endsApart ? "each pipe end surveyed apart" : "each manhole surveyed once");
        // The grid's workbook with the surveyed points in columns S to V;
        // the rows of the lines not surveyed have none, and match no line.
        std::string cells;
        for (const auto& [j, p] : talvo::testing::SurveyEndPoints(d, endsApart, notSurveyed)) {
            const std::string row = std::to_string(j + 2);
            cells += " S" + row + " " + Digits(p[0]) + " T" + row + " " + Digits(p[1]) + " U" + row + " " +
                     Digits(p[2]) + " V" + row + " " + Digits(p[3]);
        }
        const fs::path survey = sample.folder / "survey.xlsx";
        ASSERT_EQ(testing::RunScript("workbook_resave.py", "'" + book.string() + "' '" + survey.string() + "'" + cells), 0);

        sample.reporter = {};
        ASSERT_EQ(testing::Synchronise(sample, survey, excel::ExchangeMode::X1Y1X2Y2), excel::ExchangeOutcome::Completed)
            << sample.reporter.log;
        EXPECT_TRUE(testing::Logged(sample.reporter, "Qsolve...")) << sample.reporter.log;
        ExpectDesign(designed, d);
        const auto said = [&](const std::string& part) {
            const auto& log = sample.reporter.logLines;
            return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
        };
        EXPECT_FALSE(said("the check chose the size")) << sample.reporter.log;
        EXPECT_EQ(said("would part lines the drawing joins"), endsApart) << sample.reporter.log;
        if (!endsApart) {
            EXPECT_TRUE(said("6 line ends the sheet gave no point follow")) << sample.reporter.log;
        }

        s.Click(Control::Solve);
        ExpectDesign(designed, d);
        // The drawing's design back for the next survey.
        s.Click(Control::GetData);
        s.Click(Control::Solve);
    }
}

}  // namespace
}  // namespace talvo::app
