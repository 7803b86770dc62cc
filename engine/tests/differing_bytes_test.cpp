#include "engine/differing_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "model/records.h"

namespace talvo::engine {
namespace {

// Records whose sizes put the last sixteen bytes on a word of their own
// (44), at the end of a word (152) and across two words (200).
using Small = std::array<unsigned char, 44>;
using Line = std::array<unsigned char, 152>;
using Wide = std::array<unsigned char, 200>;

template <class T>
std::vector<std::size_t> SetBits(const ByteBits<T>& b) {
    std::vector<std::size_t> bytes;
    for (std::size_t k = 0; k < sizeof(T); ++k)
        if (b.words[k / 64] >> (k % 64) & 1) bytes.push_back(k);
    return bytes;
}

template <class T>
void ExpectDifferingBytes(const std::vector<std::size_t>& changed) {
    T a{}, b{};
    for (std::size_t k = 0; k < sizeof(T); ++k) a[k] = b[k] = static_cast<unsigned char>(k * 7);
    for (std::size_t k : changed) b[k] ^= 0x80;
    const ByteBits<T> d = DifferingBytes(a, b);
    EXPECT_EQ(SetBits(d), changed) << "size " << sizeof(T);
    EXPECT_EQ(d.Any(), !changed.empty());
}

TEST(DifferingBytes, NamesEveryChangedByteAndNoOther) {
    const std::vector<std::vector<std::size_t>> cases = {
        {}, {0}, {15, 16}, {27, 28, 43}, {31, 32, 40},
    };
    for (const auto& c : cases) {
        ExpectDifferingBytes<Small>(c);
        ExpectDifferingBytes<Line>(c);
        ExpectDifferingBytes<Wide>(c);
    }
    for (const auto& c : std::vector<std::vector<std::size_t>>{{63, 64}, {135, 136, 151}, {127, 128, 143}}) {
        ExpectDifferingBytes<Line>(c);
        ExpectDifferingBytes<Wide>(c);
    }
    // The last chunk overlaps the one before and crosses into the last word.
    for (const auto& c : std::vector<std::vector<std::size_t>>{{183, 184}, {191, 192}, {184, 190, 199}})
        ExpectDifferingBytes<Wide>(c);
}

TEST(DifferingBytes, AnyButIgnoresTheFieldsGiven) {
    model::SewerLine a, b;
    b.CT = 5;
    b.Status = "S";
    using Bytes = ByteBits<model::SewerLine>;
    const Bytes ct = Bytes::Field(offsetof(model::SewerLine, CT), sizeof(float));
    const Bytes status = Bytes::Field(offsetof(model::SewerLine, Status), sizeof(model::SewerLine::Status));
    const Bytes d = DifferingBytes(a, b);
    EXPECT_TRUE(d.AnyBut(ct));
    EXPECT_TRUE(d.AnyBut(status));
    EXPECT_FALSE(d.AnyBut(ct | status));
    // The byte after the status is the upstream name's first.
    b.St1 = "M1";
    EXPECT_TRUE(DifferingBytes(a, b).AnyBut(ct | status));
}

}  // namespace
}  // namespace talvo::engine
