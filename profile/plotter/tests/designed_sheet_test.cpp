// Whole sheets of a designed network: every sheet to the DXF stream, read
// back by ezdxf (recover mode) and by our drawing host; sheets drawn into a
// drawing's paper space, lines and texts or with format blocks, passing
// ezdxf's audit.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cad/cad_app.h"
#include "cad/dxf/dxf_io.h"
#include "cad/report/esc_poll.h"
#include "cad/report/reporter.h"
#include "profile/plotter/dxf_target.h"
#include "profile/plotter/paper_space_target.h"
#include "profile/plotter/recording_target.h"
#include "profile/plotter/sheet_plot.h"
#include "profile/plotter/tests/designed_sheets.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::plotter {
namespace {

namespace fs = std::filesystem;

// Matches may overlap: the search resumes one character after the last hit, so two hits sharing a
// line end both count. The callers put a line end on both sides of the word, so "LINE" is not
// found inside a longer word.
std::size_t Count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Writes the script as read.py beside `file`, replacing an earlier one, so the folder must exist
// already. Error output is merged into the result and the exit status is dropped: a Python
// traceback shows up as wrong text in the caller's comparison, and a failed popen as an empty
// string.
std::string RunPython(const std::string& script, const fs::path& file) {
    const fs::path py = file.parent_path() / "read.py";
    std::ofstream(py) << script;
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + py.string() + "' '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    return out;
}

TEST(DesignedSheets, EverySheetToTheDxfStreamReadsBack) {
    model::ProjectData d;
    ASSERT_TRUE(testing::DesignTree(d, 300));
    ProfileView v;
    testing::PlaceKeyPlan(d, v);
    cad::MemoryReporter rep;
    cad::NeverEsc esc;
    std::ostringstream out;
    // The line end given here is the one the counts and the hand-written section below rely on.
    DxfTarget dxf(out, v, "\r\n");
    PlotContext ctx(d, v, rep, esc);
    ctx.targets.byMode[kPlotDxf] = &dxf;
    int errors = 0;
    for (std::int32_t sheet = 0; sheet < d.SheetCount; ++sheet) {
        // Set again for every sheet, because each plot leaves the mode at 1 and the next sheet
        // would otherwise miss the stream.
        v.PlotMode = kPlotDxf;
        v.ProfileType = sheet % 2 ? 2 : 1;
        // Sheets 0, 1 and 2 get the offsets 0, 800 and 1600 in the one stream.
        v.DxfOffsetY = 800.0 * sheet;
        const PlotOutcome o = PlotSheetAt(ctx, sheet);
        ASSERT_TRUE(o.completed) << o.failure;
        EXPECT_EQ(v.PlotMode, kPlotPicture);
        // A failed step is shown and skipped while the sheet still completes, so the errors are
        // summed apart from `completed`.
        errors += o.errors;
    }
    EXPECT_EQ(errors, 0) << rep.log;
    const std::string entities = out.str();
    const std::size_t lines = Count(entities, "\r\nLINE\r\n");
    const std::size_t texts = Count(entities, "\r\nTEXT\r\n");
    // Without these floors, an almost empty stream would pass the comparisons below.
    ASSERT_GT(lines, 100u);
    ASSERT_GT(texts, 100u);

    const fs::path dir = ::talvo::scratch::Root() / "designed-dxf";
    fs::create_directories(dir);
    const fs::path file = dir / "profiles.dxf";
    {
        std::ofstream f(file, std::ios::binary);
        // The stream holds bare entities; a reader needs the section and the end mark around them.
        // Binary mode keeps the CR LF pairs as written.
        f << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" << entities << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    }
    const std::string report = RunPython(
        "import sys\nfrom ezdxf import recover\n"
        "doc, auditor = recover.readfile(sys.argv[1])\n"
        "msp = doc.modelspace()\n"
        "print(len(msp.query('LINE')), len(msp.query('TEXT')))\n",
        file);
    EXPECT_EQ(report, std::to_string(lines) + " " + std::to_string(texts) + "\n");

    const cad::Drawing drawing = cad::ReadDxfText(entities.empty() ? "" : std::string("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n") +
                                                                           entities + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
                                                  "profiles.dxf");
    // The total must be the sum of both counts, so an entity lost by the reader, or one of a
    // further kind, fails here.
    EXPECT_EQ(drawing.entities.size(), lines + texts);
}

// The DXF file declares the line types of SheetLineTypes before any sheet
// is plotted: they are every line type the sheets' lines carry, row styles
// with blanks around them and in lower case included.
TEST(DesignedSheets, SheetLineTypesAreTheTypesTheLinesCarry) {
    model::ProjectData d;
    ASSERT_TRUE(testing::DesignTree(d, 120));
    d.ProfileRows[17].Style = " base";
    d.ProfileRows[18].Style = "Ground ";
    d.ProfileRows[19].Style = " axis  ";
    d.ProfileRows[20].Style = " dash";
    ProfileView v;
    testing::PlaceKeyPlan(d, v);
    cad::MemoryReporter rep;
    cad::NeverEsc esc;
    RecordingTarget file;
    PlotContext ctx(d, v, rep, esc);
    ctx.targets.byMode[kPlotDxf] = &file;
    for (const int type : {1, 2})
        for (std::int32_t sheet = 0; sheet < d.SheetCount; ++sheet) {
            v.PlotMode = kPlotDxf;
            v.ProfileType = type;
            ASSERT_TRUE(PlotSheetAt(ctx, sheet).completed);
        }
    std::set<std::string> carried;
    // A recorded line carries its line type in `text`; lines without one are passed over, since
    // SheetLineTypes names no empty type.
    for (const RecordedCall& c : file.Of(RecordedCall::Kind::Line))
        if (!c.text.empty()) carried.insert(c.text);
    const std::vector<std::string> named = SheetLineTypes(d);
    // Compared both ways: a type carried but not named fails, and so does one named that no line
    // carries.
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()), carried);
    EXPECT_EQ(named.size(), carried.size());   // none twice
}

