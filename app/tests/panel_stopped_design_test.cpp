// A design run that stops, and a load that stops, leave the lines without a
// design. The commands that show or write the results refuse as they do
// after a load; nothing reaches the drawing or the report; and the next
// Save and Get Data give back the engineer's design line for line: no
// outfall block at an interior manhole, no line's values from an inflow
// block. The log says once that the run or the load stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/read_bytes.h"
#include "app/tests/sample_session.h"
#include "app/tests/workbook_road.h"
#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "model/asbuilt_record.h"
#include "model/design_since_load.h"
#include "model/network_line_name.h"
#include "model/records_watch.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// The ENTITIES section of a saved drawing: every line's data, text and block.
std::string Entities(const fs::path& dxf) {
    const std::string text = ReadBytes(dxf);
    const std::size_t start = text.find("\nENTITIES\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find("\nENDSEC", start) - start);
}

std::vector<std::string> LinesWith(const cad::MemoryReporter& r, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& l : r.logLines)
        if (l.find(part) != std::string::npos) found.push_back(l);
    return found;
}

// The upstream ground level of a line below another typed as 1 in the
// SEWER table: it differs from the level of the line above at their manhole.
void TypeGroundLevelOne(model::ProjectData& d) {
    for (std::int32_t i = 1; i <= d.LineCount; ++i)
        if (d.LineLinks[static_cast<std::size_t>(i)].Up > 0) {
            d.SewerLines[static_cast<std::size_t>(i)].GrUp = 1;
            return;
        }
}

// The sample designed and set into the drawing, with an inflow block at the
// start of a head line; the report written, the drawing saved and loaded
// again. What a stop must leave as it is is kept.
struct DesignedTown {
    testing::SampleSession sample{"stopped-design"};
    Session& s = sample.s;
    tables::GridControl grid{{s.data, s.doc, sample.reporter, sample.prompter}};
    fs::path report, drawing;
    std::int32_t head = 0;   // the line at the inflow block
    model::EntityHandle headHandle = 0;
    std::string reportBytes, entities;
    std::vector<model::SewerLine> lines;
    std::vector<model::LineLink> links;

    void Build() {
        s.commands.showOutputTable = [this](Session& session) {
            if (grid.ShowOutputTable()) session.reporter.LogMessage("output table shown");
        };
        s.commands.showProfileWindow = [](Session& session) {
            session.reporter.LogMessage(session.data.LineCount > 0 ? "profile window shown" : "View: no lines");
        };
        ASSERT_NO_FATAL_FAILURE(testing::DesignAndSetData(sample));
        for (std::int32_t i = 1; i <= s.data.LineCount && head == 0; ++i)
            if (s.data.LineLinks[static_cast<std::size_t>(i)].Up == 0) head = i;
        ASSERT_GT(head, 0);
        headHandle = s.data.LineEntities[static_cast<std::size_t>(head)];
        s.doc->ModelSpace().InsertBlock(HeadLine().StartPoint(), "IN-OUT", 1, 1, 1, 0);
        for (Control c : {Control::SetData, Control::OutToFile}) s.Click(c);
        drawing = sample.folder / "town.dxf";
        report = sample.folder / "town.prn";
        s.doc->Save();
        s.Click(Control::GetData);
        ASSERT_EQ(sample.reporter.logLines.back(), "Get data...") << sample.reporter.log;
        s.doc->Save();
        reportBytes = ReadBytes(report);
        entities = Entities(drawing);
        ASSERT_FALSE(reportBytes.empty());
        ASSERT_NE(entities.find("IN-OUT"), std::string::npos);
        lines.assign(s.data.SewerLines.begin(), s.data.SewerLines.begin() + s.data.LineCount + 1);
        links.assign(s.data.LineLinks.begin(), s.data.LineLinks.begin() + s.data.LineCount + 1);
    }

    cad::Line HeadLine() { return cad::Line(s.doc->HandleToObject(headHandle)); }

