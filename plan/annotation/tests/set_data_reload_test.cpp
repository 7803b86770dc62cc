// What Set Data writes into the lines gives the same design after Save, a
// reopen and Get Data as the records gave in the session: an existing line
// typed over a design, and one whose levels the design placed.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/print_form.h"
#include "common/text.h"
#include "model/field_catalogue.h"
#include "model/store_field.h"
#include "plan/annotation/label_rules.h"
#include "plan/annotation/set_data.h"
#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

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
    const fs::path dir = ::talvo::scratch::Root() / "set-data-reload";
    fs::create_directories(dir);
    const fs::path dxf = dir / (name + ".dxf");
    doc.SaveAs(dxf);
    const std::string check = std::string(TALVO_PYTHON) + " " + TALVO_SOURCE_DIR + "/scripts/check_dxf.py " +
                              dxf.string() + " > " + dxf.string() + ".log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "see " << dxf.string() << ".log";
    return dxf;
}

// Set Data, Save, a reopen and Get Data: Solve gives the session's design.
void ExpectAlikeAfterReload(cad::CadDoc& doc, at::Bench& b, const std::string& name, const Design& session) {
    const fs::path saved = SetDataAndSave(doc, b, name);
    cad::CadApp again;
    cad::CadDoc& reopened = again.Open(saved);
    at::Bench r(reopened);
    ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
    ExpectSameDesign(session, Solved(r.data), r.data);
}

// The sample designed, and a line below a line and above another typed
// existing ("E") with a size and a slope, and its upstream invert 0.1 m
// below the design's (`below`) or 0.
struct ExistingOnSample {
    cad::CadApp app;
    cad::CadDoc& doc;
    at::Bench b;
    std::int32_t e = 0;
    float invUp = 0;   // as typed

    ExistingOnSample() : doc(app.Open(at::SampleDrawing())), b(doc) {}
    const model::SewerLine& Line() const { return b.data.SewerLines[static_cast<std::size_t>(e)]; }
    void Type(const char* dia, const char* slope, bool below) {
        ASSERT_NO_FATAL_FAILURE(at::DesignSample(app, doc, b));
        e = MiddleLine(b.data, false);
        ASSERT_GT(e, 0);
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", below ? Line().InvUp - 0.1 : 0.0);
        ASSERT_NO_FATAL_FAILURE(annotation::Type(b, 54, e, "E"));
        ASSERT_NO_FATAL_FAILURE(annotation::Type(b, 31, e, dia));
        ASSERT_NO_FATAL_FAILURE(annotation::Type(b, 32, e, slope));
        ASSERT_NO_FATAL_FAILURE(annotation::Type(b, 41, e, text));
        invUp = std::stof(text);
    }
};

// Typed over a designed line, an existing line's downstream invert is its
// upstream invert less its length times its slope at once, as after a load.
TEST(SetDataReload, AnExistingLineTypedOverADesignDesignsAlike) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    ExistingOnSample x;
    ASSERT_NO_FATAL_FAILURE(x.Type("500", "0.006", true));
    const model::SewerLine& s = x.Line();
    const Design session = Solved(x.b.data);
    EXPECT_EQ(s.Dia, 500);
    EXPECT_EQ(s.InvUp, x.invUp);
    EXPECT_FLOAT_EQ(s.InvDown, x.invUp - s.Len * 0.006f);

    ExpectAlikeAfterReload(x.doc, x.b, "typed-existing", session);
}

// An existing line typed without a slope, with its size and upstream
// invert or with neither: it lies flat on every Solve of the session and
// after Set Data, Save and a load, with the same design and the same one
// naming in the criteria.
TEST(SetDataReload, AnExistingLineWithoutASlopeDesignsAlikeEveryTime) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    struct Case {
        const char* name;
        const char* dia;
        bool invUp;   // typed 0.1 m below the design's
    };
    for (const Case& c : {Case{"size and invert", "350", true}, Case{"neither", "0", false}}) {
        SCOPED_TRACE(c.name);
        ExistingOnSample x;
        ASSERT_NO_FATAL_FAILURE(x.Type(c.dia, "0", c.invUp));
        const model::SewerLine& s = x.Line();
        const Design session = Solved(x.b.data);
        ExpectSameDesign(session, Solved(x.b.data), x.b.data);
        EXPECT_EQ(s.Slope, 0);
        EXPECT_EQ(s.InvDown, s.InvUp);
        int named = 0;
        for (const std::string& l : session.criteria) named += l.find("existing line has no slope") != std::string::npos;
        EXPECT_EQ(named, 1);

        ExpectAlikeAfterReload(x.doc, x.b, std::string("existing-without-slope-") + c.dia, session);
    }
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

