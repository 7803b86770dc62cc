// What Set Data writes into the lines gives the same design after Save, a
// reopen and Get Data as the records gave in the session: an existing line
// typed over a design, and one whose levels the design placed.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/field_catalogue.h"
#include "model/store_field.h"
#include "plan/annotation/set_data.h"
#include "test_support/sample_design.h"

namespace talvo::annotation {
namespace {

namespace fs = std::filesystem;
namespace at = attributes::testing;

// The design of one line as the tables show it, and the criteria lines of
// the Solve that made it.
struct LineDesign {
    float dia, slope, invUp, invDown, waterDepth, qd, vd;
    friend bool operator==(const LineDesign&, const LineDesign&) = default;
};
void PrintTo(const LineDesign& l, std::ostream* os) {
    *os << "dia " << l.dia << ", slope " << l.slope << ", inverts " << l.invUp << " to " << l.invDown << ", depth "
        << l.waterDepth << ", " << l.qd << " l/s at " << l.vd << " m/s";
}
struct Design {
    std::vector<LineDesign> lines;
    std::vector<std::string> criteria;
};

Design Solved(model::ProjectData& d) {
    engine::MemoryServices mem;
    EXPECT_TRUE(engine::Solve(d, mem.services).completed) << mem.reporter.log;
    Design out;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        const model::LineResult& r = d.LineResults[static_cast<std::size_t>(i)];
        out.lines.push_back({s.Dia, s.Slope, s.InvUp, s.InvDown, s.WaterDepth, r.Qd, r.Vd});
    }
    for (const std::string& l : mem.reporter.logLines)
        if (l.rfind("Criteria:", 0) == 0) out.criteria.push_back(l);
    return out;
}

void ExpectSameDesign(const Design& session, const Design& reloaded, const model::ProjectData& d) {
    ASSERT_EQ(session.lines.size(), reloaded.lines.size());
    for (std::size_t i = 0; i < session.lines.size(); ++i)
        EXPECT_EQ(session.lines[i], reloaded.lines[i]) << "line " << LineName(d.SewerLines[i + 1]);
    EXPECT_EQ(session.criteria, reloaded.criteria);
}

// The cell text into the record and the line's data, as the table stores it.
void Type(at::Bench& b, int field, std::int32_t line, const std::string& text) {
    model::ColumnCells cells = model::MakeFieldCells();
    cells[static_cast<std::size_t>(field)].Value = text;
    ASSERT_TRUE(model::StoreField(b.data, b.doc, field, line, cells, b.prompter)) << b.prompter.MessageTexts().back();
}

// A line below a line and above another; with `headAbove`, the line above
// starts a branch, so its minimum cover sets its levels.
std::int32_t MiddleLine(const model::ProjectData& d, bool headAbove) {
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::LineLink& l = d.LineLinks[static_cast<std::size_t>(i)];
        if (l.Up > 0 && l.Down > 0 && d.SewerLines[static_cast<std::size_t>(i)].Dia < 500 &&
            (!headAbove || d.LineLinks[static_cast<std::size_t>(l.Up)].Up == 0))
            return i;
    }
    return 0;
}

