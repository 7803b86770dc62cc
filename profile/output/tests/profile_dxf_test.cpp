// The profile DXF file: its entity lines, its framing, the export commands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "profile/output/output_commands.h"
#include "profile/plotter/dxf_target.h"
#include "profile/output/profile_dxf.h"
#include "profile/output/tests/output_fixture.h"

namespace talvo::profile::output {
namespace {

using testing::OutputBench;

// Ends each item with CR LF, the last one included, so a comparison with whole output also checks
// the final line break and every blank around a value.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) (s += l) += "\r\n";
    return s;
}

// The plotter's DXF target writes the entities into the framed file.
std::string Entities(const std::function<void(plotter::DxfTarget&)>& draw, DxfOffsets o = {}) {
    // Collects bare entities in memory, with no header or footer around them. The offsets reach
    // the target through the view, as in the sheet driver below.
    std::ostringstream out;
    ProfileView view;
    view.DxfOffsetX = o.x;
    view.DxfOffsetY = o.y;
    plotter::DxfTarget t(out, view);
    draw(t);
    // The text is taken while the target still exists, so each drawing call must have handed its
    // output to the stream by then; output held back until destruction would be lost here.
    return out.str();
}

// Coordinates are written times ten: x 3.5 becomes 35 and y 2 becomes 20. Colour 7 serves as both
// the layer name and the colour number.
TEST(ProfileDxf, LineOfTheWorkedExample) {
    EXPECT_EQ(Entities([](plotter::DxfTarget& t) { t.Line(1, 2, 3.5, 2, 7, ""); }),
              Lines({" 0 ", "LINE", " 8 ", "7", " 62 ", " 7", " 10 ", " 10 ", " 20 ", " 20 ", " 30 ", " 0 ", " 11 ",
                     " 35 ", " 21 ", " 20 ", " 31 ", " 0 "}));
}

// The layer and colour depend on the arguments: colour 4 keeps layer 4 but is written as 30, a
// named line type moves the line to layer S, and colour 0 leaves out the 62 pair altogether.
TEST(ProfileDxf, LineColoursAndTypes) {
    const std::string l4 = Entities([](plotter::DxfTarget& t) { t.Line(0, 0, 1, 1, 4, ""); });
    EXPECT_NE(l4.find(" 8 \r\n4\r\n 62 \r\n 30\r\n"), std::string::npos);
    const std::string ld = Entities([](plotter::DxfTarget& t) { t.Line(0, 0, 1, 1, 2, "DOT"); });
    EXPECT_NE(ld.find(" 8 \r\nS\r\n"), std::string::npos);
    EXPECT_NE(ld.find(" 6 \r\nDOT\r\n"), std::string::npos);
    EXPECT_EQ(Entities([](plotter::DxfTarget& t) { t.Line(0, 0, 1, 1, 0, ""); }).find(" 62 "), std::string::npos);
    // The offset is added after the scaling: y 0.05 becomes 0.5 and then 800.5. For x, -0.3
    // becomes -3, with the minus sign standing where a positive number has its leading blank.
    EXPECT_NE(Entities([](plotter::DxfTarget& t) { t.Line(-0.3, 0.05, 1, 1, 1, ""); }, {0, 800})
                  .find(" 10 \r\n-3 \r\n 20 \r\n 800.5 \r\n"),
              std::string::npos);
}

TEST(ProfileDxf, TextAsWritten) {
    // The leading blanks of the text are dropped, the height 0.25 is scaled to 2.5 like a
    // coordinate, and the style comes out as STANDARD although ROMANS was asked for.
    EXPECT_EQ(Entities([](plotter::DxfTarget& t) { t.Text(1, 2, 7, 0.25, 90, "ROMANS", "   MH-12"); }),
              Lines({" 0 ", "TEXT", " 8 ", "7", " 62 ", " 7 ", " 10 ", " 10 ", " 20 ", " 20 ", " 30 ", " 0 ", " 50 ",
                     " 90 ", " 7 ", "STANDARD", " 40 ", " 2.5 ", " 1 ", "MH-12"}));
    EXPECT_EQ(Entities([](plotter::DxfTarget& t) { t.Text(0, 0, 0, 0.3, 0, "", "x"); }).find(" 62 "),
              std::string::npos);
}

TEST(ProfileDxf, TextNeverBreaksTheFile) {
    const std::string t =
        Entities([](plotter::DxfTarget& t) { t.Text(0, 0, 3, 0.3, 0, "", "two\r\nlines\t\x01 end"); });
    // DXF alternates a code line with a value line, so a line break let through from the text
    // would shift every pair after it. Ten pairs make exactly 20 line ends.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 20);   // ten pairs, no more
}

// The number forms a target keeps outlive it: a later target on the same
// thread, whose values meet forms of other values in the same slots, writes
// what a target on a fresh thread writes.
TEST(ProfileDxf, KeptNumberFormsWriteWhatAFreshTargetWrites) {
    // Each call makes a new target and draws 20000 lines and texts whose coordinates keep
    // changing, so many different values pass through the kept forms. The shift gives two drawings
    // with different numbers.
    const auto draw = [](double shift) {
        return Entities([shift](plotter::DxfTarget& t) {
            for (int i = 0; i < 20000; ++i) {
                const double x = i * 0.37 + shift, y = -i * 1.0001 - shift;
                t.Line(x, y, x + 0.1, std::trunc(y), i % 9, "");
                t.Text(y, x, 7, 0.25 + i * 1e-7, i % 360, "", "t");
            }
        });
    };
    std::string fresh, freshOther;
    // The new thread draws shift 0 and then 1.5; this thread goes the other way round, so the two
    // meet different leftovers. The join comes before the comparisons because the thread fills
    // both strings by reference.
    std::thread([&] {
        fresh = draw(0);
        freshOther = draw(1.5);
    }).join();
    EXPECT_EQ(draw(1.5), freshOther);
    EXPECT_EQ(draw(0), fresh);
    // Guards the test itself: if both shifts gave the same text, the two comparisons above could
    // not show a stale form being reused.
    EXPECT_NE(fresh, freshOther);
}

// A profile view stand-in: every sheet is one line and one text.
struct FakeView {
    // The test sets these fields to steer the driver, and reads `plotted` to see which sheets were
    // drawn, in what order and at which offsets.
    std::int32_t sheets = 3;
    std::int32_t shown = 0;
    bool failWrite = false;
    std::vector<std::pair<std::int32_t, DxfOffsets>> plotted;