    // Save and Get Data: the lines, their links, the drawing and the report
    // are the design's, and no inflow block gave a line its values.
    void ExpectTheDesignBack() {
        s.doc->Save();
        sample.reporter = {};
        s.Click(Control::GetData);
        EXPECT_EQ(sample.reporter.logLines.back(), "Get data...") << sample.reporter.log;
        EXPECT_EQ(LinesWith(sample.reporter, "inflow block"), std::vector<std::string>{});
        ASSERT_EQ(s.data.LineCount + 1, static_cast<std::int32_t>(lines.size()));
        for (std::int32_t i = 1; i <= s.data.LineCount; ++i) {
            SCOPED_TRACE(model::NameOfLineRecord(lines[static_cast<std::size_t>(i)], i));
            EXPECT_EQ(s.data.SewerLines[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(i)]);
            EXPECT_EQ(s.data.LineLinks[static_cast<std::size_t>(i)], links[static_cast<std::size_t>(i)]);
        }
        s.doc->Save();
        EXPECT_TRUE(Entities(drawing) == entities) << "the drawing's entities changed";
        EXPECT_EQ(ReadBytes(report), reportBytes);
    }
};

// The result commands after a stop: each refuses, and neither the drawing
// nor the report changes.
struct ResultCommand {
    Control button;
    std::string refusal;   // the log line's start
    std::string ran;       // a log text of a run
};
const ResultCommand kResultCommands[] = {
    {Control::Output, "Output: nothing shown", "output table shown"},
    {Control::OutToFile, "Out to file: no report written", "Out to file..."},
    {Control::View, "View: nothing shown", "profile window shown"},
    {Control::SetData, "Set Data: nothing written", "Set data..."},
    {Control::DsBlock, "DS Block: nothing written", "DS Block..."},
    {Control::SetDataBlock, "SetDataBlock: nothing written", "Set Data Block..."},
    {Control::DepthVelocity, "Depth-Velocity: nothing drawn", "MHB Color set..."},
};

void ExpectResultCommandsRefuse(DesignedTown& town) {
    Session& s = town.s;
    for (const ResultCommand& c : kResultCommands) {
        SCOPED_TRACE(CommandName(c.button));
        town.sample.reporter = {};
        town.sample.prompter = {};
        const std::uint64_t revision = s.doc->Revision();
        s.Click(c.button);
        EXPECT_EQ(s.doc->Revision(), revision);
        // The refusal is all they say: no step of their work is logged.
        const std::string why = model::NoDesignText(s.data);
        EXPECT_EQ(town.sample.prompter.MessageTexts(), std::vector<std::string>{why});
        EXPECT_EQ(town.sample.reporter.logLines, std::vector<std::string>{c.refusal + ": " + why});
    }
    EXPECT_EQ(ReadBytes(town.report), town.reportBytes);
}

