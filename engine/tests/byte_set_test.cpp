// The word-at-a-time record comparison against a plain walk of the bytes.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/reuse/byte_set.h"
#include "model/records.h"

namespace talvo::engine {
namespace {

// Whether a and b differ in a byte outside `ignored`, byte by byte.
template <class T>
bool PlainDiffersBeyond(const T& a, const T& b, const ByteSet<T>& ignored) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t k = 0; k < sizeof(T); ++k)
        if (x[k] != y[k] && !ignored.Has(k)) return true;
    return false;
}

// Pairs of records: equal, one byte apart at every offset (with single
// bits and a whole byte), random bytes apart, and all bytes apart; against
// the empty set, the whole record, its first and last bytes, every
// four-byte field, and fields of several sizes together.
template <class T>
void CompareAllCases(unsigned seed) {
    SCOPED_TRACE(sizeof(T));
    std::mt19937 random(seed);
    using Set = ByteSet<T>;
    std::vector<Set> ignored = {Set{}, Set::Field(0, sizeof(T)), Set::Field(0, 1), Set::Field(sizeof(T) - 1, 1)};
    for (std::size_t at = 0; at + 4 <= sizeof(T); at += 4) ignored.push_back(Set::Field(at, 4));
    ignored.push_back(Set::Field(4, 4) | Set::Field(20, 7) | Set::Field(sizeof(T) - 4, 4));
    int differing = 0;
    auto expectAsPlain = [&](const T& a, const T& b) {
        for (std::size_t s = 0; s < ignored.size(); ++s) {
            const bool plain = PlainDiffersBeyond(a, b, ignored[s]);
            ASSERT_EQ(DiffersBeyond(a, b, ignored[s]), plain) << "ignored set " << s;
            ASSERT_EQ(DiffersBeyond(b, a, ignored[s]), plain) << "ignored set " << s;
            differing += plain;
        }
    };

    T a;
    auto* pa = reinterpret_cast<unsigned char*>(&a);
    for (std::size_t k = 0; k < sizeof(T); ++k) pa[k] = static_cast<unsigned char>(random());
    expectAsPlain(a, a);
    for (std::size_t k = 0; k < sizeof(T); ++k) {
        for (unsigned flip : {0x01u, 0x02u, 0x10u, 0x80u, 0xFFu}) {
            T b = a;
            reinterpret_cast<unsigned char*>(&b)[k] ^= static_cast<unsigned char>(flip);
            expectAsPlain(a, b);
        }
    }
    for (int round = 0; round < 200; ++round) {
        T b = a;
        auto* p = reinterpret_cast<unsigned char*>(&b);
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int c = 0; c < changes; ++c) p[random() % sizeof(T)] = static_cast<unsigned char>(random());
        expectAsPlain(a, b);
    }
    T c = a;
    auto* pc = reinterpret_cast<unsigned char*>(&c);
    for (std::size_t k = 0; k < sizeof(T); ++k) pc[k] = static_cast<unsigned char>(~pc[k]);
    expectAsPlain(a, c);
    EXPECT_GT(differing, 0);
}

TEST(ByteSet, DiffersBeyondAnswersAsAPlainWalkOfTheBytes) {
    // The design's three records: whole words, and a tail of four bytes.
    static_assert(sizeof(model::LineLink) % 8 != 0);
    for (unsigned seed : {1u, 2u}) {
        CompareAllCases<model::SewerLine>(seed);
        CompareAllCases<model::LineResult>(seed);
        CompareAllCases<model::LineLink>(seed);
    }
}

TEST(ByteSet, FieldsHoldTheirBytesAlone) {
    using Set = ByteSet<model::LineLink>;
    const Set s = Set::Field(3, 6) | Set::Field(40, 4);
    for (std::size_t k = 0; k < Set::kWords * 8; ++k)
        EXPECT_EQ(s.Has(k), (k >= 3 && k < 9) || (k >= 40 && k < 44)) << k;
}

TEST(ByteSet, SameTextAsTheTextsOwnComparison) {
    const model::FixedText<7> base("AB C12");
    std::vector<model::FixedText<7>> others = {base, model::FixedText<7>("ab C12"), model::FixedText<7>(),
                                               model::FixedText<7>("")};
    for (std::size_t k = 0; k < 7; ++k)
        for (char c : {'\0', ' ', 'Z'}) {
            model::FixedText<7> other = base;
            other.chars[k] = c;
            others.push_back(other);
        }
    for (const auto& a : others)
        for (const auto& b : others) EXPECT_EQ(SameText(a, b), a == b) << a.View() << "|" << b.View();
    EXPECT_TRUE(SameText(model::FixedText<4>("SD"), model::FixedText<4>("SD  ")));
    EXPECT_FALSE(SameText(model::FixedText<4>(), model::FixedText<4>("")));
}

}  // namespace
}  // namespace talvo::engine
