// Look-up by handle through the entity index, and viewport ids.
#include <gtest/gtest.h>

#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/viewport.h"
#include "cad/record_fields.h"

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