// Set Data, Save, and the saved drawing, which ezdxf reads and audits
// without a remark.
fs::path SetDataAndSave(cad::CadDoc& doc, at::Bench& b, const std::string& name) {
    AnnotationContext ctx{b.app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    EXPECT_EQ(SetData(ctx), CommandOutcome::Done) << b.reporter.log;
    const fs::path dir = fs::path(TALVO_TEST_TMP) / "set-data-reload";
    fs::create_directories(dir);
    const fs::path dxf = dir / (name + ".dxf");
    doc.SaveAs(dxf);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py " +
                              dxf.string() + " > " + dxf.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << dxf.string() << ".log";
    return dxf;
}

// Typed over a designed line, an existing line's downstream invert is its
// upstream invert less its length times its slope at once, as after a load.
TEST(SetDataReload, AnExistingLineTypedOverADesignDesignsAlike) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::DesignSample(app, doc, b));
    const std::int32_t e = MiddleLine(b.data, false);
    ASSERT_GT(e, 0);
    const model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(e)];
    char invUp[16];
    std::snprintf(invUp, sizeof invUp, "%.2f", s.InvUp - 0.1);
    ASSERT_NO_FATAL_FAILURE(Type(b, 54, e, "E"));
    ASSERT_NO_FATAL_FAILURE(Type(b, 31, e, "500"));
    ASSERT_NO_FATAL_FAILURE(Type(b, 32, e, "0.006"));
    ASSERT_NO_FATAL_FAILURE(Type(b, 41, e, invUp));
    const Design session = Solved(b.data);
    EXPECT_EQ(s.Dia, 500);
    EXPECT_EQ(s.InvUp, std::stof(invUp));
    EXPECT_FLOAT_EQ(s.InvDown, std::stof(invUp) - s.Len * 0.006f);

    const fs::path saved = SetDataAndSave(doc, b, "typed-existing");
    cad::CadApp again;
    cad::CadDoc& reopened = again.Open(saved);
    at::Bench r(reopened);
    ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
    ExpectSameDesign(session, Solved(r.data), r.data);
}

// An existing line typed without levels, on a coast below the datum, has
// them placed under the line above; after Set Data, Save and a load they
// still follow that line when it is lowered, as they do in the session.
TEST(SetDataReload, PlacedLevelsStayPlaced) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::CaptureAndLoad(app, doc, b, false));
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i) {
        cad::Line l(doc.HandleToObject(b.data.LineEntities[static_cast<std::size_t>(i)]));
        cad::Point3 p = l.StartPoint(), q = l.EndPoint();
        p.z -= 110;
        q.z -= 110;
        l.SetStartPoint(p);
        l.SetEndPoint(q);
    }
    ASSERT_NO_FATAL_FAILURE(at::GetData(app, doc, b));
    at::EnterSampleCriteria(b.data);
    Solved(b.data);
    const std::int32_t e = MiddleLine(b.data, true);
    ASSERT_GT(e, 0);
    const std::int32_t above = b.data.LineLinks[static_cast<std::size_t>(e)].Up;
    ASSERT_NO_FATAL_FAILURE(Type(b, 54, e, "E"));
    ASSERT_NO_FATAL_FAILURE(Type(b, 41, e, "0"));
    Solved(b.data);
    const float placed = b.data.SewerLines[static_cast<std::size_t>(e)].InvUp;
    ASSERT_TRUE(b.data.SewerLines[static_cast<std::size_t>(e)].LevelsPlaced);
    ASSERT_LT(placed, 0) << "the coast lies below the datum";
    const fs::path saved = SetDataAndSave(doc, b, "placed-existing");

    // The line above lowered: a deeper cover at its head.
    auto lowerAbove = [&](at::Bench& on) {
        const float cover = on.data.SewerLines[static_cast<std::size_t>(above)].Mindep + 1;
        ASSERT_NO_FATAL_FAILURE(Type(on, 57, above, std::to_string(cover)));
    };
    ASSERT_NO_FATAL_FAILURE(lowerAbove(b));
    const Design session = Solved(b.data);

    cad::CadApp again;
    cad::CadDoc& reopened = again.Open(saved);
    at::Bench r(reopened);
    ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
    const model::SewerLine& s = r.data.SewerLines[static_cast<std::size_t>(e)];
    EXPECT_TRUE(s.LevelsPlaced);
    EXPECT_EQ(s.InvUp, placed);
    ASSERT_NO_FATAL_FAILURE(lowerAbove(r));
    const Design reloaded = Solved(r.data);
    EXPECT_LT(s.InvUp, placed - 0.5f) << "it follows the line above";
    for (const std::string& l : reloaded.criteria) EXPECT_EQ(l.find("water would flow uphill"), std::string::npos) << l;
    ExpectSameDesign(session, reloaded, r.data);
}

