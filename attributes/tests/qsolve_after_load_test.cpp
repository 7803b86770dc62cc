// Qsolve after a load of the split town: the lines' data hold the network
// design but no time of concentration. The check works each line's time out
// as the design does and finds the design's flows and breaks, with every
// line loaded and for each package loaded alone, but where a line receives
// the flow of another package, which a package loaded alone leaves out.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/criteria_check.h"
#include "model/network_line_name.h"
#include "model/package_inflows.h"
#include "test_support/split_town.h"

namespace talvo::attributes {
namespace {

namespace at = testing;

struct LineOutcome {
    float qd = 0, ct = 0;
    std::set<engine::Criterion> breaks;
};
using ByEntity = std::map<model::EntityHandle, LineOutcome>;

ByEntity OutcomesOf(model::ProjectData& d) {
    engine::MemoryServices quiet;
    engine::Engine e(d, quiet.services);
    const engine::CriteriaReport report = engine::CheckDesignCriteria(e, false);
    ByEntity out;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        out[d.LineEntities[k]] = {d.LineResults[k].Qd, d.SewerLines[k].CT, {}};
    }
    for (const engine::CriterionBreak& b : report.breaks)
        out[d.LineEntities[static_cast<std::size_t>(b.line)]].breaks.insert(b.criterion);
    return out;
}

TEST(QsolveAfterLoad, FindsTheNetworkDesignButTheFlowOfOtherPackages) {
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(at::SampleDrawing());
    at::Bench b(doc);
    ASSERT_NO_FATAL_FAILURE(at::DesignSplitTown(app, doc, b));
    const ByEntity designed = OutcomesOf(b.data);

    for (const std::string package : {"All", "1", "2", "3"}) {
        SCOPED_TRACE("package " + package);
        std::string log;
        ASSERT_NO_FATAL_FAILURE(at::LoadAndQsolve(app, doc, b, package, &log));
        EXPECT_NE(log.find("every line's time of concentration is worked out"), std::string::npos) << log;
        // A line receiving another package, and every line below it, lack
        // that package's flow; the log names the line receiving it.
        const std::vector<model::PackageInflow> inflows = model::InflowsFromOtherPackages(b.data);
        EXPECT_EQ(inflows.empty(), package != "3");
        std::set<std::int32_t> lacking;
        for (const model::PackageInflow& inflow : inflows) {
            EXPECT_NE(log.find(model::PackageInflowText(b.data, inflow)), std::string::npos) << log;
            for (std::int32_t i = inflow.line; b.data.IsLine(i) && lacking.insert(i).second;)
                i = b.data.LineLinks[static_cast<std::size_t>(i)].Down;
        }
        const ByEntity checked = OutcomesOf(b.data);
        for (std::int32_t i = 1; i <= b.data.LineCount; ++i) {
            const model::EntityHandle h = b.data.LineEntities[static_cast<std::size_t>(i)];
            SCOPED_TRACE(model::NameOfLineRecord(b.data.SewerLines[static_cast<std::size_t>(i)], i));
            const LineOutcome& want = designed.at(h);
            const LineOutcome& got = checked.at(h);
            if (lacking.count(i)) {
                EXPECT_LT(got.qd, want.qd);
                continue;
            }
            EXPECT_EQ(got.qd, want.qd);
            EXPECT_EQ(got.ct, want.ct);
            EXPECT_EQ(got.breaks, want.breaks);
        }
    }
}

}  // namespace
}  // namespace talvo::attributes
