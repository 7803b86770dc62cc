// The spatial index against a look at every entity's box: built whole,
// taking appended entities one by one and by the batch, following edits and
// erasures one at a time and by the batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cad/cad_app.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "cad/spatial_index.h"

namespace talvo::cad {
namespace {

std::vector<std::uint32_t> QueryByWalk(const Drawing& d, const Box3& q, bool paper) {
    BlockBoxCache blocks(d);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < d.entities.size(); ++i) {
        const Record& r = *d.entities[i];
        if (r.erased || InPaperSpace(r) != paper) continue;
        const std::optional<Box3> b = RecordBox(r, blocks);
        if (b && b->min.x <= q.max.x && q.min.x <= b->max.x && b->min.y <= q.max.y && q.min.y <= b->max.y)
            out.push_back(std::uint32_t(i));
    }
    return out;
}

void ExpectAsTheWalk(const SpatialIndex& index, const Drawing& d) {
    const Box3 windows[] = {Box3{{-1, -1, 0}, {1000, 1000, 0}}, Box3{{10, 0, 0}, {20, 3, 0}},
                            Box3{{55.5, 0.5, 0}, {55.5, 0.5, 0}}, Box3{{300, -5, 0}, {420, 1, 0}}};
    for (const Box3& q : windows)
        for (bool paper : {false, true}) EXPECT_EQ(index.Query(q, paper), QueryByWalk(d, q, paper));
}

TEST(SpatialIndex, FollowsAppendsEditsAndErasuresAsALookAtEveryEntity) {
    CadApp app;
    CadDoc& doc = app.NewDocument();
    Space ms = doc.ModelSpace(), ps = doc.PaperSpace();
    std::vector<Line> lines;
    for (int i = 0; i < 200; ++i) lines.push_back((i % 5 ? ms : ps).AddLine({double(i), 0, 0}, {double(i) + 0.5, 2, 0}));
    const Drawing& d = doc.drawing();
    SpatialIndex index;
    index.Sync(d);
    ExpectAsTheWalk(index, d);
    // A few appended (inserted one by one), then many (packed anew).
    for (int i = 0; i < 3; ++i) lines.push_back(ms.AddLine({400.0 + i, 0, 0}, {401.0 + i, 1, 0}));
    index.Sync(d);
    ExpectAsTheWalk(index, d);
    for (int i = 0; i < 100; ++i) lines.push_back((i % 3 ? ms : ps).AddLine({600.0 + i, 0, 0}, {601.0 + i, 1, 0}));
    index.Sync(d);
    ExpectAsTheWalk(index, d);
    // Edits one at a time: moved, erased, moved off the plan only.
    lines[12].SetEndPoint({15, 2.5, 0});
    lines[57].Erase();
    lines[30].SetStartPoint({30, 0, 7});
    for (std::size_t k : {std::size_t(12), std::size_t(57), std::size_t(30)}) index.Update(d, doc.OrdinalOf(lines[k].record()));
    ExpectAsTheWalk(index, d);
    // Few edits by the batch, then many (packed anew).
    std::vector<std::size_t> few{doc.OrdinalOf(lines[13].record())};
    lines[13].SetStartPoint({350, -2, 0});
    index.Rebox(d, few);
    ExpectAsTheWalk(index, d);
    std::vector<std::size_t> many;
    for (std::size_t k = 0; k < lines.size(); k += 2) {
        lines[k].SetEndPoint({lines[k].EndPoint().x + 3, 0.75, 0});
        many.push_back(doc.OrdinalOf(lines[k].record()));
    }
    index.Rebox(d, many);
    ExpectAsTheWalk(index, d);
    EXPECT_EQ(index.Size(), 303u - 1u);
}

}  // namespace
}  // namespace talvo::cad
