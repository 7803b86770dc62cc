// The profile window's output commands stopped with Esc, at the command's
// own poll between sheets and at the plot's polls inside a sheet, say so
// once: "Cancel: <command> stopped <where>: <what it left>", with status
// "Ready"; the DXF commands write no file, Draw and Draw All leave what
// they drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "profile/output/tests/sheets_bench.h"

namespace talvo::profile::output {
namespace {

using testing::SheetsBench;

enum class Command { Dxf, DxfAll, Draw, DrawAll };

// Runs the command on the bench with a file name and an insertion point
// ready; the sheets it wrote or drew whole.
std::int32_t RunCommand(Command c, SheetsBench& b, const std::filesystem::path& file) {
    model::CommandContext ctx = b.Context();
    switch (c) {
    case Command::Dxf:
    case Command::DxfAll:
        b.prompter.files.push_back(file.string());
        return ExportProfileDxf({b.reporter, b.prompter, b.esc}, b.driver, c == Command::DxfAll).sheets;
    case Command::Draw: b.prompter.points.push_back(cad::Point3{0, 0, 0}); return DrawSheet(ctx, b.driver, b.frame);
    case Command::DrawAll:
        b.prompter.points.push_back(cad::Point3{0, 0, 0});
        return DrawAllSheets(ctx, b.driver, b.frame);
    }
    return 0;
}

// How many times the command polls Esc when nobody presses it.
std::int64_t PollsOf(Command c) {
    SheetsBench b;
    RunCommand(c, b, testing::TempDir("output-stops-probe") / "probe.dxf");
    return b.esc.polls();
}

TEST(OutputStopsSaid, EveryOutputCommandStoppedByEscSaysSoOnceWithWhatItLeft) {
    struct Case {
        const char* name;       // as the log names the command
        Command command;
        std::int64_t poll;      // Esc held from this poll; 0: from the command's last one
        std::string says;       // a part of the stop's line
        bool drewSome;          // paper space holds what it drew before the stop
        bool allButLast = false;   // the sheets before the last one are whole
    };
    const Case cases[] = {
        {"DXF", Command::Dxf, 1, "stopped at the start of the band of profile positions ", false},
        {"DXF All", Command::DxfAll, 1, "stopped before sheet 0 (1 of ", false},
        {"DXF All", Command::DxfAll, 2, "stopped in sheet 0 (1 of ", false},
        {"Draw", Command::Draw, 1, ": the sheet is drawn in part into paper space", false},
        {"Draw", Command::Draw, 5, "stopped at the manhole label of profile position ", true},
        // The plan strip of the lower band, the sheet's last poll: the plot
        // goes on without it.
        {"Draw", Command::Draw, 0, ", which is not drawn: the sheet is drawn in part into paper space", true},
        {"Draw All", Command::DrawAll, 1, "stopped before sheet 0 (1 of ", false},
        {"Draw All", Command::DrawAll, 0, " drawn whole, sheet ", true, true},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(name + " from poll " + std::to_string(c.poll));
        const std::int64_t poll = c.poll > 0 ? c.poll : PollsOf(c.command);
        SheetsBench b;
        ASSERT_GE(b.data.SheetCount, 2);
        b.esc = cad::ScriptedEscPoll(poll);
        const auto file = testing::TempDir("output-stops-said") / "stopped.dxf";
        std::filesystem::remove(file);
        EXPECT_EQ(RunCommand(c.command, b, file), c.allButLast ? b.data.SheetCount - 1 : 0) << b.reporter.log;
        std::vector<std::string> cancels;
        for (const std::string& l : b.reporter.logLines)
            if (l.starts_with("Cancel")) cancels.push_back(l);
        ASSERT_EQ(cancels.size(), 1u) << b.reporter.log;
        EXPECT_TRUE(cancels[0].starts_with("Cancel: " + name + " stopped ")) << cancels[0];
        EXPECT_NE(cancels[0].find(c.says), std::string::npos) << cancels[0];
        EXPECT_EQ(b.reporter.status, "Ready");
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(b.doc->PaperSpace().Count() > 0, c.drewSome);
        if (c.command == Command::Dxf || c.command == Command::DxfAll)
            EXPECT_NE(cancels[0].find(": no file written"), std::string::npos) << cancels[0];
    }
}

}  // namespace
}  // namespace talvo::profile::output
