// A picture built in runs side by side is the picture built in one run:
// the same items in the same order, the same boxes, extents, count of what
// is not shown, and the same answers from the index.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>

#include <filesystem>
#include <string>

#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_items.h"
#include "test_support/plan_picture_text.h"

namespace talvo::picture {
namespace {

std::string Dxf(std::initializer_list<std::pair<int, const char*>> tags) {
    std::string out;
    for (const auto& [code, value] : tags) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// A block holding a line, a text and an entity the picture cannot draw,
// referenced from every part of the drawing (so each run meets the entity
// it cannot draw); a block that holds itself; a frozen layer; paper space.
std::string SmallDrawing() {
    std::string dxf = Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                           {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"},
                           {0, "LAYER"}, {2, "ICE"}, {70, "1"}, {62, "4"},
                           {0, "ENDTAB"}, {0, "ENDSEC"},
                           {0, "SECTION"}, {2, "BLOCKS"},
                           {0, "BLOCK"}, {8, "0"}, {2, "MARK"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "1"},
                           {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "1"}, {40, "0.5"}, {1, "MH"},
                           {0, "MLINE"}, {8, "0"}, {10, "0"}, {20, "0"},
                           {0, "ENDBLK"}, {8, "0"},
                           {0, "BLOCK"}, {8, "0"}, {2, "SELF"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {0, "INSERT"}, {8, "0"}, {2, "SELF"}, {10, "1"}, {20, "0"},
                           {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"},
                           {0, "ENDBLK"}, {8, "0"},
                           {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < 24; ++i) {
        const std::string x = std::to_string(i * 10), y = std::to_string(i % 5 * 7);
        dxf += Dxf({{0, "LINE"}, {8, i % 6 == 5 ? "ICE" : "0"}, {10, x.c_str()}, {20, y.c_str()}, {11, "3"}, {21, "4"},
                    {0, "INSERT"}, {8, "0"}, {2, i % 4 == 3 ? "SELF" : "MARK"}, {10, x.c_str()}, {20, y.c_str()},
                    {50, "30"}, {70, "2"}, {71, "2"}, {44, "3"}, {45, "3"},
                    {0, "LWPOLYLINE"}, {8, "0"}, {67, i % 3 == 0 ? "1" : "0"}, {90, "3"}, {70, "1"},
                    {10, x.c_str()}, {20, "0"}, {42, "0.5"}, {10, "5"}, {20, y.c_str()}, {10, "1"}, {20, "9"}});
    }
    return dxf + Dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

TEST(ParallelBuild, ManyRunsGiveThePictureOfOneRun) {
    struct Drawing {
        const char* name;
        cad::Drawing drawing;
    };
    std::vector<Drawing> drawings;
    drawings.push_back({"small", cad::ReadDxfText(SmallDrawing(), "small.dxf")});
    const std::filesystem::path town = std::filesystem::path(TALVO_SOURCE_DIR) / "samples" / "town-network.dxf";
    if (std::filesystem::exists(town)) drawings.push_back({"town", cad::ReadDxfFile(town)});
    for (const Drawing& d : drawings) {
        SCOPED_TRACE(d.name);
        const std::string model = Describe(BuildPlanPicture(d.drawing, 1));
        const std::string paper = Describe(BuildPaperSpaceItems(d.drawing, 1));
        EXPECT_NE(model.find(" not shown"), std::string::npos);
        // Runs that split blocks of references, runs of one entity, and more
        // runs than entities (some of them empty).
        for (std::size_t runs : {2, 3, 7, 16, 200}) {
            SCOPED_TRACE(runs);
            EXPECT_EQ(Describe(BuildPlanPicture(d.drawing, runs)), model);
            EXPECT_EQ(Describe(BuildPaperSpaceItems(d.drawing, runs)), paper);
        }
        // The build the program makes chooses its own runs.
        EXPECT_EQ(Describe(BuildPlanPicture(d.drawing)), model);
    }
}

TEST(ParallelBuild, SmallDrawingHoldsWhatTheRunsMustAgreeOn) {
    // The fixture shows the faults a split could make: items from blocks,
    // an entity not shown met in every run, and paper-space items.
    const cad::Drawing drawing = cad::ReadDxfText(SmallDrawing(), "small.dxf");
    const PlanPicture one = BuildPlanPicture(drawing, 1);
    // The block's MLINE, once however many references and runs meet it.
    EXPECT_EQ(one.notShown, 1u);
    EXPECT_GT(one.items.size(), 24u * 4);
    EXPECT_FALSE(BuildPaperSpaceItems(drawing, 1).items.empty());
}

}  // namespace
}  // namespace talvo::picture

namespace talvo::picture {
namespace {

std::size_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kb = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

// Set in the process that builds under a limit of address space.
constexpr const char* kUnderLimit = "TALVO_BUILD_UNDER_LIMIT";

// Memory that runs out while the runs are built side by side reaches the
// caller as bad_alloc (which the drawing window reports), not as the end of
// the program from a thread that let it go.

TEST(ParallelBuild, MemoryRunningOutInARunReachesTheCaller) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory cannot live under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory cannot live under an address-space limit";
#endif
#endif
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200000; ++i) {
        const std::string x = std::to_string(i % 1000), y = std::to_string(i / 1000);
        dxf += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    const cad::Drawing drawing = cad::ReadDxfText(dxf, "many.dxf");
    // The limit is set in a process of its own, started afresh: memory that
    // earlier tests of this binary left mapped would let the build fit.
    if (std::getenv(kUnderLimit)) {
        const std::size_t limit = AddressSpaceInUse() + (std::size_t(16) << 20);
        const rlimit r{limit, limit};
        if (limit == 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
        try {
            BuildPlanPicture(drawing, 8);
        } catch (const std::bad_alloc&) {
            _exit(0);
        }
        _exit(2);   // built within the limit: nothing was shown
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kUnderLimit, "1", 1);
        execl("/proc/self/exe", "/proc/self/exe",
              "--gtest_filter=ParallelBuild.MemoryRunningOutInARunReachesTheCaller", static_cast<char*>(nullptr));
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace talvo::picture
