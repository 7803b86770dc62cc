// The output report and the depth report: their layouts line by line on
// the designed sample, the worked examples of the depth bands, and where
// the files go (and do not go).

#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cad/dxf/dxf_io.h"
#include "cad/procedures/drawing_stamp.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/config_file.h"
#include "model/field_catalogue.h"
#include "model/network_line_name.h"
#include "tables/depth_report.h"
#include "tables/output_report.h"
#include "tables/report_file.h"
#include "tables/tests/designed_sample.h"

namespace talvo::tables {
namespace {

namespace fs = std::filesystem;
using testing::DesignedSample;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "every line ends in CR LF";
    return lines;
}

std::string Pad(std::string s, std::size_t width) {
    s.resize(std::max(s.size(), width), ' ');
    return s;
}

// ---------------------------------------------------------------- output report

class OutputReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::ScratchDir("output-report");
        ASSERT_NO_FATAL_FAILURE(sample.Build(folder));
        model::ApplyDefaultColumnSets(sample.data().OutputConfig);
        sample.data().ConfigPath.clear();   // the column sets in memory
    }
    bool Write() {
        return WriteOutputFile(sample.data(), sample.doc, sample.bench->reporter, sample.bench->prompter);
    }

    fs::path folder;
    DesignedSample sample;
};

TEST_F(OutputReportTest, PagesTablesAndRowsFollowTheLayout) {
    model::ProjectData& d = sample.data();
    d.OutputConfig.LinesPerPage() = 20;
    d.OutputConfig.DividerFlag() = 1;
    cad::StampLastDate(*sample.doc, [] { return std::string("2026-12-14 09:05:00"); });
    ASSERT_TRUE(Write()) << sample.bench->prompter.MessageTexts().front();
    EXPECT_EQ(sample.bench->reporter.logLines.back(), "Out to file...");
    const std::vector<std::string> lines = SplitCrLf(ReadFile(folder / "town-network.prn"));

    const int n = d.LineCount;
    const std::vector<std::int32_t> order = BranchOrder(d);
    model::ColumnCells cells = model::MakeFieldCells();
    std::size_t at = 0;
    auto next = [&]() -> const std::string& {
        static const std::string none = "<end of file>";
        return at < lines.size() ? lines[at++] : none;
    };
    EXPECT_EQ(next(), "Last Set date : 2026-12-14 09:05");
    int page = 1;
    for (int t = 1; t <= 5; ++t) {
        std::vector<int> fields, widths;
        for (int i = 1; i <= 20; ++i)
            if (int f = std::abs(d.OutputConfig.At(t - 1, i)); (f >= 1 && f <= 58) || (f >= 107 && f <= 119)) {
                fields.push_back(f);
                static const std::set<int> narrow = {3,  5,  6,  7,  8,  10, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24,
                                                     27, 28, 29, 30, 31, 32, 34, 35, 40, 43, 44, 45, 58, 107, 108};
                widths.push_back(narrow.count(f) ? 7 : 9);
            }
        std::string rule = "------", equals = "======", head1 = "No.   ", head2 = " #    ";
        for (std::size_t j = 0; j < fields.size(); ++j) {
            const std::size_t w = static_cast<std::size_t>(widths[j]);
            rule += std::string(w, '-');
            equals += std::string(w, '=');
            head1 += fields[j] <= 100 ? cells[static_cast<std::size_t>(fields[j])].Head1.Str().substr(0, w) : std::string(w, ' ');
            head2 += fields[j] <= 100 ? cells[static_cast<std::size_t>(fields[j])].Head2.Str().substr(0, w) : std::string(w, ' ');
        }
        auto header = [&] {
            EXPECT_EQ(next(), "TOWN STORM SEWER");
            EXPECT_EQ(next(), Pad("Output File: town-network.prn", 42) + "     Page " +
                                  common::PrintNumberText(page));
            // "Connect%= 100 " fills its zone: the next item goes to the zone after.
            EXPECT_EQ(next(), Pad(Pad(" Lpcd=", 14) + "Connect%= 100 ", 42) + "Mincover= 0 ");
            EXPECT_EQ(next(), equals);
            EXPECT_EQ(next(), head1);
            EXPECT_EQ(next(), head2);
            EXPECT_EQ(next(), rule);
        };
        header();
        for (int p = 1; p <= n; ++p) {
            std::string row = Pad(std::to_string(p), 6);
            for (std::size_t j = 0; j < fields.size(); ++j) {
                const std::size_t w = static_cast<std::size_t>(widths[j]);
                if (fields[j] > 100) {
                    row += std::string(w, ' ');
                    continue;
                }
                model::FormatField(d, fields[j], order[static_cast<std::size_t>(p - 1)], cells);
                row += cells[static_cast<std::size_t>(fields[j])].Value.Str().substr(0, w);
            }
            EXPECT_EQ(next(), row) << "table " << t << " row " << p;
            if (p % 5 == 0 && p % 20 != 0 && p < n) {
                EXPECT_EQ(next(), rule) << "divider after row " << p;
            }
            if (p % 20 == 0) {
                EXPECT_EQ(next(), rule);
                EXPECT_EQ(next(), "\f");
                ++page;
                header();
            }
            if (p == n) {
                EXPECT_EQ(next(), rule);
            }
        }
    }
    EXPECT_EQ(at, lines.size());
    EXPECT_EQ(page, 1 + 5 * (n / 20));
}

