#include "common/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace talvo::common {
namespace {

// Advice on any stretch, aligned or not, whole huge pages or none, leaves
// every byte as it was, inside and around the stretch.
TEST(LargeMemory, AdvisingHugePagesChangesNoByte) {
    const std::size_t size = 5 * kLargeBlock;
    std::vector<unsigned char> block(size);
    for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);
    const struct {
        std::size_t from, bytes;
    } stretches[] = {{0, size}, {1, size - 1}, {kLargeBlock / 2, 3 * kLargeBlock}, {17, 100}, {size, 0}, {0, 0}};
    for (const auto& s : stretches) AdviseHugePages(block.data() + s.from, s.bytes);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(i * 131 + 7)) << i;
}

TEST(LargeMemory, BlocksAreZeroedAndWritableToTheirLastByte) {
    for (std::size_t bytes : {std::size_t(1), kLargeBlock, kLargeBlock + 1, 3 * kLargeBlock - 7}) {
        auto* p = static_cast<unsigned char*>(AllocateLarge(bytes));
        EXPECT_EQ(p[0], 0) << bytes;
        EXPECT_EQ(p[bytes - 1], 0) << bytes;
        EXPECT_EQ(std::accumulate(p, p + bytes, 0u), 0u) << bytes;
        p[0] = 1;
        p[bytes - 1] = 2;
        FreeLarge(p, bytes);
    }
}

}  // namespace
}  // namespace talvo::common
