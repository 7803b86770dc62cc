// Every look-up the document keeps beside its records (the index of each
// space and the selections through it, the extents, the space lists and
// kinds, the attribute definitions, the handles, the batches' notes, the
// list of what changed and the revision) equals one read fresh from the
// records after each step of long random sequences through every public
// way of changing a drawing. A failure names the seed, the step's number
// and its name: the same seed replays it (TALVO_MODEL_STEPS runs longer
// sequences).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "cad/tests/drawing_steps.h"
#include "cad/tests/fresh_lookups.h"
#include "cad/tests/unnoted_edit.h"

namespace talvo::cad {
namespace {

// `read`: the share of the look-ups asked after each step; below 1 the
// changes of several steps pile up before a look-up is asked. `listed`:
// the entity changes the drawing lists at most.
void RunSequence(unsigned seed, int steps, double read, std::size_t listed = CadDoc::kListedChanges) {
    test::RandomDrawing drawing(seed);
    test::UnnotedEdit::SetListedChangesLimit(drawing.doc(), listed);
    test::FreshLookups fresh(drawing.doc());
    std::mt19937 asking(seed * 7919u + 1);
    ASSERT_EQ(fresh.Differences(asking), "") << "seed " << seed << ", as furnished";
    drawing.watch = [&] { return fresh.Differences(asking, read); };
    const std::string fault = test::RunSteps(drawing, seed, test::SequenceSteps(steps),
                                             [&] { return fresh.Differences(asking, read); });
    EXPECT_EQ(fault, "");
}

// Several cases, so that ctest runs them side by side.
TEST(KeptLookupsModel, AskedAfterEveryStep_Seeds1To4) {
    for (unsigned seed = 1; seed <= 4; ++seed) RunSequence(seed, 300, 1);
}

TEST(KeptLookupsModel, AskedAfterEveryStep_Seeds5To8) {
    for (unsigned seed = 5; seed <= 8; ++seed) RunSequence(seed, 300, 1);
}

TEST(KeptLookupsModel, AskedNowAndThen_Seeds11To14) {
    for (unsigned seed = 11; seed <= 14; ++seed) RunSequence(seed, 400, 0.3);
}

TEST(KeptLookupsModel, OneLongSequence) { RunSequence(21, 1000, 0.6); }

// A list of changes as short as a long session makes it of a large
// drawing: readers a few checks behind are further back than it keeps.
TEST(KeptLookupsModel, AShortListOfChanges_Seeds31To34) {
    for (unsigned seed = 31; seed <= 34; ++seed) RunSequence(seed, 300, 1, 24);
}

// Found by the sequences (seed 2, step 60): the index kept the boxes texts,
// and references whose blocks hold texts, had before their style's width
// factor changed.
TEST(KeptLookupsModel, TextStyleChangesMoveTheIndex) {
    for (bool viaBlock : {false, true}) {
        SCOPED_TRACE(viaBlock ? "a text of a block" : "a text");
        test::RandomDrawing drawing(1);
        CadDoc& doc = drawing.doc();
        TextStyleEntry slim = doc.TextStyles().Add("Narrow");
        if (viaBlock) {
            BlockDef b = doc.Blocks().Add({0, 0, 0}, "Label");
            b.AddText("a label of some length", {0, 0, 0}, 2).SetStyleName("Narrow");
            doc.ModelSpace().InsertBlock({300, 300, 0}, "Label", 1, 1, 1, 0);
        } else {
            doc.ModelSpace().AddText("a label of some length", {300, 300, 0}, 2).SetStyleName("Narrow");
        }
        test::FreshLookups fresh(doc);
        std::mt19937 asking(1);
        ASSERT_EQ(fresh.IndexDiffers(asking), "");
        slim.SetWidth(3);
        EXPECT_EQ(fresh.IndexDiffers(asking), "");
        slim.SetHeight(6);
        EXPECT_EQ(fresh.IndexDiffers(asking), "");
    }
}

}  // namespace
}  // namespace talvo::cad