TEST_F(OutputReportTest, BranchOrderListsEachBranchFromItsHead) {
    // Three branches: B (lines 1, 2) enters A's line 4 from the side; A is
    // lines 3, 4, 5; a second head named A (line 6) follows line 3 by number.
    model::ProjectData d;
    d.AllocateLines(6, 6);
    d.LineCount = 6;
    auto set = [&](int i, const char* lat, int down, int up) {
        d.SewerLines[static_cast<std::size_t>(i)].LatName = lat;
        d.LineLinks[static_cast<std::size_t>(i)].Down = down;
        d.LineLinks[static_cast<std::size_t>(i)].Up = up;
    };
    set(1, "B", 2, 0);
    set(2, "B", 4, 1);
    set(3, "A", 4, 0);
    set(4, "A", 5, 3);
    set(5, "A", 0, 4);
    set(6, "A", 0, 0);
    EXPECT_EQ(BranchOrder(d), (std::vector<std::int32_t>{3, 4, 5, 6, 1, 2}));
    // A cycle of main upstream lines still lists every line once.
    set(1, "C", 2, 2);
    set(2, "C", 1, 1);
    EXPECT_EQ(BranchOrder(d), (std::vector<std::int32_t>{3, 4, 5, 6, 1, 2}));
}

TEST_F(OutputReportTest, ALastRowEndingAPageClosesWithAFullHeaderAndARule) {
    model::ProjectData& d = sample.data();
    for (int t = 0; t < 5; ++t)
        for (int i = 1; i <= 20; ++i) d.OutputConfig.At(t, i) = 0;
    d.OutputConfig.At(0, 1) = 1;
    d.OutputConfig.LinesPerPage() = static_cast<std::int16_t>(d.LineCount);
    d.OutputConfig.DividerFlag() = 0;
    const std::vector<std::string> lines = SplitCrLf(OutputReportText(d, "x.prn", ""));
    // Table1: header, rows, rule, FF, header, rule; the other (empty) sets: header, rows, ...
    const std::size_t end = 7 + static_cast<std::size_t>(d.LineCount);
    ASSERT_GT(lines.size(), end + 17);
    EXPECT_EQ(lines[0], "TOWN STORM SEWER");
    EXPECT_EQ(lines[end], "---------------");
    EXPECT_EQ(lines[end + 1], "\f");
    EXPECT_EQ(lines[end + 3].substr(28), "     Page  2 ");
    EXPECT_EQ(lines[end + 8], "---------------");   // the header's own rule
    EXPECT_EQ(lines[end + 9], "---------------");   // and the table's last
    EXPECT_EQ(lines[end + 10], "TOWN STORM SEWER");
    EXPECT_EQ(lines[end + 11].substr(28), "     Page  2 ");   // pages run through the file
    EXPECT_EQ(lines[end + 17], "1     ");                      // a set without columns: row numbers only
}

