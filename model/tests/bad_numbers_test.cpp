// Numbers that are not numbers: a real item of the drawing's data holding
// "nan", "1e999", "12abc" or the like ends Get Data with a message naming
// the entity and the item; it is never read as 0.
#include <gtest/gtest.h>

#include <string>

#include "cad/cad.h"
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
    };
    const Where places[] = {
        {"line data", [](Network& n) -> cad::Entity { return n.lines[1]; }, "talvo", 10, "Line data (talvo): item 10"},
        {"link data", [](Network& n) -> cad::Entity { return n.lines[2]; }, "DOR", 2, "Link data (DOR): item 2"},
        {"project criteria", [](Network& n) { return n.OnTableLayer("TEXT"); }, "Criteria", 1,
         "Project data (Criteria): item 1"},
        {"rain data", [](Network& n) { return n.OnTableLayer("TEXT"); }, "talvo", 3, "Project data (talvo): item 3"},
        {"diameter row", [](Network& n) { return n.OnTableLayer("CIRCLE"); }, "Diameter", 2, "Diameter data"},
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
            // Lines are named by their entity; the tables and the marker by theirs.
            if (std::string(w.name).rfind("l", 0) == 0) {
                EXPECT_NE(message.find("LINE " + e.HandleText()), std::string::npos) << message;
            }
            EXPECT_FALSE(r.buttons.Solve.has_value());
        }
}

TEST(BadNumbers, ACoordinateBeyondTheRecordsRangeNamesTheLine) {
    Network n;
    n.lines[1].SetStartPoint({20, 0, 1e300});
    cad::MemoryReporter reporter;
    cad::NeverEsc never;
    cad::ScriptedPrompter prompter;
    const LoadResult r = LoadProjectData(n.data, n.app, *n.doc, {"sewer", "All"}, reporter, never, prompter);
    EXPECT_EQ(r.outcome, LoadOutcome::Fault);
    ASSERT_EQ(prompter.MessageTexts().size(), 1u);
    EXPECT_EQ(prompter.MessageTexts()[0], "A coordinate of the LINE " + n.lines[1].HandleText() +
                                              " is beyond the range of a single-precision number");
}