TEST(DesignedSheets, SheetsInPaperSpacePassTheAudit) {
    model::ProjectData d;
    ASSERT_TRUE(testing::DesignTree(d, 120));
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    testing::DrawNetwork(d, doc);
    ProfileView v;
    testing::PlaceKeyPlan(d, v);
    cad::MemoryReporter rep;
    cad::NeverEsc esc;
    PaperSpaceTarget paper(doc, v);
    PlotContext ctx(d, v, rep, esc);
    ctx.targets.byMode[kPlotLineText] = &paper;
    ctx.targets.byMode[kPlotBlockAttrib] = &paper;
    int defined = 0;
    ctx.hooks.defineFormatBlocks = [&] {
        ++defined;
        testing::DefineFormatBlocks(d, doc);
    };
    std::vector<std::string> shown;
    ctx.hooks.showError = [&](std::string_view t) { shown.emplace_back(t); };
    for (int mode : {kPlotLineText, kPlotBlockAttrib}) {
        for (int sheet = 0; sheet < std::min<std::int32_t>(2, d.SheetCount); ++sheet) {
            v.PlotMode = mode;
            v.ProfileType = 2;
            v.ExplodeAttrib = sheet == 1;
            // Keeps the plots apart in the one drawing: mode 3 puts its sheets at 0 and 200, mode
            // 4 at 400 and 600.
            v.InsertPoint = {0, 200.0 * (sheet + 2 * (mode - 3)), 0};
            const PlotOutcome o = PlotSheetAt(ctx, sheet);
            EXPECT_TRUE(o.completed) << o.failure;
        }
    }
    // The definitions stay in the document, so only the first sheet with format blocks has to ask
    // for them.
    EXPECT_EQ(defined, 1);
    EXPECT_TRUE(shown.empty()) << shown.front();
    const fs::path dir = ::talvo::scratch::Root() / "designed-paper";
    fs::create_directories(dir);
    const fs::path file = dir / "sheets.dxf";
    doc.SaveAs(file);
    const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/scripts/check_dxf.py' '" +
                            file.string() + "' > '" + (dir / "check.log").string() + "' 2>&1";
    // The script's exit status decides; its output goes to check.log, which the failure message
    // names.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / "check.log");
}

}  // namespace
}  // namespace talvo::profile::plotter
