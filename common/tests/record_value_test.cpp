#include "common/record_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace talvo::common {
namespace {

float Single(double v) { return static_cast<float>(v); }

// The noise of a value worked out in single precision is no change, nor
// is a single-precision step; what a survey or an engineer gives, a
// millimetre of a level or the last digit of a slope, always is, however
// large the value.
TEST(RecordValue, EqualAtTheRecordsPrecision) {
    struct Case {
        const char* what;
        bool distance;   // SameDistance; else SameRecordValue
        double a, b;
        bool same;
    };
    const float level = Single(118.175);
    const Case cases[] = {
        {"a level worked out in single precision and its sheet's three decimals", true, Single(0.9299996), 0.93,
         true},
        {"a level one step either side of its three decimals", true, std::nextafter(level, 0.0f),
         std::nextafter(level, 200.0f), true},
        {"a level worked out and its sheet's three decimals", true, Single(24.17464), 24.175, true},
        {"a level moved a millimetre", true, 118.175, 118.176, false},
        {"a level of a town up the hills moved a millimetre", true, Single(1234.567), Single(1234.568), false},
        {"a coordinate one single-precision step away", true, Single(512345.0),
         std::nextafter(Single(512345.0), 1e7f), true},
        {"a coordinate moved 5 cm", true, 512345.0, 512345.05, false},
        {"a level beyond any record", true, 1e30, 1e30, true},
        {"a level and a value beyond any record", true, 1e30, 5, false},
        {"a slope worked out in double precision", false, 0.0021333, 0.00213330004, true},
        {"a slope in single precision and its sheet's digits", false, Single(0.0021333), 0.0021333, true},
        {"a slope changed in its last digit", false, 0.0021333, 0.0021336, false},
        {"a size", false, 300, 350, false},
        {"a size and its noise", false, 300, 300.0004, true},
        {"zero and a value", false, 0, 1e-7, false},
        {"zero and zero", false, 0, -0.0, true},
        {"not a number", false, NAN, NAN, false},
        {"not a number, as a distance", true, NAN, NAN, false},
    };
    for (const Case& c : cases) {
        const auto same = c.distance ? SameDistance : SameRecordValue;
        EXPECT_EQ(same(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(same(c.b, c.a), c.same) << c.what << ", the other way";
    }
}

// A change is shown with the log's digits where they tell the values apart,
// and with more where they read alike.
TEST(RecordValue, AChangeIsShownWithDigitsEnoughToDiffer) {
    using Texts = std::pair<std::string, std::string>;
    EXPECT_EQ(DistinctPlainForms(300, 350), (Texts{"300", "350"}));
    EXPECT_EQ(DistinctPlainForms(0.0021333f, 0.0021336f), (Texts{"0.0021333", "0.0021336"}));
    const Texts near = DistinctPlainForms(512345.0, 512345.05);
    EXPECT_NE(near.first, near.second);
    EXPECT_EQ(near.first.rfind("512345", 0), 0u) << near.first;
    EXPECT_EQ(DistinctFixedForms(118.17, 118.2, 2), (Texts{"118.17", "118.20"}));
    EXPECT_EQ(DistinctFixedForms(118.1749, 118.1751, 2), (Texts{"118.1749", "118.1751"}));
    EXPECT_EQ(DistinctFixedForms(118.1747, 118.1753, 2), (Texts{"118.1747", "118.1753"}));
    EXPECT_EQ(DistinctFixedForms(118.175, 118.176, 2), (Texts{"118.175", "118.176"}));
    EXPECT_EQ(DistinctFixedForms(118.2, 117.95, 2), (Texts{"118.20", "117.95"}));
    EXPECT_EQ(DistinctFixedForms(-1.5, -1.5, 2), (Texts{"-1.50", "-1.50"}));
    // Beyond fixed decimals the plain forms show it.
    EXPECT_EQ(DistinctFixedForms(1e30, 5, 2), (Texts{"1E+30", "5"}));
}

}  // namespace
}  // namespace talvo::common
