// Look-up by handle through the entity index, and viewport ids.
#include <gtest/gtest.h>

#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/viewport.h"
#include "cad/record_fields.h"
#include "cad/tests/fresh_lookups.h"
#include "cad/tests/unnoted_edit.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvo::cad {
namespace {

TEST(HandleToObject, FindsEntitiesAddedBeforeAndAfterEarlierLookups) {
    CadApp app;
    CadDoc& doc = app.NewDocument();
    Space ms = doc.ModelSpace();
    const Line first = ms.AddLine({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(doc.HandleToObject(first.Handle()), first);
    const Line second = ms.AddLine({0, 0, 0}, {2, 0, 0});   // after the index was built
    EXPECT_EQ(doc.HandleToObject(second.Handle()), second);
    // An attribute of a reference, an entity inside a block, an erased one.
    BlockDef b = doc.Blocks().Add({0, 0, 0}, "B");
    const Line inside = b.AddLine({0, 0, 0}, {1, 1, 0});
    b.AddAttribute(1, kAttributeNormal, "T", {0, 0, 0}, "T", "x");
    const BlockReference ref = ms.InsertBlock({5, 5, 0}, "B", 1, 1, 1, 0);
    const Attribute att = ref.GetAttributes().at(0);
    EXPECT_EQ(doc.HandleToObject(att.Handle()), att);
    EXPECT_EQ(doc.HandleToObject(inside.Handle()), inside);
    Entity gone = doc.HandleToObject(first.Handle());
    gone.Erase();
    EXPECT_EQ(doc.HandleToObject(first.Handle()), first);   // as before: erased entities are still found
    EXPECT_FALSE(doc.HandleToObject(0));
    EXPECT_FALSE(doc.HandleToObject(0xFFFFFFF));
}

// What the indexes must give, from one walk of the whole drawing (see
// test::HandleLookupsDiffer).
void ExpectIndexesAsTheWalk(CadDoc& doc) { ASSERT_EQ(test::HandleLookupsDiffer(doc), ""); }

// Entities added in rounds between look-ups (the indexes take in the new
// ones and grow past their first sizes), with vertices and attributes,
// handles given twice (the first record keeps one), and the list's last
// entity moved or dropped behind the document's back.
TEST(EntityIndexes, AgreeWithAWalkOfTheDrawing) {
    CadApp app;
    CadDoc& doc = app.NewDocument();
    Space ms = doc.ModelSpace();
    BlockDef b = doc.Blocks().Add({0, 0, 0}, "B");
    const Line inside = b.AddLine({0, 0, 0}, {1, 1, 0});
    b.AddAttribute(1, kAttributeNormal, "T", {0, 0, 0}, "T", "x");
    std::uint64_t taken = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 400 * round + 1; ++i) {
            const double x = round * 1000 + i;
            if (i % 7 == 1) ms.AddPolyline(std::vector<Point3>{{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}});
            else if (i % 11 == 2) ms.InsertBlock({x, 5, 0}, "B", 1, 1, 1, 0);
            else ms.AddLine({x, 0, 0}, {x, 2, 0});
        }
        // An entity given a handle already taken, before any look-up sees it.
        if (taken != 0) {
            Drawing& d = test::UnnotedEdit::DrawingOf(doc);
            Record& last = *d.entities.back();
            char text[24];
            std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(taken));
            *last.Find(5) = Tag(5, d.Keep(text));
        }
        taken = doc.drawing().entities.front()->Handle();
        ExpectIndexesAsTheWalk(doc);
    }
    EXPECT_EQ(doc.HandleToObject(inside.Handle()).record(), inside.record());
    // The list rearranged behind the document's back.
    auto& ents = test::UnnotedEdit::DrawingOf(doc).entities;
    std::swap(ents[3], ents[ents.size() - 1]);
    ExpectIndexesAsTheWalk(doc);
    ents.pop_back();
    ExpectIndexesAsTheWalk(doc);
}