TEST(StoppedDesign, NothingIsShownOrWrittenAndTheNextLoadGivesTheDesignBack) {
    DesignedTown town;
    ASSERT_NO_FATAL_FAILURE(town.Build());
    Session& s = town.s;
    model::ProjectData& d = s.data;
    testing::HeldEsc& esc = town.sample.esc;
    const std::int64_t n = d.LineCount;
    std::vector<cad::Entity> stray;   // a line without data and its inflow block
    const fs::path survey = town.sample.folder / "survey.xlsx";

    struct Case {
        const char* name;
        std::function<void()> before;   // what the engineer did before the stopped command
        std::int64_t escAt;             // the poll from which Esc is held; 0: never
        Control stopped;
        std::string cause;              // what the refusals then name; empty after a load
        std::function<void()> mend;     // what the engineer puts right before Save
        bool boxAtInflowBlock = false;  // the stop box names the line at the inflow block
        std::function<void()> run = {}; // what stops, where no button: the synchronisation's "OK"
    };
    auto nothing = [] {};
    auto solve = [&] { s.Click(Control::Solve); };
    const Case cases[] = {
        // Solve's first connection polls once a line, the network pass's next.
        {"Solve, Esc in the connection pass", nothing, n + n / 2, Control::Solve, "Solve stopped", nothing},
        {"Solve, a ground level typed as 1", [&] { TypeGroundLevelOne(d); }, 0, Control::Solve, "Solve stopped",
         nothing},
        {"Solve, the curve option without curve points",
         [&] {
             d.Settings.IntensityFormula = 3;
             d.Settings.Curve1 = {};
             d.Settings.Curve2 = {};
         },
         0, Control::Solve, "Solve stopped", nothing},
        {"Qsolve, Esc at its first poll", solve, 1, Control::Qsolve, "Qsolve stopped", nothing},
        {"Latral, Esc at its first poll", solve, 1, Control::Latral, "Latral stopped", nothing},
        {"Get Data, Esc at its first poll", solve, 1, Control::GetData, "", nothing},
        {"Project, Esc at its first poll", solve, 1, Control::Project, "", nothing},
        {"Get Data, a line without line data at an inflow block",
         [&] {
             solve();
             // Drawn on the sewer layer after Edit and Match, apart from the network.
             const cad::Point3 start = town.HeadLine().StartPoint();
             cad::Line line = s.doc->ModelSpace().AddLine({start.x, start.y - 500, start.z},
                                                          {start.x + 40, start.y - 500, start.z - 0.2});
             line.SetLayer("SEWER");
             stray = {line, s.doc->ModelSpace().InsertBlock(line.StartPoint(), "IN-OUT", 1, 1, 1, 0)};
         },
         0, Control::GetData, "",
         // The engineer erases them again.
         [&] {
             for (cad::Entity e : stray) e.Erase();
         },
         true},
        // The check is the synchronisation's only pass that polls Esc; the
        // sheet gives the first line another slope, which the records keep.
        {"Import & Syncronize, Esc in its check",
         [&] {
             const fs::path book = testing::WriteWorkbook(town.sample);
             ASSERT_EQ(testing::RunScript("workbook_resave.py",
                                          "'" + book.string() + "' '" + survey.string() + "' L3 0.0123"),
                       0);
         },
         1, Control::ExcelSync, "Import & Syncronize stopped",
         // The survey's values stay on the drawing's lines as their as-built
         // data, as the synchronisation records them; the comparison of
         // the drawing is of everything else.
         [&] {
             for (std::int32_t i = 1; i <= d.LineCount; ++i)
                 s.doc->HandleToObject(d.LineEntities[static_cast<std::size_t>(i)]).RemoveXData(model::kAsBuiltApp);
         },
         false,
         [&] {
             EXPECT_EQ(testing::Synchronise(town.sample, survey, excel::ExchangeMode::FromTo),
                       excel::ExchangeOutcome::Stopped);
             EXPECT_EQ(d.SewerLines[1].Slope, 0.0123f);
             // Said once as the engineer's stop, not as a check that did not pass.
             const std::vector<std::string> said = LinesWith(town.sample.reporter, "stopped");
             ASSERT_EQ(said.size(), 1u) << town.sample.reporter.log;
             EXPECT_TRUE(said[0].starts_with("Cancel: Import & Syncronize stopped in its check, in the ")) << said[0];
             EXPECT_TRUE(said[0].ends_with(": the records hold the 1 value the sheet gave but no design: Solve or "
                                           "Qsolve must run before Set Data, Output or Out To file; Get Data loads "
                                           "the drawing's design again"))
                 << said[0];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        town.sample.reporter = {};
        town.sample.prompter = {};
        esc.HoldFrom(c.escAt);
        if (c.run)
            c.run();
        else
            s.Click(c.stopped);
        esc.HoldFrom(0);
        const cad::MemoryReporter& log = town.sample.reporter;
        EXPECT_FALSE(d.DesignSinceLoad);
        if (c.escAt > 0) {
            const std::vector<std::string> cancels = LinesWith(log, "Cancel");
            ASSERT_EQ(cancels.size(), 1u) << log.log;
            // "Cancel: Solve stopped in the connection of the lines at ...".
            EXPECT_TRUE(cancels.front().starts_with("Cancel: " + (c.cause.empty() ? "" : c.cause + " ")))
                << log.log;
        }
        EXPECT_EQ(LinesWith(log, "failed"), std::vector<std::string>{}) << log.log;
        EXPECT_EQ(LinesWith(log, "loaded the records again"), std::vector<std::string>{}) << log.log;
        // The box names the line by where it lies, not by its handle.
        if (c.boxAtInflowBlock) {
            const cad::Line line(stray.front());
            const std::string where = "The line from " + model::PlanPointText(line.StartPoint()) + " to " +
                                      model::PlanPointText(line.EndPoint()) + " at an inflow block has no line data";
            const std::vector<std::string> boxes = town.sample.prompter.MessageTexts();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].starts_with(where)) << boxes[0];
        }
        if (c.cause.empty()) {
            // Get Data's reset empties the records before its first poll;
            // Project loads without a reset and keeps the last load's lines.
            EXPECT_EQ(model::NoDesignText(d), std::string(c.stopped == Control::Project ? model::kNoDesignSinceLoad
                                                                                         : model::kNoLinesLoaded));
            // One line says what the records hold after the stop.
            std::size_t said = 0;
            for (const std::string& l : log.logLines)
                said += l.find(" stopped") != std::string::npos && (l.find(": the records hold ") != std::string::npos ||
                                                                    l.find(": the records keep ") != std::string::npos);
            EXPECT_EQ(said, 1u) << log.log;
        } else {
            EXPECT_EQ(model::NoDesignText(d),
                      "The lines hold no design since " + c.cause + ": run Solve or Qsolve first");
            std::size_t said = 0;
            for (const std::string& l : LinesWith(log, " stopped")) said += l.find("no design") != std::string::npos;
            EXPECT_EQ(said, 1u) << log.log;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectResultCommandsRefuse(town));
        c.mend();
        ASSERT_NO_FATAL_FAILURE(town.ExpectTheDesignBack());
    }
}

