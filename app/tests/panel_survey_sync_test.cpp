// A surveyor's sheet of the designed sample town, synchronised by end
// points ("X1,Y1- X2-Y2") as the window's "OK" runs it: each manhole
// surveyed once with a few lines not surveyed, or each pipe end surveyed
// apart. The lines stay joined as the drawing joins them, so the check and
// a Solve after it give every line its designed size and flow. The log
// names every manhole, row and value it speaks of, and a value equal to the
// record's at the record's precision is no change.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "app/tests/sample_session.h"
#include "app/tests/workbook_road.h"
#include "common/format.h"
#include "common/text.h"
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

// A list in the log: the count its heading starts with (the first number
// in it) and the entries below it, the lines that start with two blanks.
struct Listed {
    long counted = -1;
    std::vector<std::string> entries;
};

// The list whose heading holds `part`; fails when there is none.
Listed ListedUnder(const cad::MemoryReporter& r, const std::string& part) {
    const auto& log = r.logLines;
    const auto at = std::find_if(log.begin(), log.end(), [&](const std::string& l) {
        return !l.starts_with("  ") && l.find(part) != std::string::npos;
    });
    EXPECT_NE(at, log.end()) << part << "\n" << r.log;
    if (at == log.end()) return {};
    Listed listed;
    const std::size_t digit = at->find_first_of("0123456789");
    if (digit != std::string::npos) listed.counted = std::strtol(at->c_str() + digit, nullptr, 10);
    for (auto e = at + 1; e != log.end() && e->starts_with("  "); ++e) listed.entries.push_back(*e);
    return listed;
}

// Each pipe end surveyed apart, a few lines not surveyed, the rows of some
// lines moved off the network, rows of manholes the drawing does not hold
// and the areas of many lines changed: more manholes, rows and values than
// the log once named before it counted the rest, and more lines without a
// row than it once listed. Every one is named, each under a heading that
// counts exactly what it lists.
TEST(SurveySync, ASurveyNamesEveryManholeRowLineAndValueItSpeaksOf) {
    testing::SampleSession sample("survey-names-all");
    Session& s = sample.s;
    model::ProjectData& d = s.data;
    testing::DesignAndSetData(sample);
    const std::set<std::int32_t> notSurveyed = talvo::testing::InteriorLines(d, 3);
    const fs::path book = testing::WriteWorkbook(sample);
    std::string cells;
    std::set<std::int32_t> offTheNetwork, areaChanged;
    for (const auto& [j, p] : talvo::testing::SurveyEndPoints(d, true, notSurveyed)) {
        const std::string row = std::to_string(j + 2);
        // Every seventh line's row lies far off: it matches no line, and
        // its line has no row.
        const double off = j % 7 == 1 ? 5000 : 0;
        if (off > 0) offTheNetwork.insert(j);
        cells += " S" + row + " " + Digits(static_cast<float>(p[0] + off)) + " T" + row + " " + Digits(p[1]) + " U" +
                 row + " " + Digits(static_cast<float>(p[2] + off)) + " V" + row + " " + Digits(p[3]);
        if (off == 0 && areaChanged.size() < 25) {
            areaChanged.insert(j);
            cells += " I" + row + " " + Digits(d.SewerLines[static_cast<std::size_t>(j)].AreaSub + 0.125f);
        }
    }
    // Rows below the list's lines, of manholes the drawing does not hold.
    const std::size_t strangers = 25;
    for (std::size_t k = 0; k < strangers; ++k) {
        const std::string row = std::to_string(d.LineCount + 3 + static_cast<std::int32_t>(k));
        const std::string x = std::to_string(9000 + 60 * k);
        cells += " A" + row + " X" + std::to_string(k) + " B" + row + " Y" + std::to_string(k) + " S" + row + " " + x +
                 " T" + row + " 9000 U" + row + " " + x + " V" + row + " 9050";
    }
    std::vector<std::string> withoutRow;
    for (std::int32_t j = 1; j <= d.LineCount; ++j)
        if (offTheNetwork.count(j) || notSurveyed.count(j))
            withoutRow.push_back(excel::LineName(d.SewerLines[static_cast<std::size_t>(j)]));
    ASSERT_GT(withoutRow.size(), 10u);
    const fs::path survey = sample.folder / "survey.xlsx";
    ASSERT_EQ(testing::RunScript("workbook_resave.py", "'" + book.string() + "' '" + survey.string() + "'" + cells), 0);

    sample.reporter = {};
    EXPECT_NE(testing::Synchronise(sample, survey, excel::ExchangeMode::X1Y1X2Y2), excel::ExchangeOutcome::Refused);
    const cad::MemoryReporter& log = sample.reporter;
    for (const std::string& l : log.logLines) EXPECT_EQ(l.find("... and"), std::string::npos) << l;

    // The manholes whose points would part the lines, the rows that match
    // no line and the values the sheet changed: more than the log once
    // named, every one of them.
    for (const char* part : {" manholes the sheet's end points would part lines",
                             " match no loaded line and were not taken:", " changed the lines:"}) {
        SCOPED_TRACE(part);
        const Listed list = ListedUnder(log, part);
        EXPECT_GT(list.entries.size(), 20u) << log.log;
        EXPECT_EQ(static_cast<long>(list.entries.size()), list.counted);
    }
    EXPECT_EQ(ListedUnder(log, " match no loaded line and were not taken:").counted,
              static_cast<long>(withoutRow.size() + strangers));
    // Each area changed is named once.
    const std::vector<std::string> values = ListedUnder(log, " changed the lines:").entries;
    for (const std::int32_t j : areaChanged) {
        const std::string row = "  row " + std::to_string(j + 2) + ", column I (";
        EXPECT_EQ(std::count_if(values.begin(), values.end(), [&](const std::string& v) { return v.starts_with(row); }),
                  1)
            << row;
    }
    // Every line without a row, by name.
    const std::string noRow = "No row for " + std::to_string(withoutRow.size()) + " lines: ";
    const auto said = std::find_if(log.logLines.begin(), log.logLines.end(),
                                   [&](const std::string& l) { return l.starts_with(noRow); });
    ASSERT_NE(said, log.logLines.end()) << log.log;
    for (const std::string& name : withoutRow) EXPECT_NE(said->find(name), std::string::npos) << name;
}