std::string Attribute(const cad::BlockReference& b, const std::string& tag) {
    for (const cad::Attribute& a : b.GetAttributes())
        if (common::SameName(common::Trim(a.TagString()), tag)) return a.TextString();
    return "<none>";
}

// A line at an inflow block takes the block's values on every load. The
// size and start depth typed for it reach its block through Set Data, so
// that the next load gives them back and Solve designs the network as in
// the session. A size too small for the flow at the block's slope loses
// the code "SD" in the design, which the block cannot hold: the load names
// the code it gives back, and the slope the design laid comes back to the
// last bit, so that the design is the same.
struct TypedAtBlock {
    const char* dia;
    const char* slope;   // nullptr: the block's
    bool codeKept;
};

class InflowBlockReload : public ::testing::TestWithParam<TypedAtBlock> {};

TEST_P(InflowBlockReload, ALineAtAnInflowBlockKeepsWhatWasTypedForIt) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    const TypedAtBlock& c = GetParam();
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::CaptureAndLoad(app, doc, b, false));
    std::int32_t head = 0;
    for (std::int32_t i = 1; i <= b.data.LineCount && head == 0; ++i) {
        const model::LineLink& l = b.data.LineLinks[static_cast<std::size_t>(i)];
        if (l.Up == 0 && l.Down > 0) head = i;
    }
    ASSERT_GT(head, 0);
    const cad::Point3 start = cad::Line(doc.HandleToObject(b.data.LineEntities[static_cast<std::size_t>(head)])).StartPoint();
    // An existing sewer arrives at the head: 400 mm, 1.80 m below ground.
    const cad::BlockReference block = doc.ModelSpace().InsertBlock(start, "IN-OUT", 1, 1, 1, 0);
    for (cad::Attribute a : block.GetAttributes()) {
        if (common::SameName(a.TagString(), "DIA")) a.SetTextString("400");
        if (common::SameName(a.TagString(), "INV")) a.SetTextString(TrimmedNumber(start.z - 2.2, 3));
    }
    ASSERT_NO_FATAL_FAILURE(at::GetData(app, doc, b));
    const model::SewerLine& s = b.data.SewerLines[static_cast<std::size_t>(head)];
    ASSERT_EQ(s.Dia, 400);
    ASSERT_NEAR(s.Mindep, 1.8, 0.001);

    at::EnterSampleCriteria(b.data);
    ASSERT_NO_FATAL_FAILURE(Type(b, 31, head, c.dia));
    if (c.slope) ASSERT_NO_FATAL_FAILURE(Type(b, 32, head, c.slope));
    ASSERT_NO_FATAL_FAILURE(Type(b, 57, head, "1.2"));
    const Design session = Solved(b.data);
    const model::SewerLine typed = s;
    const fs::path saved = SetDataAndSave(doc, b, c.codeKept ? "inflow-block-kept" : "inflow-block-dropped");
    EXPECT_EQ(common::Trim(typed.Status.View()), c.codeKept ? "SD" : "");
    EXPECT_EQ(Attribute(block, "DIA"), common::PlainForm(typed.Dia, common::Precision::Single));
    EXPECT_NE(Attribute(block, "INV"), TrimmedNumber(start.z - 2.2, 3));

    cad::CadApp again;
    cad::CadDoc& reopened = again.Open(saved);
    at::Bench r(reopened);
    ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
    // The line's slope and start depth are not exact in binary: the block's
    // texts and the line's single-precision data read alike, so a load that
    // gives back what the block holds writes nothing.
    if (c.codeKept) EXPECT_FALSE(reopened.Modified()) << "the load rewrote the line's data";
    std::vector<std::string> named;
    for (const std::string& l : r.reporter.logLines)
        if (l.find("inflow block") != std::string::npos) named.push_back(l);
    if (c.codeKept)
        EXPECT_TRUE(named.empty()) << named.front();
    else
        EXPECT_THAT(named, ::testing::ElementsAre(::testing::EndsWith(
                               ": code \"SD\" from its inflow block; its data held \"\"")));
    const model::SewerLine& loaded = r.data.SewerLines[static_cast<std::size_t>(head)];
    EXPECT_EQ(loaded.Dia, typed.Dia);
    EXPECT_EQ(loaded.Mindep, 1.2f);
    EXPECT_EQ(loaded.Slope, typed.Slope);
    ExpectSameDesign(session, Solved(r.data), r.data);

    const std::uint64_t revision = reopened.Revision();
    ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
    EXPECT_EQ(reopened.Revision(), revision) << "a second load rewrote the line's data";
    EXPECT_EQ(reopened.Modified(), !c.codeKept);
}

