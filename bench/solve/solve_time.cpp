// Time of Solve alone on generated tree networks: the best of five solves
// of fresh copies, one line per network ("<lines> <seconds> <faults>": the
// page faults of the process's first solve, a figure the machine's load
// does not move; first touches of memory are dear on virtual machines, and
// later solves find memory the first one gave back). Built from
// this tree and, by compare_reference.sh, against a reference engine, so
// that both are timed the same way in one run.
//
// usage: solve_time [--noreuse] [lines...]   (default 32767)
//   --noreuse designs every line again on every visit.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <sys/resource.h>

#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/project_data.h"

namespace {

long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvo;
    std::vector<int> sizes;
    engine::EngineOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--noreuse")
            options.reuseDesigns = false;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes.push_back(32767);
    for (int lines : sizes) {
        model::ProjectData fresh;
        engine::testing::GenerateTreeNetwork(fresh, {lines, 2024, false});
        double best = 1e300;
        long firstFaults = -1;
        bool solved = true;
        for (int run = 0; run < 5; ++run) {
            model::ProjectData d = fresh;
            engine::MemoryServices sv;
            const long faults0 = MinorFaults();
            const auto t0 = std::chrono::steady_clock::now();
            solved = engine::Solve(d, sv.services, options).completed && solved;
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            if (firstFaults < 0) firstFaults = MinorFaults() - faults0;
        }
        std::printf("%d %.6f %ld%s\n", lines, best, firstFaults, solved ? "" : " NOT-SOLVED");
    }
    return 0;
}