// Qsolve after Set Data, Save, a reopen and Get Data is the one design
// there is: on an unchanged network it checks Solve's design as it is,
// every line alike (times, flows and velocities included). On the sample
// as it lies, and flattened, with a lifted trunk line ("L") that starts at
// its minimum depth above the line entering it.
TEST(SetDataReload, QsolveAfterAReloadChecksSolvesDesign) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat, with a lift" : "as it lies");
        // Laid flat at its minimum slopes, the town's trunk would outgrow
        // the diameter table at the sample's flows.
        auto criteria = [&](model::ProjectData& d) {
            at::EnterSampleCriteria(d);
            if (flat) d.Settings.AreaCoef = 0.25;
        };
        cad::CadApp app;
        cad::CadDoc& doc = app.Open(at::SampleDrawing());
        at::Bench b(doc);
        ASSERT_NO_FATAL_FAILURE(at::CaptureAndLoad(app, doc, b, false));
        if (flat) {
            for (std::int32_t i = 1; i <= b.data.LineCount; ++i) {
                cad::Line l(doc.HandleToObject(b.data.LineEntities[static_cast<std::size_t>(i)]));
                cad::Point3 p = l.StartPoint(), q = l.EndPoint();
                p.z = q.z = 100;
                l.SetStartPoint(p);
                l.SetEndPoint(q);
            }
            ASSERT_NO_FATAL_FAILURE(at::GetData(app, doc, b));
        }
        criteria(b.data);
        Solved(b.data);
        std::int32_t lifted = 0;
        if (flat) {
            // The deepest line below another: there the pumps go.
            double deepest = 0;
            for (std::int32_t i = 1; i <= b.data.LineCount; ++i) {
                const model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(i)];
                if (b.data.LineLinks[static_cast<std::size_t>(i)].Up > 0 && s.GrUp - s.InvUp > deepest) {
                    deepest = s.GrUp - s.InvUp;
                    lifted = i;
                }
            }
            ASSERT_GT(lifted, 0);
            ASSERT_NO_FATAL_FAILURE(Type(b, 54, lifted, "L"));
        }
        const Design session = Solved(b.data);
        if (flat) {
            const model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(lifted)];
            const std::int32_t up = b.data.LineLinks[static_cast<std::size_t>(lifted)].Up;
            ASSERT_GT(s.InvUp, b.data.SewerLines[static_cast<std::size_t>(up)].InvDown + 0.03f)
                << "the lift lies above the line entering it";
        }
        engine::MemoryServices in;
        EXPECT_TRUE(engine::Qsolve(b.data, in.services).completed) << in.reporter.log;
        EXPECT_TRUE(in.prompter.MessageTexts().empty()) << in.prompter.MessageTexts().front();

        const fs::path saved = SetDataAndSave(doc, b, flat ? "lifted" : "qsolve-reload");
        cad::CadApp again;
        cad::CadDoc& reopened = again.Open(saved);
        at::Bench r(reopened);
        ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
        criteria(r.data);
        engine::MemoryServices mem;
        EXPECT_TRUE(engine::Qsolve(r.data, mem.services).completed) << mem.reporter.log;
        EXPECT_TRUE(mem.prompter.MessageTexts().empty()) << mem.prompter.MessageTexts().front();
        // Every line's time is the design's: none is worked out.
        EXPECT_EQ(mem.reporter.log.find("time of concentration"), std::string::npos) << mem.reporter.log;
        ASSERT_EQ(r.data.LineCount, b.data.LineCount);
        for (std::int32_t i = 1; i <= r.data.LineCount; ++i) {
            const model::SewerLine& s = r.data.SewerLines[static_cast<std::size_t>(i)];
            const model::LineResult& q = r.data.LineResults[static_cast<std::size_t>(i)];
            SCOPED_TRACE(LineName(s));
            // Levels in their last bits apart: the flattening rounds the
            // cover level in single precision, the cover step a check lays
            // the pipe with in double.
            const LineDesign& want = session.lines[static_cast<std::size_t>(i - 1)];
            EXPECT_NEAR(s.InvUp, want.invUp, 1e-4);
            EXPECT_NEAR(s.InvDown, want.invDown, 1e-4);
            EXPECT_EQ((LineDesign{s.Dia, s.Slope, want.invUp, want.invDown, s.WaterDepth, q.Qd, q.Vd}), want);
            EXPECT_EQ(s.CT, b.data.SewerLines[static_cast<std::size_t>(i)].CT);
        }
    }
}

}  // namespace
}  // namespace talvo::annotation
