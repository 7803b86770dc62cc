#include "common/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace talvo::common {
namespace {

TEST(LargeMemory, BlocksAreAlignedZeroedAndWritableToTheirLastByte) {
    for (std::size_t bytes : {kLargeBlock, kLargeBlock + 1, 3 * kLargeBlock - 7}) {
        auto* p = static_cast<unsigned char*>(AllocateLarge(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargeBlock, 0u) << bytes;
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[bytes - 1], 0);
        p[0] = 1;
        p[bytes - 1] = 2;
        FreeLarge(p, bytes);
    }
}

TEST(LargeMemory, VectorKeepsItsValuesAcrossTheSmallToLargeBoundary) {
    LargeVector<std::uint64_t> v;
    const std::size_t n = kLargeBlock / sizeof(std::uint64_t) * 2 + 5;
    for (std::size_t i = 0; i < n; ++i) v.push_back(i * 3);
    std::uint64_t sum = std::accumulate(v.begin(), v.end(), std::uint64_t(0));
    EXPECT_EQ(sum, 3 * (n - 1) * n / 2);
    v.resize(10);
    v.shrink_to_fit();
    EXPECT_EQ(v[9], 27u);
}

}  // namespace
}  // namespace talvo::common
