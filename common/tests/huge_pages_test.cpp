#include "common/huge_pages.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvo::common {
namespace {

// Advice on any stretch, aligned or not, whole huge pages or none, leaves
// every byte as it was, inside and around the stretch.
TEST(HugePages, AdvisingHugePagesChangesNoByte) {
    const std::size_t size = 5 * kLargeBlock;
    std::vector<unsigned char> block(size);
    for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);
    const struct {
        std::size_t from, bytes;
    } stretches[] = {{0, size}, {1, size - 1}, {kLargeBlock / 2, 3 * kLargeBlock}, {17, 100}, {size, 0}, {0, 0}};
    for (const auto& s : stretches) AdviseHugePages(block.data() + s.from, s.bytes);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(i * 131 + 7)) << i;
}

}  // namespace
}  // namespace talvo::common
