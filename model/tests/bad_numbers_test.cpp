// Numbers that are not numbers: a real item of the drawing's data holding
// "nan", "1e999", "12abc" or the like ends Get Data with a message naming
// the entity and the item; it is never read as 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cad/cad.h"
#include "cad/procedures/standard_blocks.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "cad/tests/unnoted_edit.h"
#include "common/text.h"
#include "model/connect_cad.h"
#include "model/get_data_loader.h"
#include "test_support.h"

using namespace talvo;
using namespace talvo::model;
using namespace talvo::model::testing;

namespace {

struct Network {
    Network() {
        cad::MemoryReporter rep;
        cad::ScriptedPrompter prompter;
        ConnectCad(data, app, rep, prompter);
        doc = &app.ActiveDocument();
        for (int i = 1; i <= 3; ++i) {
            SewerLine s;
            s.St1 = "MH" + std::to_string(i);
            s.Dia = 200;
            const double x = 10.0 * i;
            lines.push_back(AddNetworkLine(*doc, {x, 0, 100}, {x + 10, 0, 99}, s,
                                           {double(i), double(i < 3 ? i + 1 : 0), double(i - 1), 0, 0, 0, 1}));
        }
    }
    // The first entity of the type on the table layer "BRIMA".
    cad::Entity OnTableLayer(const char* type) {
        cad::SelectionSet set = doc->SelectionSets().Add("probe");
        set.Select(cad::SelectMode::All, {{0, type}, {8, "BRIMA"}});
        const cad::Entity e = set.Item(0);
        set.Delete();
        return e;
    }
    ProjectData data;
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    std::vector<cad::Line> lines;
};

// Writes `text` as it stands into item k of the entity's `app` group, as a
// damaged file would hold it (the typed setters refuse such values).
void SpoilItem(cad::CadDoc& doc, const cad::Entity& e, std::string_view app, int k, std::string_view text) {
    auto& tags = cad::test::UnnotedEdit::RecordOf(e).tags;
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 1001 && common::SameName(tags[i].value(), app)) {
            cad::Tag& item = tags[i + static_cast<std::size_t>(k)];
            ASSERT_GE(item.code, 1040);
            ASSERT_LE(item.code, 1042);
            item = cad::Tag(item.code, cad::test::UnnotedEdit::DrawingOf(doc).Keep(text));
            return;
        }
    FAIL() << "no group " << app;
}

}  // namespace

TEST(BadNumbers, ARealItemThatIsNoNumberEndsTheLoadNamingTheEntityAndTheItem) {
    struct Where {
        const char* name;
        std::function<cad::Entity(Network&)> entity;
        const char* app;
        int item;
        std::string expected;   // part of the message besides the value
        std::string line;       // how the message ends on a line; empty: not a line
    };
    const Where places[] = {
        {"line data", [](Network& n) -> cad::Entity { return n.lines[1]; }, "talvo", 10, "Line data (talvo): item 10",
         " on line MH2-? from (20.00, 0.00) to (30.00, 0.00)"},
        {"link data", [](Network& n) -> cad::Entity { return n.lines[2]; }, "DOR", 2, "Link data (DOR): item 2",
         " on line MH3-? from (30.00, 0.00) to (40.00, 0.00)"},
        {"project criteria", [](Network& n) { return n.OnTableLayer("TEXT"); }, "Criteria", 1,
         "Project data (Criteria): item 1", ""},
        {"rain data", [](Network& n) { return n.OnTableLayer("TEXT"); }, "talvo", 3, "Project data (talvo): item 3",
         ""},
        {"diameter row", [](Network& n) { return n.OnTableLayer("CIRCLE"); }, "Diameter", 2, "Diameter data", ""},
    };
    for (const Where& w : places)
        for (const char* value : {"nan", "inf", "-inf", "1e999", "abc", "12abc", "0x10"}) {
            SCOPED_TRACE(std::string(w.name) + " holding " + value);
            Network n;
            const cad::Entity e = w.entity(n);
            SpoilItem(*n.doc, e, w.app, w.item, value);
            cad::MemoryReporter reporter;
            cad::NeverEsc never;
            cad::ScriptedPrompter prompter;
            const LoadResult r = LoadProjectData(n.data, n.app, *n.doc, {"sewer", "All"}, reporter, never, prompter);
            EXPECT_EQ(r.outcome, LoadOutcome::Fault);
            ASSERT_EQ(prompter.MessageTexts().size(), 1u);
            const std::string message = prompter.MessageTexts()[0];
            EXPECT_NE(message.find(w.expected), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("\"") + value + "\" is not a number"), std::string::npos) << message;
            // A line is named once, by its manholes and where it lies.
            if (!w.line.empty()) {
                EXPECT_TRUE(message.ends_with(w.line)) << message;
            }
            EXPECT_EQ(message.find(" on "), message.rfind(" on ")) << message;
            EXPECT_FALSE(r.buttons.Solve.has_value());
        }
}

