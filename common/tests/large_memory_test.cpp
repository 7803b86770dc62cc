#include "common/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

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

// The owner writes from the front while the pages behind are faulted in:
// nothing it wrote may change, the rest reads as zeros, and a block freed
// while work on it is still queued or running is left alone.
TEST(LargeMemory, PopulatingAheadChangesNoByteAndStopsAtFree) {
    const std::size_t bytes = 24 * kLargeBlock;
    for (int round = 0; round < 4; ++round) {
        auto* p = static_cast<std::uint32_t*>(AllocateLarge(bytes));
        PopulateAhead(reinterpret_cast<char*>(p) + kLargeBlock, bytes - kLargeBlock);
        const std::size_t n = bytes / sizeof(std::uint32_t);
        const std::size_t written = round == 3 ? n : n / (4 - round);
        for (std::size_t i = 0; i < written; ++i) p[i] = static_cast<std::uint32_t>(i * 2654435761u) | 1u;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t want = i < written ? static_cast<std::uint32_t>(i * 2654435761u) | 1u : 0u;
            ASSERT_EQ(p[i], want) << "round " << round << ", word " << i;
        }
        FreeLarge(p, bytes);
    }
    // Freed at once, with everything still to do.
    for (int k = 0; k < 8; ++k) {
        void* p = AllocateLarge(bytes);
        PopulateAhead(p, bytes);
        FreeLarge(p, bytes);
    }
}

// An owner asks whether a block is faulted in yet before it takes it:
// memory never given to the threads is done at once, a given block is done
// once they have been through it, and a freed one is done at once.
TEST(LargeMemory, PopulatedAheadTellsWhenTheThreadsAreThroughABlock) {
    const std::size_t bytes = 8 * kLargeBlock;
    auto* p = static_cast<char*>(AllocateLarge(bytes));
    EXPECT_TRUE(PopulatedAhead(p, bytes));
    PopulateAhead(p, bytes);
    while (!PopulatedAhead(p, bytes)) std::this_thread::yield();
    EXPECT_EQ(p[bytes - 1], 0);
    FreeLarge(p, bytes);

    auto* q = static_cast<char*>(AllocateLarge(bytes));
    PopulateAhead(q, bytes);
    FreeLarge(q, bytes);
    EXPECT_TRUE(PopulatedAhead(q, bytes));
}

// Several owners at once, each with blocks queued behind the others': the
// pages are populated by more than one thread, and a block freed while
// some of them work in it (or after) must be left whole and unchanged
// until then, whatever order the blocks go in.
TEST(LargeMemory, OwnersOnSeveralThreadsKeepTheirBlocksIntact) {
    auto owner = [](std::uint32_t seed) {
        for (int round = 0; round < 3; ++round) {
            std::vector<std::pair<std::uint32_t*, std::size_t>> blocks;
            for (std::size_t k = 1; k <= 4; ++k) {
                const std::size_t bytes = (4 * k + round) * kLargeBlock;
                auto* p = static_cast<std::uint32_t*>(AllocateLarge(bytes));
                PopulateAhead(p, bytes);
                blocks.emplace_back(p, bytes);
            }
            for (auto& [p, bytes] : blocks) {
                const std::size_t n = bytes / sizeof(std::uint32_t);
                for (std::size_t i = 0; i < n; i += 97) p[i] = static_cast<std::uint32_t>(i) ^ seed;
            }
            // Freed in the reverse order, the last while still queued.
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
                const auto [p, bytes] = *it;
                const std::size_t n = bytes / sizeof(std::uint32_t);
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(p[i], i % 97 == 0 ? static_cast<std::uint32_t>(i) ^ seed : 0u) << "word " << i;
                FreeLarge(p, bytes);
            }
            void* late = AllocateLarge(16 * kLargeBlock);
            PopulateAhead(late, 16 * kLargeBlock);
            FreeLarge(late, 16 * kLargeBlock);
        }
    };
    std::vector<std::thread> owners;
    for (std::uint32_t t = 0; t < 3; ++t) owners.emplace_back(owner, 0x9E3779B9u * (t + 1));
    for (auto& t : owners) t.join();
}

}  // namespace
}  // namespace talvo::common