// A load stopped in its pass over the lines leaves none: part of the
// network would design as if whole, without the lines above it. Solve and
// Qsolve find no network, the result commands say that no lines are loaded,
// and the one closing line says that the design not yet set is gone.
TEST(StoppedDesign, ALoadStoppedInItsLinesLeavesNoPartOfTheNetwork) {
    DesignedTown town;
    ASSERT_NO_FATAL_FAILURE(town.Build());
    Session& s = town.s;
    model::ProjectData& d = s.data;
    const cad::MemoryReporter& log = town.sample.reporter;
    for (Control load : {Control::GetData, Control::Project}) {
        const std::string name = CommandName(load);
        SCOPED_TRACE(name);
        s.Click(Control::Solve);   // a design Set Data has not written
        ASSERT_TRUE(d.DesignNotInDrawing);
        town.sample.reporter = {};
        town.sample.esc.HoldFrom(100);
        s.Click(load);
        town.sample.esc.HoldFrom(0);
        ASSERT_EQ(LinesWith(log, "Get sewer data").size(), 1u) << "the stop came before the lines pass\n" << log.log;
        EXPECT_EQ(d.LineCount, 0);
        const std::string noWindow = load == Control::Project ? "; no project window was opened" : "";
        EXPECT_EQ(LinesWith(log, " stopped"),
                  std::vector<std::string>{"Cancel: " + name +
                                           " stopped in its load: the records hold no lines; the design made since the "
                                           "last Set Data is gone" + noWindow + ": run " + name + " again, then Solve"})
            << log.log;
        // Nothing is left to design, and no run of theirs stopped.
        for (Control design : {Control::Solve, Control::Qsolve, Control::Latral}) {
            SCOPED_TRACE(CommandName(design));
            town.sample.reporter = {};
            town.sample.prompter = {};
            s.Click(design);
            EXPECT_FALSE(d.DesignSinceLoad);
            EXPECT_EQ(d.LineCount, 0);
            EXPECT_EQ(town.sample.prompter.MessageTexts(), std::vector<std::string>{std::string(model::kNoLinesLoaded)});
            EXPECT_EQ(log.logLines, std::vector<std::string>{CommandName(design) + ": nothing designed: " +
                                                             std::string(model::kNoLinesLoaded)});
        }
        ASSERT_NO_FATAL_FAILURE(ExpectResultCommandsRefuse(town));
        EXPECT_EQ(model::NoDesignText(d), std::string(model::kNoLinesLoaded));
        ASSERT_NO_FATAL_FAILURE(town.ExpectTheDesignBack());
    }
}

