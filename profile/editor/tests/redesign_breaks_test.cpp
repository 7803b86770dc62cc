// A re-design from the profile window names the criteria it leaves broken
// on the lines it designed, in the words Solve's check uses.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/criteria_check.h"
#include "profile/editor/design_edits.h"
#include "test_support/canal_town.h"

namespace talvo::profile::editor {
namespace {

using engine::testing::Project;

// Edits select by position while the tests think in lines, so this searches for the position
// holding the line. 0 means not found, as positions start at 1.
std::int32_t Pos(Project& p, std::int32_t line) {
    for (std::int32_t q = 1; q <= p.data.LineCount; ++q)
        if (p.Link(q).PosLine == line) return q;
    return 0;
}

// The log written since `from`.
std::string LogSince(const Project& p, std::size_t from) {
    std::string all;
    for (std::size_t k = from; k < p.mem.reporter.logLines.size(); ++k) all += p.mem.reporter.logLines[k] + "\n";
    return all;
}

TEST(RedesignBreaks, AnEditThatLeavesABreakNamesIt) {
    // A chain A-B-C: line 1, A-B (100 m), is edited; B-C carries little.
    struct Case {
        const char* name;
        double groundA, area;
        const char* conduit;
        std::function<void(DesignEditor&, const ProfileSelection&)> edit;
        const char* named;
        float sizeBefore;   // line 1's, by Solve
    };
    const std::vector<Case> cases = {
        {"given size made smaller", 100.2, 4.2, "",
         [](DesignEditor& ed, const ProfileSelection& sel) {
             // The size is made a given one first, then stepped down from 900 to 800 mm. The
             // re-design keeps it, although the flow then fills 0.808 of the depth against a limit
             // of 0.700.
             ed.ToggleDdf(sel);
             ed.DiaMinus(sel);
         },
         "Criteria: line 1 (A-B): y/D 0.808 above the limit 0.700 of 800 mm", 900},
        {"slope typed into an SDF canal", 100.5, 0.3, "R1",
         [](DesignEditor& ed, const ProfileSelection& sel) {
             // The fixed-slope code goes on first, since the re-design may otherwise choose its
             // own slope. Over 100 m the canal now falls 0.10 m while the ground falls 0.50 m, so
             // a cover of 1.00 m at A shrinks to 0.60 m at B.
             ed.ToggleSdf(sel);
             ed.SetSlope(sel, 0.001);   // flatter than its ground's 0.005
         },
         "Criteria: line 1 (A-B): cover 0.60 m over the canal top below the minimum 1.00 m at B", 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        engine::testing::UseNewDrawingTables(p);
        p.Add({0, 0, 100, 0, c.groundA, 100.0, c.area, "", c.conduit, "A", "B"});
        p.Add({100, 0, 200, 0, 100.0, 99.8, 0.1, "", "", "B", "C"});
        // Set before Solve, so that the design each edit starts from is already laid with this
        // cover.
        for (std::int32_t i = 1; i <= p.data.LineCount; ++i) p.Line(i).Mindep = 1.0f;
        ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed) << p.Log();
        // The starting design must hold every criterion; only then does a break named later come
        // from the edit.
        ASSERT_TRUE(p.Logged("All lines hold the design criteria")) << p.Log();
        ASSERT_EQ(p.Line(1).Dia, c.sizeBefore);
        // Taken after Solve, so its messages stay out of the text searched below.
        const std::size_t from = p.mem.reporter.logLines.size();
        DesignEditor ed(p.data, p.mem.services);
        c.edit(ed, {Pos(p, 1), Pos(p, 1)});
        const std::string said = LogSince(p, from);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        // What the check after Solve would say of the same records.
        engine::Engine e(p.data, p.mem.services);
        for (const engine::CriterionBreak& b : engine::CheckDesignCriteria(e, false).breaks)
            EXPECT_NE(said.find(b.text), std::string::npos) << b.text << "\n" << said;
    }
}

TEST(RedesignBreaks, AnEditThatBreaksNothingSaysNothingOfTheCriteria) {
    Project p;
    engine::testing::UseNewDrawingTables(p);
    p.Add({0, 0, 100, 0, 100.5, 100.0, 0.3, "", "", "A", "B"});
    p.Add({100, 0, 200, 0, 100.0, 99.5, 0.1, "", "", "B", "C"});
    ASSERT_TRUE(engine::Solve(p.data, p.mem.services).completed) << p.Log();
    const std::size_t from = p.mem.reporter.logLines.size();
    DesignEditor ed(p.data, p.mem.services);
    ed.SetCover({Pos(p, 1), Pos(p, 1)}, 1.5);
    EXPECT_EQ(LogSince(p, from).find("Criteria:"), std::string::npos) << LogSince(p, from);
}

}  // namespace
}  // namespace talvo::profile::editor
