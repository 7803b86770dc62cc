// Solve on generated tree networks of 4,096 and 32,767 lines; prints the
// time of each and their ratio (8 would be linear growth).

#include <chrono>
#include <cstdio>

#include "engine/commands.h"
#include "engine/services.h"
#include "engine/tests/tree_network.h"
#include "model/project_data.h"

namespace {

double SolveSeconds(int count) {
    talvo::model::ProjectData d;
    talvo::engine::testing::GenerateTreeNetwork(d, {count, 2024, false});
    talvo::engine::MemoryServices sv;
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = talvo::engine::Solve(d, sv.services);
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    long long walked = 0;   // lines a walk from every path head to the outlet passes
    for (int k = 1; k <= d.PathCount; ++k)
        for (int cur = d.PathTable[static_cast<std::size_t>(k)].Head, n = 0; cur > 0 && n < d.LineCount; ++n)
            ++walked, cur = d.LineLinks[static_cast<std::size_t>(cur)].Down;
    std::printf("%6d lines  %8.3f s  %s  paths %d  head-to-outlet walk %.1f lines per line\n", d.LineCount, s,
                r.completed ? "solved" : "NOT SOLVED", d.PathCount, static_cast<double>(walked) / d.LineCount);
    return s;
}

}  // namespace

int main() {
    const double small = SolveSeconds(4096);
    const double large = SolveSeconds(32767);
    std::printf("ratio %.2f (linear growth: 8)\n", large / small);
    return 0;
}