// A configuration file of zeros holds no column sets: the report is the one
// of the default sets, not five tables of row numbers alone, and the log
// names the records it replaced.
TEST_F(OutputReportTest, AConfigurationOfZerosReportsTheDefaultColumnsAndSaysSo) {
    model::ProjectData& d = sample.data();
    ASSERT_TRUE(Write());
    const std::string withDefaults = ReadFile(folder / "town-network.prn");

    d.ConfigPath = (folder / "talvo.cfg").string();
    std::ofstream(d.ConfigPath, std::ios::binary) << std::string(model::kConfigLayoutBytes, '\0');
    d.OutputConfig = {};
    sample.bench->reporter.logLines.clear();
    ASSERT_TRUE(Write());
    EXPECT_EQ(ReadFile(folder / "town-network.prn"), withDefaults);
    EXPECT_EQ(sample.bench->reporter.logLines,
              (std::vector<std::string>{"Configuration file " + d.ConfigPath +
                                            ": output columns 1 to 20 (records 41 to 60) hold no values: default "
                                            "output columns used for them",
                                        "Out to file..."}));
}

// After a load of one package the report holds its lines only, under the
// drawing's report name: every page header says whose lines they are.
TEST_F(OutputReportTest, AReportOfOnePackageNamesItInEveryPageHeader) {
    model::ProjectData& d = sample.data();
    d.LoadedPackage = "2";
    d.OutputConfig.LinesPerPage() = 20;
    ASSERT_TRUE(Write()) << sample.bench->prompter.MessageTexts().front();
    int headers = 0, page = 0;
    for (const std::string& line : SplitCrLf(ReadFile(folder / "town-network.prn"))) {
        if (line.rfind("Output File:", 0) != 0) continue;
        ++headers;
        const int shown = std::stoi(line.substr(line.find("Page ") + 5));
        EXPECT_GE(shown, page);
        page = shown;
        EXPECT_EQ(line, Pad(Pad("Output File: town-network.prn", 42) + "(lines of package 2 only)", 70) +
                            "     Page " + common::PrintNumberText(page));
    }
    EXPECT_EQ(headers, 5 * (1 + d.LineCount / 20));
}

TEST_F(OutputReportTest, ReportNamesNeverLeaveTheDrawingsFolder) {
    EXPECT_EQ(OutputReportFileName("Plan A.dwg"), "Plan A.prn");
    EXPECT_EQ(OutputReportFileName("town.v2.dxf"), "town.prn");
    EXPECT_EQ(OutputReportFileName("plan"), "plan.prn");

    // A drawing without a dot in its name.
    sample.doc->SaveAs(folder / "plan");
    ASSERT_TRUE(Write());
    EXPECT_TRUE(fs::exists(folder / "plan.prn"));
    EXPECT_FALSE(fs::exists(folder / "prn"));

    // A drawing never saved has no folder: told, nothing written anywhere.
    cad::CadDoc& fresh = sample.app.NewDocument();
    EXPECT_FALSE(WriteOutputFile(sample.data(), &fresh, sample.bench->reporter, sample.bench->prompter));
    EXPECT_NE(sample.bench->prompter.MessageTexts().back().find("has not been saved"), std::string::npos);
    EXPECT_THROW(ReportPathBeside(*sample.doc, "../x.prn"), std::runtime_error);
    EXPECT_THROW(ReportPathBeside(*sample.doc, ".prn"), std::runtime_error);
}

