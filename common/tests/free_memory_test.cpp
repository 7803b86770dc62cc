#include "common/free_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace talvo::common {
namespace {

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Many small blocks freed but for one at the end: the freed memory lies
// below a block in use, where the allocator does not give it back on its
// own. Giving it back keeps every block in use byte for byte.
TEST(FreeMemory, FreedMemoryGoesBackAndBlocksInUseStay) {
    constexpr std::size_t kBlock = 4096, kCount = 16 * 1024;   // 64 MiB
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    blocks.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        blocks.emplace_back(new unsigned char[kBlock]);
        for (std::size_t b = 0; b < kBlock; b += 512) blocks.back()[b] = static_cast<unsigned char>(i + b);
    }
    for (std::size_t i = 0; i + 1 < kCount; ++i)
        if (i % 1024 != 0) blocks[i].reset();
    const long before = ResidentKb();
    ReturnFreeMemory();
    const long after = ResidentKb();
    for (std::size_t i = 0; i < kCount; ++i) {
        if (!blocks[i]) continue;
        for (std::size_t b = 0; b < kBlock; b += 512) {
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i + b)) << i << " " << b;
        }
    }
#if defined(__GLIBC__)
    if (!UnderSanitizer() && before > 0) {
        EXPECT_LT(after, before - 32 * 1024) << before << " kB before, " << after;
    }
#endif
}

}  // namespace
}  // namespace talvo::common