    // The callbacks keep a pointer to this object, so it must outlive the driver and stay where it
    // is. In return, a field changed after this call, such as failWrite, still takes effect.
    SheetDriver Driver() {
        SheetDriver d;
        d.sheetCount = [this] { return sheets; };
        d.chooseSheet = [this](std::int32_t i) { shown = i; };
        d.plotDxf = [this](std::ostream& out, const DxfOffsets& o, const std::vector<std::string>&) {
            plotted.emplace_back(shown, o);
            ProfileView view;
            view.DxfOffsetX = o.x;
            view.DxfOffsetY = o.y;
            plotter::DxfTarget t(out, view);
            t.Line(0, 0, 10, 0, 7, "");
            t.Text(0, 1, 3, 0.3, 0, "", "SHEET");
            // The entities are written first and the stream is marked bad afterwards, while the
            // returned report stays at its defaults. The stream state is therefore the only sign
            // of failure the exporter gets.
            if (failWrite) out.setstate(std::ios::badbit);
            return SheetPlotReport{};
        };
        d.sheetLabel = [] { return std::string(" 0"); };
        return d;
    }
};

TEST(ExportDxf, OneSheetThenAllSheetsEachFromTheOrigin) {
    OutputBench b;
    const auto dir = testing::TempDir("export");
    FakeView view;
    SheetDriver driver = view.Driver();
    model::CommandContext ctx = b.Context();
    b.prompter.files.push_back((dir / "one.dxf").string());
    const DxfExportResult one = ExportProfileDxf({b.reporter, b.prompter, b.esc}, driver, false);
    ASSERT_TRUE(one.written);
    EXPECT_EQ(b.prompter.prompts.back(), "Save DXF");
    const std::string text = testing::ReadFile(dir / "one.dxf");
    EXPECT_EQ(text.substr(0, kDxfHeader.size()), kDxfHeader);
    EXPECT_EQ(text.substr(text.size() - kDxfFooter.size()), kDxfFooter);

    // Two runs on the same driver show that offsets do not carry over: sheets 0, 1 and 2 must lie
    // at y 0, 800 and 1600 both times, and the two files must be identical.
    for (int run = 0; run < 2; ++run) {
        view.plotted.clear();
        b.prompter.files.push_back((dir / ("all" + std::to_string(run) + ".dxf")).string());
        const DxfExportResult all = ExportProfileDxf({b.reporter, b.prompter, b.esc}, driver, true);
        ASSERT_TRUE(all.written);
        EXPECT_EQ(all.sheets, 3);
        ASSERT_EQ(view.plotted.size(), 3u);
        for (std::int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(view.plotted[i].first, i);
            EXPECT_EQ(view.plotted[i].second.y, 800.0 * i) << "run " << run;
            EXPECT_EQ(view.plotted[i].second.x, 0);
        }
    }
    EXPECT_EQ(testing::ReadFile(dir / "all0.dxf"), testing::ReadFile(dir / "all1.dxf"));
    std::string report;
    EXPECT_EQ(testing::CheckDxf(dir / "all0.dxf", report, "--expect-type LINE=3 --expect-type TEXT=3"), 0) << report;
}

TEST(ExportDxf, CancelAndDeclinedOverwriteWriteNothing) {
    OutputBench b;
    const auto dir = testing::TempDir("export-cancel");
    FakeView view;
    SheetDriver driver = view.Driver();
    model::CommandContext ctx = b.Context();
    EXPECT_FALSE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, driver, true).written);   // the dialog cancelled
    // Nothing may be plotted before the file name and the overwrite question are settled, so both
    // refusals leave this list empty.
    EXPECT_TRUE(view.plotted.empty());
    std::ofstream(dir / "old.dxf") << "old";
    b.prompter.files.push_back((dir / "old.dxf").string());
    b.prompter.answers.push_back(cad::Answer::No);
    EXPECT_FALSE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, driver, false).written);
    EXPECT_EQ(b.prompter.shown.back().text, " Overwrite ?");
    EXPECT_EQ(b.prompter.shown.back().buttons, cad::Buttons::YesNo);
    EXPECT_EQ(testing::ReadFile(dir / "old.dxf"), "old");
    EXPECT_TRUE(view.plotted.empty());
}