// A fault the load meets on a line names the line once, by its manhole
// names and where it lies (the plan shows no handle), whether the reader
// of an item or the load's own check found it; the lines from a missing
// group to a bad package code once named it twice.
TEST(BadNumbers, AFaultOnALineNamesItOnceByItsManholesAndWhereItLies) {
    struct Case {
        const char* name;
        std::function<void(Network&)> spoil;
        std::string message;
    };
    const std::string second = "from (20.00, 0.00) to (30.00, 0.00)";
    const Case cases[] = {
        {"line data missing", [](Network& n) { cad::Entity(n.lines[1]).RemoveXData("talvo"); },
         "Line data (talvo) missing on the line " + second},
        {"package code out of range",
         [](Network& n) {
             for (const cad::Line& l : n.lines) SetPackage(l, "1");
             SetPackage(n.lines[1], "99999");
         },
         "Package data (PACKAGE): \"99999\" is out of the range of a package code on line MH2-? " + second},
        {"package data missing with a package chosen",
         [](Network& n) {
             SetPackage(n.lines[0], "1");
             SetPackage(n.lines[2], "1");
         },
         "Package data (PACKAGE) missing on line MH2-? " + second},
        {"link past the layer", [](Network& n) { SpoilItem(*n.doc, n.lines[1], "DOR", 3, "9"); },
         "Link data (DOR) names line 9 where the sewer layer holds 3 lines on line MH2-? " + second},
        {"an item no number", [](Network& n) { SpoilItem(*n.doc, n.lines[1], "talvo", 6, "abc"); },
         "Line data (talvo): item 6 \"abc\" is not a number on line MH2-? " + second},
        {"a size no number under an inflow block's level",
         [](Network& n) {
             SpoilItem(*n.doc, n.lines[1], "talvo", 9, "abc");
             cad::DefineStandardBlocks(*n.doc);
             const cad::BlockReference b = n.doc->ModelSpace().InsertBlock({20, 0, 0}, "IN-OUT", 1, 1, 1, 0);
             for (cad::Attribute a : b.GetAttributes())
                 if (a.TagString() == "INV") a.SetTextString("98");
         },
         "Line data (talvo): item 9 \"abc\" is not a number on line MH2-? " + second},
        {"a coordinate beyond the records' range", [](Network& n) { n.lines[1].SetStartPoint({20, 0, 1e300}); },
         "A coordinate of line MH2-? " + second + " is beyond the range of a single-precision number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Network n;
        c.spoil(n);
        const std::uint64_t revision = n.doc->Revision();
        cad::MemoryReporter reporter;
        cad::NeverEsc never;
        cad::ScriptedPrompter prompter;
        const std::string package = std::string(c.name).starts_with("package data missing") ? "1" : "All";
        const LoadResult r = LoadProjectData(n.data, n.app, *n.doc, {"sewer", package}, reporter, never, prompter);
        EXPECT_EQ(r.outcome, LoadOutcome::Fault);
        EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(n.doc->Revision(), revision) << "the load wrote into the drawing";
    }
}