// The program started in the drawing's folder with the drawing's bare
// name: the drawing has that folder, and its report goes beside it even
// after the working folder changed.
TEST_F(OutputReportTest, ADrawingOpenedByARelativePathWritesItsReportBesideItself) {
    const fs::path started = fs::current_path();
    fs::current_path(folder);
    cad::CadApp host;
    cad::CadDoc& opened = host.Open("town-network.dxf");
    fs::current_path(started);
    EXPECT_EQ(opened.Path(), folder);
    EXPECT_EQ(opened.Name(), "town-network.dxf");
    fs::remove(folder / "town-network.prn");
    EXPECT_TRUE(WriteOutputFile(sample.data(), &opened, sample.bench->reporter, sample.bench->prompter))
        << sample.bench->prompter.MessageTexts().size() << " messages";
    EXPECT_TRUE(fs::exists(folder / "town-network.prn"));
    EXPECT_FALSE(fs::exists(started / "town-network.prn"));
}

// A report that cannot be written is said in a box and in the log, and
// leaves no file: its name taken by a folder, which the rename cannot
// replace, or its folder a file, which stops root as well.
TEST_F(OutputReportTest, AFailedWriteIsToldInABoxAndTheLogAndLeavesNoReport) {
    fs::create_directories(folder / "town-network.prn" / "inside");
    std::ofstream(folder / "notes") << "a file";
    cad::CadDoc inFile(cad::MakeNewDrawing(), folder / "notes" / "town-network.dxf");
    struct Case {
        const char* what;
        cad::CadDoc* doc;
        const char* reason;
    } const cases[] = {
        {"its name taken by a folder", sample.doc, "cannot replace the file"},
        {"its folder a file", &inFile, "Not a directory"},
    };
    for (const Case& c : cases) {
        sample.bench->prompter.shown.clear();
        sample.bench->reporter.logLines.clear();
        EXPECT_FALSE(WriteOutputFile(sample.data(), c.doc, sample.bench->reporter, sample.bench->prompter)) << c.what;
        ASSERT_EQ(sample.bench->prompter.MessageTexts().size(), 1u) << c.what;
        const std::string box = sample.bench->prompter.MessageTexts().front();
        EXPECT_NE(box.find("town-network.prn"), std::string::npos) << box;
        EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        EXPECT_EQ(sample.bench->reporter.logLines, std::vector<std::string>{"Out to file: no report written: " + box});
        EXPECT_EQ(sample.bench->reporter.progress, 0);
    }
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A value that does not fit its column (a ground level of 1E30 printed to
// the centimetre) names the line and the column, in the box and the log;
// the report is written whole or not at all, so the earlier one stays.
TEST_F(OutputReportTest, AValueTooLargeToPrintNamesItsLineAndTheEarlierReportStays) {
    ASSERT_TRUE(Write());
    const fs::path report = folder / "town-network.prn";
    const std::string earlier = ReadFile(report);
    model::SewerLine& s = sample.data().SewerLines[5];
    s.GrUp = 1e30f;
    sample.bench->reporter.logLines.clear();

    EXPECT_FALSE(Write());
    ASSERT_EQ(sample.bench->prompter.MessageTexts().size(), 1u);
    const std::string box = sample.bench->prompter.MessageTexts().front();
    // The column by the header the report prints over it, and no number of
    // the program's own.
    const model::ColumnCells heads = model::MakeFieldCells();
    const std::string column = std::string(common::Trim(heads[37].Head1.View())) + " " +
                               std::string(common::Trim(heads[37].Head2.View()));
    EXPECT_EQ(box, "The " + column + " of " + model::NameOfLineRecord(s, 5) +
                       " is too large to print in its column of the report; an earlier report stays as it was: no "
                       "report written");
    EXPECT_EQ(sample.bench->reporter.logLines,
              std::vector<std::string>{"Out to file: no report written: " +
                                       box.substr(0, box.size() - std::string(": no report written").size())});
    EXPECT_EQ(ReadFile(report), earlier);
    EXPECT_EQ(sample.bench->reporter.progress, 0);
}

// ---------------------------------------------------------------- depth report

// A project with one diameter row and one canal row and the given lines.
struct DepthCase {
    model::ProjectData d;
    DepthCase() {
        d.AllocateLines(8, 8);
        d.DiaCount = 2;
        d.DiaTable[1].Dia = 200;
        d.DiaTable[1].BaseDepth = 1;
        d.DiaTable[2].Dia = 300;
        d.DiaTable[2].BaseDepth = 1;
        d.CanalCount = 1;
        d.CanalTable[1].BedWidth = 1;
        d.CanalTable[1].BaseDepth = 1;
    }
    // A line whose ground lies at 100 and whose end depths are `up` and `down`.
    void Add(float dia, float len, float up, float down, const char* status = "", const char* conduit = "") {
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(++d.LineCount)];
        s.St1 = "M" + std::to_string(d.LineCount);
        s.St2 = "M" + std::to_string(d.LineCount + 1);
        s.Dia = dia;
        s.Len = len;
        s.GrUp = s.GrDown = 100;
        s.InvUp = 100 - up;
        s.InvDown = 100 - down;
        s.Status = status;
        s.Conduit = conduit;
    }
};

TEST(DepthReport, MeanDepthsAreThoseOfTheBandEachPartLiesIn) {
    DepthCase c;
    c.Add(250, 100, 1.5f, 3.5f);   // the worked example: counts in the 300 mm row
    const DepthSummary s = SummariseDepths(c.d, false);
    ASSERT_EQ(s.rows.size(), 2u);
    const DepthRow& r = s.rows[1];
    EXPECT_FLOAT_EQ(r.Len[1], 25);
    EXPECT_FLOAT_EQ(r.Len[2], 50);
    EXPECT_FLOAT_EQ(r.Len[3], 25);
    EXPECT_FLOAT_EQ(r.MeanDepth(1), 1.75f);
    EXPECT_FLOAT_EQ(r.MeanDepth(2), 2.5f);    // the band from 2 to 3 m
    EXPECT_FLOAT_EQ(r.MeanDepth(3), 3.25f);   // from 3 m to the deep end at 3.5 m
    EXPECT_FLOAT_EQ(r.TotalLen, 100);
    EXPECT_EQ(DepthLogLines(s), (std::vector<std::string>{
                                    "Dia = 200           Base Depth(m)= 1", "Total Len200= 0 m",
                                    "Dia = 300           Base Depth(m)= 1", "L= 25 Depth= 1.75", "L= 50 Depth= 2.50",
                                    "L= 25 Depth= 3.25", "Total Len300= 100 m"}));

    struct Band {
        float up, down, len;
        int band;
        float bandLen, mean;
    };
    const Band cases[] = {
        {6.5f, 7.5f, 40, 7, 20, 7.25f},   // B + 5.5 .. B + 6.5: band 8 from B + 6
        {6.5f, 7.5f, 40, 6, 20, 6.75f},
        {6, 9, 90, 7, 60, 8},             // B + 5 .. B + 8
        {6, 9, 90, 6, 30, 6.5f},
        {0.5f, 0.8f, 30, 0, 30, 0.65f},   // wholly above the base depth
    };
    for (const Band& b : cases) {
        DepthCase one;
        one.Add(200, b.len, b.up, b.down);
        const DepthRow row = SummariseDepths(one.d, false).rows[0];
        EXPECT_FLOAT_EQ(row.Len[static_cast<std::size_t>(b.band)], b.bandLen) << b.up << ".." << b.down;
        EXPECT_NEAR(row.MeanDepth(b.band), b.mean, 1e-4) << b.up << ".." << b.down;
    }

    DepthCase canal;
    canal.Add(1, 50, 1.2f, 1.7f, "", "r1");
    const DepthRow cr = SummariseDepths(canal.d, true).rows[0];
    EXPECT_FLOAT_EQ(cr.Len[1], 30);
    EXPECT_NEAR(cr.MeanDepth(1), 1.35, 1e-4);
    EXPECT_FLOAT_EQ(cr.Len[2], 20);
    EXPECT_NEAR(cr.MeanDepth(2), 1.6, 1e-4);
    // Codes are read in either case and left as typed.
    EXPECT_EQ(canal.d.SewerLines[1].Conduit.View(), "r1  ");
}

TEST(DepthReport, ExistingAndAbandonedLinesCountAsTheLettersSay) {
    DepthCase c;
    c.Add(300, 10, 2, 2, "e");    // existing: exist and total, raises the last row
    c.Add(200, 20, 2, 2, "F");    // counted nowhere
    c.Add(200, 40, 2, 2, "EF");   // existing length only
    c.Add(500, 80, 2, 2);         // larger than every row: nowhere
    const DepthSummary s = SummariseDepths(c.d, false);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_FLOAT_EQ(s.rows[0].ExistLen, 40);
    EXPECT_FLOAT_EQ(s.rows[0].TotalLen, 0);
    EXPECT_FLOAT_EQ(s.rows[1].ExistLen, 10);
    EXPECT_FLOAT_EQ(s.rows[1].TotalLen, 10);
    for (const DepthRow& r : s.rows)
        for (float l : r.Len) EXPECT_EQ(l, 0);
    EXPECT_EQ(c.d.SewerLines[1].Status.Trimmed(), "e");
}

// A line no row serves (without size, or with a size beyond the table) is
// counted under no size: the report and the log list it apart.
TEST(DepthReport, LinesNoRowServesAreListedApart) {
    DepthCase c;
    c.Add(200, 100, 1, 3);
    c.Add(0, 54, 1, 3);
    c.Add(0, 46, 2, 2);
    c.Add(500, 80, 2, 2);
    const DepthSummary s = SummariseDepths(c.d, false);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_FLOAT_EQ(s.rows[0].TotalLen, 100) << "the 200 mm row holds its own line alone";
    float banded = 0;
    for (float l : s.rows[0].Len) banded += l;
    EXPECT_FLOAT_EQ(banded, 100);
    const std::string without = "Without size: 2 lines, 100 m, in no row above: M2-M3, M3-M4";
    const std::string beyond = "Size beyond the table: 1 line, 80 m, in no row above: M4-M5 (500)";
    const std::vector<std::string> log = DepthLogLines(s);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], without);
    EXPECT_EQ(log.back(), beyond);
    const std::vector<std::string> file = SplitCrLf(DepthReportText(s));
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(file[file.size() - 3], without);
    EXPECT_EQ(file[file.size() - 2], beyond);
    EXPECT_EQ(file.back(), "\f");
}