INSTANTIATE_TEST_SUITE_P(SetDataReload, InflowBlockReload,
                         ::testing::Values(TypedAtBlock{"300", "0.01", true}, TypedAtBlock{"250", nullptr, false}),
                         [](const ::testing::TestParamInfo<TypedAtBlock>& p) {
                             return std::string(p.param.codeKept ? "SizeKept" : "SizeDropped");
                         });

// Over the links a stopped run leaves (none), Set Data draws an outfall
// block only at the town's outlets and names every other line the records
// call one; the next load reads no block as an inflow block and gives every
// line the data Set Data wrote.
TEST(SetDataReload, AnOutfallBlockNeverBecomesAnInflowBlock) {
    if (!fs::exists(at::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::DesignSample(app, doc, b));
    std::int32_t outlets = 0;
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i) outlets += Outlet(b.data.LineLinks[static_cast<std::size_t>(i)]);
    ASSERT_GT(outlets, 0);
    ASSERT_LT(outlets, b.data.LineCount);
    for (std::int32_t i = 1; i <= b.data.LineCount; ++i) b.data.LineLinks[static_cast<std::size_t>(i)] = {};

    const fs::path saved = SetDataAndSave(doc, b, "links-cleared");
    std::int32_t outfalls = 0, named = 0;
    for (const cad::Entity& e : doc.ModelSpace().Entities())
        outfalls += e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), "IN-OUT");
    for (const std::string& l : b.reporter.logLines) named += l.find("is an outlet in the records") != std::string::npos;
    EXPECT_EQ(outfalls, outlets);
    EXPECT_EQ(named, b.data.LineCount - outlets);

    cad::CadApp again;
    cad::CadDoc& reopened = again.Open(saved);
    at::Bench r(reopened);
    ASSERT_NO_FATAL_FAILURE(at::GetData(again, reopened, r));
    for (const std::string& l : r.reporter.logLines) EXPECT_EQ(l.find("inflow block"), std::string::npos) << l;
    ASSERT_EQ(r.data.LineCount, b.data.LineCount);
    for (std::int32_t i = 1; i <= r.data.LineCount; ++i) {
        const model::SewerLine& s = r.data.SewerLines[static_cast<std::size_t>(i)];
        const model::SewerLine& w = b.data.SewerLines[static_cast<std::size_t>(i)];
        SCOPED_TRACE(LineName(w));
        EXPECT_EQ(s.Dia, w.Dia);
        EXPECT_EQ(s.Slope, w.Slope);
        EXPECT_EQ(s.Mindep, w.Mindep);
        EXPECT_EQ(s.Status.View(), w.Status.View());
    }
}

// A level of a check as the design's where the two lie in their last bits
// apart (the flattening rounds the cover level in single precision, the
// cover step a check lays the pipe with in double); the check's own level
// otherwise, so that a comparison shows it.
float InLastBits(float checked, float designed) {
    constexpr int kLastBits = 2;   // units in the last place of a level
    float near = designed;
    for (int k = 0; k < kLastBits; ++k) near = std::nextafter(near, checked);
    return std::fabs(checked - designed) <= std::fabs(near - designed) ? designed : checked;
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
            const LineDesign& want = session.lines[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ((LineDesign{s.Dia, s.Slope, InLastBits(s.InvUp, want.invUp), InLastBits(s.InvDown, want.invDown),
                                  s.WaterDepth, q.Qd, q.Vd}),
                      want);
            EXPECT_EQ(s.CT, b.data.SewerLines[static_cast<std::size_t>(i)].CT);
        }
    }
}

}  // namespace
}  // namespace talvo::annotation