// A profile window left open through a stopped run shows its sheets where
// the stop came before anything changed, else none, and never a box per
// profile position; a load stopped before its lines drops them as a whole
// load does. Its edits refuse while no design stands, as the result
// commands do, whether the sheets were kept or not: nothing is designed, and
// no design is marked for Set Data to write or a load to replace.
TEST(StoppedDesign, AnOpenProfileWindowShowsItsSheetsOrNoneButNoRawBox) {
    testing::SampleSession sample("stopped-design-profile");
    Session& s = sample.s;
    ASSERT_NO_FATAL_FAILURE(testing::DesignAndSetData(sample));
    model::ProjectData& d = s.data;
    testing::SampleProfile window(sample);
    profile::editor::ProfileController& profile = window.controller;
    profile.Open();
    model::RecordsWatch watch(d, [&profile] { return std::vector<model::RecordsView*>{&profile}; });
    using Kind = profile::plotter::RecordedCall::Kind;
    ASSERT_FALSE(window.picture.Of(Kind::Text).empty());
    const model::ProjectData designed = d;

    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::int64_t escAt;   // the poll from which Esc is held; 0: never
        Control command;
        bool sheetsKept;
    };
    const Case cases[] = {
        {"Solve, a diameter row without n", [&] { d.DiaTable[2].N = 0; }, 0, Control::Solve, true},
        {"Solve, no run-off coefficient", [&] { d.Settings.CValue = 0; }, 0, Control::Solve, true},
        {"Latral, no run-off coefficient", [&] { d.Settings.CValue = 0; }, 0, Control::Latral, true},
        {"Solve, a ground level typed as 1", [&] { TypeGroundLevelOne(d); }, 0, Control::Solve, false},
        {"Latral, Esc at its first poll", [] {}, 1, Control::Latral, false},
        {"Project, Esc at its first poll", [] {}, 1, Control::Project, false},
        {"Get Data, Esc at its first poll", [] {}, 1, Control::GetData, false},
    };
    // The window's edits, each as the engineer makes it.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"Dia+", [&] { profile.DiaPlus(); }},
        {"Dia -", [&] { profile.DiaMinus(); }},
        {"SDF", [&] { profile.ToggleSdf(); }},
        {"DDF", [&] { profile.ToggleDdf(); }},
        {"Slope", [&] { profile.SlopeBoxKey("7", '\r'); }},
        {"Cover", [&] { profile.CoverBoxClick("2.5"); }},
        {"Drop", [&] { profile.DropBoxKey("0.2", '\r'); }},
        {"Slope",
         [&] {
             using profile::editor::Spin;
             profile.SetSpin(Spin::Slope, profile.SpinOf(Spin::Slope).value + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        sample.prompter = {};
        sample.esc.HoldFrom(c.escAt);
        s.Click(c.command);
        sample.esc.HoldFrom(0);
        ASSERT_FALSE(d.DesignSinceLoad);
        watch.Look();
        window.picture.calls.clear();
        // Drawn again, as when a window in front of it closes.
        profile.RedrawProfile();
        for (const std::string& box : sample.prompter.MessageTexts()) EXPECT_FALSE(box.starts_with("Err#")) << box;
        EXPECT_EQ(d.SheetCount > 0, c.sheetsKept);
        EXPECT_EQ(window.picture.Of(Kind::Text).empty(), !c.sheetsKept);

        const std::string why = model::NoDesignText(d);
        const std::vector<model::SewerLine> lines(d.SewerLines.begin(), d.SewerLines.begin() + d.LineCount + 1);
        const bool unwritten = d.DesignNotInDrawing;
        for (const auto& [caption, edit] : edits) {
            SCOPED_TRACE(caption);
            sample.prompter = {};
            sample.reporter = {};
            edit();
            EXPECT_EQ(sample.prompter.MessageTexts(), std::vector<std::string>{why});
            EXPECT_EQ(sample.reporter.logLines,
                      std::vector<std::string>{"Profile " + std::string(caption) + ": nothing changed: " + why});
            EXPECT_EQ(profile.WindowMessage(), why);
            EXPECT_FALSE(d.DesignSinceLoad);
            EXPECT_EQ(d.DesignNotInDrawing, unwritten);
            for (std::int32_t i = 1; i <= d.LineCount; ++i)
                EXPECT_EQ(d.SewerLines[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(i)]) << i;
        }
        d = designed;
        window.picture.calls.clear();
        watch.Look();
        ASSERT_FALSE(window.picture.Of(Kind::Text).empty());
    }
}

}  // namespace
}  // namespace talvo::app