TEST(DepthReport, FileLayoutPutsEachNumberInItsPrintZone) {
    DepthCase c;
    c.d.DiaCount = 1;
    c.d.DiaTable[1].BaseDepth = 0.5f;
    c.Add(200, 100, 1, 3);
    const std::vector<std::string> lines = SplitCrLf(DepthReportText(SummariseDepths(c.d, false)));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], std::string(168, '-'));
    EXPECT_EQ(lines[1], std::string(45, ' ') + "Summery of Pipe Length  in Depth (m)");
    EXPECT_EQ(lines[2], std::string(14, ' ') + std::string(125, '-') + std::string(12, ' ') + "Exist" +
                            std::string(8, ' ') + "Total");
    EXPECT_EQ(lines[3], "(mm)   (m)                d<dp        d<dp+1        d<dp+2        d<dp+3          d<dp+4  "
                        "      d<dp+5         d<dp6           d>dp6");
    EXPECT_EQ(lines[4], std::string(167, '-'));
    // 1 m .. 3 m below ground over bands from 0.5 m: 25 m in 1.5..2.5, 50 m... per metre.
    std::string row = Pad(" 200 ", 14) + Pad(" .5 ", 14) + Pad(" 0 ", 14) + Pad(" 25 ", 14) + Pad(" 50 ", 14) +
                      Pad(" 25 ", 14);
    for (int k = 0; k < 4; ++k) row += Pad(" 0 ", 14);
    row += Pad(" 0 ", 14) + " 100 ";
    EXPECT_EQ(lines[5], row);
    std::string dep = Pad("    DEP        ", 28) + Pad(" 0 ", 14) + Pad(" 1.25 ", 14) + Pad(" 2 ", 14) +
                      Pad(" 2.75 ", 14);
    for (int k = 0; k < 3; ++k) dep += Pad(" 0 ", 14);
    dep += " 0 ";
    EXPECT_EQ(lines[6], dep);
    EXPECT_EQ(lines[7], "\f");
}