// A drawing first looked up only once it is large: the index takes every
// entity and sub-record in one go, in a table sized for them all at once
// (from none, and past a first small index), and still keeps the first
// record of a handle given twice.
TEST(EntityIndexes, AFirstLookUpOfALargeDrawingAgreesWithAWalk) {
    for (const auto& [before, after] : std::vector<std::pair<int, int>>{{0, 700}, {0, 9000}, {3, 9000}, {800, 5000}}) {
        SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after));
        CadApp app;
        CadDoc& doc = app.NewDocument();
        Space ms = doc.ModelSpace();
        BlockDef b = doc.Blocks().Add({0, 0, 0}, "B");
        b.AddAttribute(1, kAttributeNormal, "T", {0, 0, 0}, "T", "x");
        b.AddAttribute(1, kAttributeNormal, "U", {0, 1, 0}, "U", "y");
        auto add = [&](int count, double y) {
            for (int i = 0; i < count; ++i) {
                const double x = i;
                if (i % 5 == 1) ms.AddPolyline(std::vector<Point3>{{x, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}});
                else if (i % 3 == 2) ms.InsertBlock({x, y + 5, 0}, "B", 1, 1, 1, 0);
                else ms.AddLine({x, y, 0}, {x, y + 2, 0});
            }
        };
        add(before, 0);
        if (before > 0) ExpectIndexesAsTheWalk(doc);
        add(after, 100);
        // The last entity takes the handle of one before it.
        const std::uint64_t taken = doc.drawing().entities[doc.drawing().entities.size() / 2]->Handle();
        char text[24];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(taken));
        Drawing& d = test::UnnotedEdit::DrawingOf(doc);
        Record& last = *d.entities.back();
        *last.Find(5) = Tag(5, d.Keep(text));
        ExpectIndexesAsTheWalk(doc);
        add(300, 200);
        ExpectIndexesAsTheWalk(doc);
    }
}

// Setters on the entity just added to a definition being filled are part
// of filling it, whatever the drawing gained before; setters on an
// attribute of a reference that is no longer the last entity list that
// reference. The indexes agree with a walk after both.
TEST(EntityChanges, ADefinitionBeingFilledAndAReferencesAttribute) {
    CadApp app;
    CadDoc& doc = app.NewDocument();
    Space ms = doc.ModelSpace();
    doc.Layers().Add("L");
    BlockDef b = doc.Blocks().Add({0, 0, 0}, "B");
    b.AddAttribute(1, kAttributeNormal, "T", {0, 0, 0}, "T", "x");
    const BlockReference ref = ms.InsertBlock({5, 5, 0}, "B", 1, 1, 1, 0);
    EXPECT_EQ(doc.HandleToObject(ref.Handle()), ref);   // the entity index covers the reference
    for (int i = 0; i < 300; ++i) ms.AddLine({double(i), 0, 0}, {double(i), 1, 0});
    const std::size_t count = doc.drawing().entities.size();

    const std::uint64_t beforeFilling = doc.Revision();
    BlockDef filled = doc.Blocks().Add({0, 0, 0}, "FILLED");
    for (int i = 0; i < 3; ++i) {
        Line l = filled.AddLine({0, 0, 0}, {1, double(i), 0});
        l.SetLayer("L");
        l.SetColor(3);
    }
    auto changed = doc.EntitiesChangedSince(beforeFilling, count);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->empty());

    const std::uint64_t beforeAttribute = doc.Revision();
    ref.GetAttributes().at(0).SetLayer("L");
    changed = doc.EntitiesChangedSince(beforeAttribute, count);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, std::vector<std::size_t>{doc.OrdinalOf(ref.record())});
    ExpectIndexesAsTheWalk(doc);
}

TEST(AddPViewport, IdsCountUpAndTheViewCentreIsTheOneGiven) {
    CadApp app;
    CadDoc& doc = app.NewDocument();
    doc.ModelSpace().AddLine({0, 0, 0}, {100, 0, 0});
    Space paper = doc.PaperSpace();
    const Viewport a = paper.AddPViewport({10, 10, 0}, 5, 5);
    const Viewport b = paper.AddPViewport({20, 10, 0}, 5, 5, {7, 8, 0});
    EXPECT_EQ(FieldInt(*a.record(), 69, 0) + 1, FieldInt(*b.record(), 69, 0));
    EXPECT_EQ(a.ViewCenter().x, 50);   // the middle of the model extents
    EXPECT_EQ(b.ViewCenter().x, 7);
    EXPECT_EQ(b.ViewCenter().y, 8);
}

}  // namespace
}  // namespace talvo::cad