// The grid's workbook with every level and length given to the millimetre,
// as a surveyor's sheet holds them: the records' values as they stand, so
// nothing changed and the designed lines are not checked again. A
// length moved by a millimetre is one change, named with digits enough to
// differ.
TEST(SurveySync, AnUnchangedThreeDecimalSheetChangesNothing) {
    testing::SampleSession sample("survey-three-decimals");
    Session& s = sample.s;
    model::ProjectData& d = s.data;
    testing::DesignAndSetData(sample);
    const fs::path book = testing::WriteWorkbook(sample);
    const std::vector<model::SewerLine> designed(d.SewerLines.begin(), d.SewerLines.begin() + d.LineCount + 1);
    const auto mm = [](float v) { return std::string(common::Trim(common::FormatNumber(v, 3))); };
    std::string cells;
    std::size_t differ = 0;   // cells whose three decimals are not the record's value
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        const model::SewerLine& l = d.SewerLines[static_cast<std::size_t>(j)];
        const std::string row = std::to_string(j + 2);
        for (const auto& [column, v] : {std::pair{"C", l.GrUp}, {"D", l.GrDown}, {"E", l.Len}, {"N", l.InvUp},
                                        {"O", l.InvDown}}) {
            cells += " " + std::string(column) + row + " " + mm(v);
            differ += std::stod(mm(v)) != static_cast<double>(v);
        }
    }
    ASSERT_GT(differ, 0u) << "the sheet rounds no value";
    const std::int32_t moved = 5;
    const float movedLength = d.SewerLines[moved].Len;
    for (const bool oneMoved : {false, true}) {
        SCOPED_TRACE(oneMoved ? "one length moved a millimetre" : "unchanged");
        const std::string change =
            oneMoved ? " E" + std::to_string(moved + 2) + " " + mm(movedLength + 0.001f) : std::string();
        const fs::path survey = sample.folder / "three-decimals.xlsx";
        ASSERT_EQ(testing::RunScript("workbook_resave.py",
                                     "'" + book.string() + "' '" + survey.string() + "'" + cells + change),
                  0);
        sample.reporter = {};
        ASSERT_EQ(testing::Synchronise(sample, survey, excel::ExchangeMode::FromTo), excel::ExchangeOutcome::Completed)
            << sample.reporter.log;
        const cad::MemoryReporter& log = sample.reporter;
        for (const std::string& l : log.logLines) EXPECT_EQ(l.find("changed by the check"), std::string::npos) << l;
        if (!oneMoved) {
            EXPECT_TRUE(std::any_of(log.logLines.begin(), log.logLines.end(), [](const std::string& l) {
                return l.starts_with("Syncronize: sheet \"") && l.ends_with("\" changed no value of the lines");
            })) << log.log;
            EXPECT_TRUE(testing::Logged(log, "Syncronize: the lines keep the design they hold; nothing to check again"))
                << log.log;
            for (std::int32_t j = 1; j <= d.LineCount; ++j)
                EXPECT_TRUE(d.SewerLines[static_cast<std::size_t>(j)] == designed[static_cast<std::size_t>(j)]) << j;
            continue;
        }
        const Listed changed = ListedUnder(log, " changed the lines:");
        EXPECT_EQ(changed.counted, 1);
        const std::vector<std::string>& values = changed.entries;
        ASSERT_EQ(values.size(), 1u) << log.log;
        const std::string head = "  row " + std::to_string(moved + 2) + ", column E (";
        EXPECT_TRUE(values[0].starts_with(head)) << values[0];
        // "..., 52 to 52.001": the two values read apart.
        const std::size_t to = values[0].rfind(" to ");
        const std::size_t from = values[0].rfind(", ", to);
        ASSERT_NE(to, std::string::npos);
        EXPECT_NE(values[0].substr(from + 2, to - from - 2), values[0].substr(to + 4)) << values[0];
        EXPECT_NEAR(d.SewerLines[moved].Len, movedLength + 0.001f, 1e-4);
    }
}

}  // namespace
}  // namespace talvo::app
