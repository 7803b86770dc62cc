// A picture built in runs side by side is the picture built in one run:
// the same items in the same order, the same boxes, extents, count of what
// is not shown, and the same answers from the index.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include <filesystem>
#include <string>

#include "cad/dxf/dxf_io.h"
#include "plan/picture/plan_index.h"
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
std::string SmallDrawing(int copies = 24) {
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
    for (int i = 0; i < copies; ++i) {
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

// A drawing as read, whose runs are the first to read its blocks' records:
// they read them side by side only once the build has split them (a run
// splitting a record while another reads it is a race the thread
// sanitizer reports).
TEST(ParallelBuild, RunsFirstToReadTheBlocksGiveThePictureOfOneRun) {
    const std::string dxf = SmallDrawing(3000);
    const std::string model = Describe(BuildPlanPicture(cad::ReadDxfText(dxf, "large.dxf"), 1));
    const std::string paper = Describe(BuildPaperSpaceItems(cad::ReadDxfText(dxf, "large.dxf"), 1));
    for (std::size_t runs : {2, 8}) {
        SCOPED_TRACE(runs);
        EXPECT_EQ(Describe(BuildPlanPicture(cad::ReadDxfText(dxf, "large.dxf"), runs)), model);
        EXPECT_EQ(Describe(BuildPaperSpaceItems(cad::ReadDxfText(dxf, "large.dxf"), runs)), paper);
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

// A whole build boxes and indexes each run where it joins the picture: every
// box must be its own item's, bit for bit, the room asked for kept behind
// them, and each run's index must find, at its place in the picture, what a
// look at every box finds. The builders' rooms, used again from run to run,
// stay theirs.
TEST(ParallelBuild, BoxesAndIndexesMadeAtTheJoinAreThoseOfEachItem) {
    const cad::Drawing drawing = cad::ReadDxfText(SmallDrawing(), "small.dxf");
    auto same = [](const PlanBox& a, const PlanBox& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (std::size_t runs : {1, 3, 7, 200}) {
        for (bool paper : {false, true}) {
            SCOPED_TRACE(::testing::Message() << runs << " runs, paper " << paper);
            const std::size_t room = paper ? 40 : 0;
            const PlanPicture picture =
                paper ? BuildPaperSpaceItems(drawing, runs, room) : BuildPlanPicture(drawing, runs);
            ASSERT_FALSE(picture.items.empty());
            ASSERT_EQ(picture.boxes.size(), picture.items.size());
            EXPECT_GE(picture.boxes.capacity(), picture.boxes.size() + room);
            ASSERT_EQ(picture.index.size(), picture.items.RunCount());
            for (std::size_t k = 0; k < picture.index.size(); ++k) {
                ASSERT_TRUE(picture.index[k]);
                EXPECT_EQ(picture.index[k]->First(), picture.items.RunStart(k));
                // Kept as long as the picture, a run holds no room beyond its items.
                EXPECT_EQ(picture.items.RunAt(k)->capacity(), picture.items.RunAt(k)->size()) << k;
            }
            std::size_t i = 0;
            for (const PlanItem& item : picture.items) EXPECT_TRUE(same(picture.boxes[i++], ItemBox(item))) << i - 1;
            // Windows over a grid of the extents, and each item's own box.
            std::vector<PlanBox> windows;
            const PlanBounds& b = picture.bounds;
            for (int gx = 0; gx < 6; ++gx)
                for (int gy = 0; gy < 6; ++gy)
                    windows.push_back({b.minX + (b.maxX - b.minX) * gx / 6, b.minY + (b.maxY - b.minY) * gy / 6,
                                       b.minX + (b.maxX - b.minX) * (gx + 1) / 6,
                                       b.minY + (b.maxY - b.minY) * (gy + 1) / 6});
            windows.insert(windows.end(), picture.boxes.begin(), picture.boxes.end());
            for (const PlanBox& w : windows) {
                std::vector<std::uint32_t> seen;
                for (std::uint32_t k = 0; k < picture.boxes.size(); ++k) {
                    const PlanBox& box = picture.boxes[k];
                    if (std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
                        std::isfinite(box.maxY) && PlanIndex::Meets(box, w))
                        seen.push_back(k);
                }
                EXPECT_EQ(picture.Query(w), seen);
            }
        }
    }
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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory cannot live under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's shadow memory cannot live under an address-space limit";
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