TEST_F(OutputReportTest, DepthReportOfTheDesignLandsBesideTheDrawing) {
    model::ProjectData& d = sample.data();
    ASSERT_TRUE(WriteDepthReport(d, sample.doc, sample.bench->reporter, sample.bench->prompter));
    const std::vector<std::string> lines = SplitCrLf(ReadFile(folder / "town-network.out"));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines.back(), "\f");
    // Per reported row, bands and existing length make up the total length.
    double total = 0;
    for (std::size_t i = 5; i + 1 < lines.size(); i += 2) {
        ASSERT_EQ(lines[i + 1].substr(0, 15), "    DEP        ");
        std::vector<double> v;
        for (std::size_t col = 0; col < lines[i].size(); col += 14) v.push_back(std::stod(lines[i].substr(col, 14)));
        ASSERT_EQ(v.size(), 12u) << lines[i];
        double bands = v[10];
        for (int k = 2; k < 10; ++k) bands += v[static_cast<std::size_t>(k)];
        EXPECT_NEAR(bands, v[11], 0.05 * 8) << lines[i];
        total += v[11];
    }
    double length = 0;
    for (int i = 1; i <= d.LineCount; ++i) length += d.SewerLines[static_cast<std::size_t>(i)].Len;
    EXPECT_NEAR(total, length, 0.01);
    EXPECT_EQ(sample.bench->reporter.logLines.front(), "Length of Pipe in Depth :");

    // With the project named, the report takes its name.
    d.Settings.ProjectName = "job42";
    ASSERT_TRUE(WriteDepthReport(d, sample.doc, sample.bench->reporter, sample.bench->prompter));
    EXPECT_TRUE(fs::exists(folder / "job42.out"));
    fs::remove(folder.parent_path() / "job42.out");
    d.Settings.ProjectName = "../job42";
    EXPECT_FALSE(WriteDepthReport(d, sample.doc, sample.bench->reporter, sample.bench->prompter));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "job42.out"));
    // A report that cannot be written is said in a box and in the log,
    // which still gets the figures.
    fs::create_directories(folder / "blocked.out" / "inside");
    d.Settings.ProjectName = "blocked";
    sample.bench->reporter.logLines.clear();
    EXPECT_FALSE(WriteDepthReport(d, sample.doc, sample.bench->reporter, sample.bench->prompter));
    const std::string box = sample.bench->prompter.MessageTexts().back();
    EXPECT_NE(box.find("blocked.out"), std::string::npos) << box;
    ASSERT_GE(sample.bench->reporter.logLines.size(), 2u);
    EXPECT_EQ(sample.bench->reporter.logLines[0], "Depth report: no report written: " + box);
    EXPECT_EQ(sample.bench->reporter.logLines[1], "Length of Pipe in Depth :");
}

}  // namespace
}  // namespace talvo::tables
