// The places that tell a command's items of other packages' lines from
// those of the loaded lines: a thousandth of a unit in plan decides.

#include <gtest/gtest.h>

#include "model/outside_places.h"

namespace talvo::model {
namespace {

TEST(PlaceSet, HoldsPointsWithinAThousandthInPlan) {
    PlaceSet places;
    places.Add({1234.5678, -98.7654, 10});
    places.Add({1e13, 0, 0});   // too far out to tell thousandths: held by nothing
    struct Case {
        cad::Point3 p;
        bool held;
    };
    const Case cases[] = {
        {{1234.5678, -98.7654, 0}, true},         // height plays no part
        {{1234.5678 + 4e-4, -98.7654 - 4e-4, 0}, true},
        {{1234.5678 + 1e-3, -98.7654, 0}, true},
        {{1234.5678 + 5e-3, -98.7654, 0}, false},
        {{1234.5678, -98.7654 + 0.5, 0}, false},  // the manhole label beside its manhole
        {{1e13, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(places.Holds(c.p), c.held) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(PlaceSet().Holds({0, 0, 0}));
}

}  // namespace
}  // namespace talvo::model
