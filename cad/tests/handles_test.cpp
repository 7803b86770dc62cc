// Handles: look-up by handle whatever the drawing's size, and new handles
// that never repeat one in use, even from a seed at the end of the range.

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "cad/tests/api_test_util.h"
#include "cad/tests/unnoted_edit.h"

namespace talvo::cad {
namespace {

TEST(Handles, LookUpFindsEntitiesVerticesAndBlockContentsAddedAtAnyTime) {
    auto doc = test::NewDoc();
    Space ms = doc->ModelSpace();
    const Line first = ms.AddLine({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(doc->HandleToObject(first.Handle()).Handle(), first.Handle());
    // Entities added after a look-up are found too.
    const Line second = ms.AddLine({0, 1, 0}, {1, 1, 0});
    const Polyline pl = ms.AddPolyline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    EXPECT_EQ(doc->HandleToObject(second.Handle()).Handle(), second.Handle());
    EXPECT_EQ(doc->HandleToObject(pl.Handle()).Handle(), pl.Handle());
    // The entities of a block defined after the first look-up.
    BlockDef block = doc->Blocks().Add({0, 0, 0}, "MARK");
    const Line inBlock = block.AddLine({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(doc->HandleToObject(inBlock.Handle()).Handle(), inBlock.Handle());
    EXPECT_FALSE(doc->HandleToObject(0xFFFFFF));
    EXPECT_FALSE(doc->HandleToObject(0));
}

TEST(Handles, ASeedAtTheEndOfTheRangeStartsAgainAboveTheHandlesInUse) {
    auto doc = test::NewDoc();
    Drawing& d = test::UnnotedEdit::DrawingOf(*doc);
    const std::uint64_t top = d.MaxHandleInUse();
    d.nextHandle = std::numeric_limits<std::uint64_t>::max();
    std::set<std::uint64_t> seen;
    Space ms = doc->ModelSpace();
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t h = ms.AddLine({0, double(i), 0}, {1, double(i), 0}).Handle();
        EXPECT_GT(h, top);
        EXPECT_TRUE(seen.insert(h).second);
    }
    // The saved seed follows, so the drawing reads back with free handles.
    auto again = test::RoundTrip(*doc);
    EXPECT_GT(again->drawing().nextHandle, *seen.rbegin());
    EXPECT_LT(again->drawing().nextHandle, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace talvo::cad