// A file of many buffers, written in pieces of every size with a flush
// between some of them, comes out whole and in order; one abandoned on the
// way leaves nothing, and the file it would have replaced stays.
TEST(ProfileDxfFile, ManyBuffersArriveInOrderOrNotAtAll) {
    const auto dir = testing::TempDir("dxf-file-buffers");
    std::string expected(kDxfHeader);
    {
        ProfileDxfFile file(dir / "big.dxf");
        // Pieces carry 0 to 96 letters after their number, so their ends fall at shifting places
        // in the buffers. Together they come to about 3.29 million bytes, just over the 3 MiB
        // asserted below.
        for (int i = 0; i < 60000; ++i) {
            const std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26) + "\r\n";
            file.Stream() << piece;
            expected += piece;
            if (i % 1000 == 0) file.Stream().flush();
        }
        ASSERT_FALSE(file.Failed());
        file.Close();
    }
    expected += kDxfFooter;
    ASSERT_GT(expected.size(), std::size_t{3} << 20);
    EXPECT_TRUE(testing::ReadFile(dir / "big.dxf") == expected);

    {
        ProfileDxfFile file(dir / "big.dxf");
        // Four million bytes go into the stream before the file is abandoned, so the earlier
        // big.dxf survives only if output is kept apart from it until Close.
        for (int i = 0; i < 40000; ++i) file.Stream() << std::string(100, 'x');
        file.Abandon();
    }
    EXPECT_TRUE(testing::ReadFile(dir / "big.dxf") == expected);
    // One directory entry means that big.dxf is alone and no working file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

// The file replaced may be small or large (a large one is let go of
// aside): either way the target then holds the new file alone.
TEST(ProfileDxfFile, ReplacesSmallAndLargeFilesWhole) {
    const auto dir = testing::TempDir("dxf-file-replace");
    for (const std::size_t old : {std::size_t{3}, std::size_t{17} << 20}) {
        std::ofstream(dir / "x.dxf", std::ios::binary) << std::string(old, 'o');
        ASSERT_EQ(std::filesystem::file_size(dir / "x.dxf"), old);
        ProfileDxfFile file(dir / "x.dxf");
        file.Stream() << "entities";
        file.Close();
        // The file object is still alive here, so Close itself, not the destructor, must have put
        // the finished file in place and removed whatever was set aside.
        EXPECT_EQ(testing::ReadFile(dir / "x.dxf"), std::string(kDxfHeader) + "entities" + std::string(kDxfFooter));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    }
}

TEST(ExportDxf, AWriteErrorIsReportedAndLeavesTheOldFile) {
    OutputBench b;
    const auto dir = testing::TempDir("export-fail");
    FakeView view;
    view.failWrite = true;
    SheetDriver driver = view.Driver();
    model::CommandContext ctx = b.Context();
    std::ofstream(dir / "keep.dxf") << "old";
    b.prompter.files.push_back((dir / "keep.dxf").string());
    // Overwriting is agreed to, so the old file survives because the write failed and not because
    // the question was declined.
    b.prompter.answers.push_back(cad::Answer::Yes);
    EXPECT_FALSE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, driver, true).written);
    EXPECT_EQ(view.plotted.size(), 1u);   // stopped at the first failing sheet
    EXPECT_EQ(testing::ReadFile(dir / "keep.dxf"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    EXPECT_NE(b.reporter.log.find("no file written"), std::string::npos);
    // A folder that cannot take the file: a message, no file.
    if (::geteuid() != 0) {
        const auto locked = dir / "locked";
        std::filesystem::create_directory(locked);
        ::chmod(locked.c_str(), 0500);
        // Sheets plot without error again, which leaves the folder as the only reason for this
        // export to fail.
        view.failWrite = false;
        b.prompter.files.push_back((locked / "x.dxf").string());
        EXPECT_FALSE(ExportProfileDxf({b.reporter, b.prompter, b.esc}, driver, false).written);
        ::chmod(locked.c_str(), 0700);
    }
    // Esc during an all-sheets export: no file.
    cad::ScriptedEscPoll esc(2);
    model::CommandContext escCtx{b.app, *b.doc, "SEWER", b.reporter, b.prompter, esc, b.data};
    view.failWrite = false;
    b.prompter.files.push_back((dir / "esc.dxf").string());
    EXPECT_FALSE(ExportProfileDxf({b.reporter, b.prompter, esc}, driver, true).written);
    EXPECT_FALSE(std::filesystem::exists(dir / "esc.dxf"));
}

}  // namespace
}  // namespace talvo::profile::output
