// A line that ends where no line continues and no outlet block stands is
// named by every design command with the flow that leaves the network
// there, and counted in the closing line, which never says all lines hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/criteria_check.h"
#include "engine/outlet_reach.h"
#include "test_support/engine_fixture.h"

namespace talvo::engine {
namespace {

using testing::Project;

// A trunk A-B-C to the outlet at (300,0), and a branch E-F whose last line
// ends 2 m beside the trunk's junction at (100,0).
void TrunkAndShortBranch(Project& p) {
    p.Add({0, 0, 100, 0, 101.2, 100.8, 0.1, "", "", "A"});
    p.Add({100, 0, 200, 0, 100.8, 100.4, 0.1, "", "", "B"});
    p.Add({200, 0, 300, 0, 100.4, 100.0, 0.1, "", "", "C", "D"});
    p.Add({100, 120, 100, 60, 102.0, 101.4, 0.2, "", "", "E"});
    p.Add({100, 60, 100, 2, 101.4, 100.9, 0.2, "", "", "F", "0"});
}

std::string Flow(float qd) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", qd);
    return text;
}

std::vector<std::string> Holding(const Project& p, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : p.mem.reporter.logLines)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

using Command = std::function<bool(Project&)>;
const std::pair<const char*, Command> kCommands[] = {
    {"Solve", [](Project& p) { return Solve(p.data, p.mem.services).completed; }},
    {"Qsolve", [](Project& p) { return Qsolve(p.data, p.mem.services).completed; }},
    {"Latral", [](Project& p) { return Latral(p.data, p.mem.services).completed; }},
};

TEST(OutletReach, EachDesignCommandNamesALineEndingShortOfItsJunction) {
    for (const auto& [command, run] : kCommands) {
        SCOPED_TRACE(command);
        Project p;
        TrunkAndShortBranch(p);
        p.data.OutletBlocks = {{300, 0}};
        // Qsolve checks a design: one stands before it.
        if (std::string(command) == "Qsolve") {
            ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        }
        p.mem.reporter.logLines.clear();
        p.mem.marks.markers.clear();
        ASSERT_TRUE(run(p)) << p.Log();

        const float qd = p.Result(5).Qd;
        ASSERT_GT(qd, 0);
        const std::vector<std::string> named = Holding(p, "No outlet: ");
        ASSERT_EQ(named.size(), 1u) << p.Log();
        EXPECT_EQ(named[0], "No outlet: line 5 (F-0) ends at (100.00, 2.00), where no line continues and no outlet "
                            "block stands: its " +
                                Flow(qd) + " l/s leave the network there");
        EXPECT_FALSE(p.Logged("All lines hold")) << p.Log();
        EXPECT_EQ(Holding(p, "No line breaks the design criteria; 1 line ends where no line continues and no "
                             "outlet block stands: its flow leaves the network there (named above)")
                      .size(),
                  1u)
            << p.Log();
        EXPECT_TRUE(std::any_of(p.mem.marks.markers.begin(), p.mem.marks.markers.end(),
                                [](const auto& m) { return m.line == 5 && m.code == kMarkNoOutlet; }));
    }
}

// Where the outlets are not marked with blocks, an end without a line below
// is an outlet; an import says so once.
TEST(OutletReach, OnlyWhereOutletBlocksMarkTheOutlets) {
    struct Case {
        const char* name;
        std::vector<model::PlanXY> blocks;
        const char* sheet;
        std::size_t saidImported;
    };
    const Case cases[] = {
        {"both ends marked", {{300, 0}, {100, 2}}, "", 0},
        {"a block within the joining tolerance", {{300.05f, 0}, {100, 1.95f}}, "", 0},
        {"no block in the drawing", {}, "", 0},
        {"an import", {}, "Lines", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        TrunkAndShortBranch(p);
        p.data.OutletBlocks = c.blocks;
        p.data.ImportedSheet = c.sheet;
        ASSERT_TRUE(Solve(p.data, p.mem.services).completed) << p.Log();
        EXPECT_FALSE(p.Logged("No outlet: ")) << p.Log();
        EXPECT_EQ(p.mem.reporter.logLines.back(), "All lines hold the design criteria") << p.Log();
        EXPECT_EQ(Holding(p, "have no outlet blocks to mark their outlets").size(), c.saidImported) << p.Log();
    }
}

}  // namespace
}  // namespace talvo::engine
