// A value beyond what the records hold ends Solve with a message that names
// where it arose: the rainfall values of the project and the line.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"

namespace talvo::engine {
namespace {

TEST(Overflow, AnIntensityBeyondTheRecordsNamesTheRainfallValuesAndTheLine) {
    model::ProjectData d;
    testing::GenerateTreeNetwork(d, {30, 5, false});
    d.Settings.IntensityFormula = 1;
    d.Settings.InletTime = 10;
    d.Settings.Rain1 = {2, 10, 1e30, 10, -0.75, 180, 1e30, 10, -0.75};
    for (std::int32_t i = 1; i <= d.LineCount; ++i) d.SewerLines[static_cast<std::size_t>(i)].Period = 2;
    MemoryServices sv;
    EXPECT_FALSE(Solve(d, sv.services).completed);
    ASSERT_EQ(sv.prompter.MessageTexts().size(), 1u);
    const std::string message = sv.prompter.MessageTexts()[0];
    EXPECT_EQ(message.rfind("Overflow: the rainfall intensity of storm 1 at 23.067 min, from the project's rainfall "
                            "values A1, B1, C1, is beyond the range of the records",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("(in the design of line 1 (M1-"), std::string::npos) << message;
}

}  // namespace
}  // namespace talvo::engine
