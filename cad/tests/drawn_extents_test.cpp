// The extents of what a command drew into paper space, from the boxes its
// entity batches noted as they built the records, against the boxes read
// back from the records themselves: the same to the bit, whatever changed
// after the batch made them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cad/geometry.h"
#include "cad/procedures/drawn_view.h"
#include "cad/record_fields.h"
#include "cad/tests/api_test_util.h"
#include "cad/tests/unnoted_edit.h"

namespace talvo::cad {
namespace {

using test::NewDoc;

bool SameBits(const Box3& a, const Box3& b) {
    return std::memcmp(&a.min, &b.min, sizeof a.min) == 0 && std::memcmp(&a.max, &b.max, sizeof a.max) == 0;
}

std::string Show(const Box3& b) {
    return FormatReal(b.min.x) + "," + FormatReal(b.min.y) + "," + FormatReal(b.min.z) + " " + FormatReal(b.max.x) +
           "," + FormatReal(b.max.y) + "," + FormatReal(b.max.z);
}

// Blocks whose references read their box from every kind of attribute:
// turned, aligned, in a style of its own width, of its own width, hidden.
void DefineBlocks(CadDoc& doc) {
    doc.TextStyles().Add("Slim").SetWidth(0.8);
    BlockDef tag = doc.Blocks().Add({1, 2, 0}, "TAG");
    tag.AddLine({0, 0, 0}, {4, 0, 0});
    tag.AddAttribute(0.25, kAttributeNormal, "Name", {0.5, 0.5, 0}, "NAME", "n%%c1");
    AttributeDefinition turned = tag.AddAttribute(0.3, kAttributeNormal, "Level", {2, 1, 0}, "LEVEL", "0.00");
    turned.SetRotation(0.5);
    turned.SetStyleName("Slim");
    turned.SetAlignment(TextAlignment::MiddleCenter);
    turned.SetTextAlignmentPoint({2.5, 1.25, 0});
    AttributeDefinition wide = tag.AddAttribute(0.2, kAttributeNormal, "Wide", {-3, 0, 0}, "WIDE", "wide text");
    SetFieldReal(test::UnnotedEdit::DrawingOf(doc), test::UnnotedEdit::RecordOf(wide), 41, 2.5);
    tag.AddAttribute(0.2, kAttributeInvisible, "Hidden", {-90, 0, 0}, "HIDDEN", "far out of sight");
    tag.AddAttribute(0.2, kAttributeConstant, "Fixed", {0, 3, 0}, "FIXED", "k");
    doc.Blocks().Add({0, 0, 0}, "BARE").AddLine({-1, -1, 0}, {1, 1, 0});
    doc.Blocks().Add({5, 5, 0}, "EMPTY");
}

using Make = std::pair<const char*, std::function<void(EntityBatch&)>>;

// One record of each kind and look a batch makes; the viewport in paper
// space only.
std::vector<Make> Makes(bool paper) {
    const auto text = [](std::string s, Point3 at, std::function<void(EntityBatch&, EntityBatch::TextLook&)> look) {
        return [=](EntityBatch& b) {
            EntityBatch::TextLook l;
            l.height = 0.35;
            look(b, l);
            b.AddText(s, at, l);
        };
    };
    const auto insert = [](const char* name, Point3 at, double xs, double ys, double rotation,
                           std::function<std::optional<std::string>(std::string_view)> texts = nullptr) {
        return [=](EntityBatch& b) {
            EntityBatch::InsertLook look;
            look.text = texts;
            b.InsertBlock(at, name, xs, ys, 1, rotation, nullptr, &look);
        };
    };
    std::vector<Make> makes = {
        {"line", [](EntityBatch& b) { b.AddLine({1, 2, 0}, {-3.25, 4.5, 0.125}, "", 256); }},
        {"line of signed zeros", [](EntityBatch& b) { b.AddLine({-0.0, 0, -0.0}, {0, -0.0, 0}, "", 256); }},
        {"solid", [](EntityBatch& b) { b.AddSolid({Point3{0, 0, 0}, {1.5, -0.0, 0}, {0, 1, 0}, {1e7, 1, 0}}, "", 3); }},
        {"text", text("Pipe 300", {10.1, 20.2, 0}, [](EntityBatch&, EntityBatch::TextLook&) {})},
        {"text turned", text("%%c300 ü", {10.1, -0.0, 0}, [](EntityBatch&, EntityBatch::TextLook& l) {
             l.rotation = 33.3;
         })},
        {"text turned by minus zero",
         text("x", {1, 2, 0}, [](EntityBatch&, EntityBatch::TextLook& l) { l.rotation = -0.0; })},
        {"text in a slim style", text("Slim", {3, 4, 0}, [](EntityBatch& b, EntityBatch::TextLook& l) {
             l.style = b.Style("slim");
             l.rotation = 90;
         })},
        {"text centred", text("mid", {3, 4, 0}, [](EntityBatch&, EntityBatch::TextLook& l) {
             l.horizontal = 1, l.vertical = 2;
             l.alignmentPoint = Point3{7, -0.0, 0};
         })},
        {"text aligned", text("aligned", {3, 4, 0}, [](EntityBatch&, EntityBatch::TextLook& l) {
             l.horizontal = 3;
             l.alignmentPoint = Point3{9, 8, 0};
         })},
        {"text right on top", text("top", {3, 4, 0}, [](EntityBatch&, EntityBatch::TextLook& l) {
             l.horizontal = 2, l.vertical = 3;
             l.alignmentPoint = Point3{3, 4, 0};
             l.rotation = -45;
         })},
        {"text middle", text("m", {3, 4, 0}, [](EntityBatch&, EntityBatch::TextLook& l) {
             l.horizontal = 4;
             l.alignmentPoint = Point3{5, 4, 0};
         })},
        {"reference", insert("tag", {7, 8, 0}, 2, 1.5, 0.25)},
        {"reference mirrored", insert("TAG", {-0.0, 8, 0}, -1, 1, 0)},
        {"reference with texts", insert("tag", {7, 8, 0}, 1, 1, -2.5,
                                        [](std::string_view tag) -> std::optional<std::string> {
                                            if (tag == "WIDE") return std::string("a much longer text");
                                            if (tag == "NAME") return std::string("");
                                            return std::nullopt;
                                        })},
        {"reference of a bare block", insert("bare", {100, -50, 0}, 3, 3, 1)},
        {"reference of an empty block", insert("empty", {-4, 5, 0}, 1, 1, 0)},
        {"viewport",
         [](EntityBatch& b) {
             EntityBatch::ViewportLook v;
             v.center = {10, -0.0, 0};
             v.width = 42.7;
             v.height = 16;
             v.scale = 0.1;
             b.AddViewport(v);
         }},
    };
    if (!paper) makes.pop_back();
    return makes;
}

TEST(DrawnExtents, NotesTheBoxEachRecordReadsBack) {
    const std::vector<Make> makes = Makes(true);
    auto doc = NewDoc();
    DefineBlocks(*doc);
    EntityBatch batch(doc->PaperSpace());
    // Twice: the second time every record takes a shape kept the first time.
    for (int round = 0; round < 2; ++round)
        for (const auto& [what, make] : makes) {
            SCOPED_TRACE(what);
            doc->BatchMemo().drawn.Clear();
            const std::size_t i = doc->drawing().entities.size();
            make(batch);
            ASSERT_EQ(doc->drawing().entities.size(), i + 1);
            ASSERT_EQ(doc->BatchMemo().drawn.runs.size(), 1u);
            EXPECT_EQ(doc->BatchMemo().drawn.runs[0].from, i);
            BlockBoxCache blocks(doc->drawing());
            const std::optional<Box3> read = RecordBox(*doc->drawing().entities[i], blocks);
            ASSERT_TRUE(read);
            const Box3 noted = DrawnPaperExtents(*doc, i);
            EXPECT_TRUE(SameBits(noted, *read)) << Show(noted) << " against " << Show(*read);
        }
}

// A few of each, then a change: the noted boxes that no longer hold are
// read again, so that the extents are those the records give now.
TEST(DrawnExtents, ReadsAgainWhatChangedSinceTheBatchNotedIt) {
    struct Change {
        const char* what;
        std::function<void(CadDoc&, std::size_t first)> apply;
        bool moves;   // whether the extents change (the fixture shows the fault)
    };
    const std::vector<Change> changes = {
        {"nothing", [](CadDoc&, std::size_t) {}, false},
        {"a record read, not changed",
         [](CadDoc& doc, std::size_t first) { (void)Fields(*doc.drawing().entities[first + 1]).Type(); }, false},
        {"a line moved",
         [](CadDoc& doc, std::size_t first) {
             Line(doc.ObjectOf(doc.drawing().entities[first].get())).SetEndPoint({500, 500, 0});
         },
         true},
        {"the farthest text erased",
         [](CadDoc& doc, std::size_t first) { doc.ObjectOf(doc.drawing().entities[first + 2].get()).Erase(); }, true},
        {"an attribute's text",
         [](CadDoc& doc, std::size_t first) {
             BlockReference ref(doc.ObjectOf(doc.drawing().entities[first + 3].get()));
             for (Attribute& a : ref.GetAttributes())
                 if (a.TagString() == "WIDE") a.SetTextString(std::string(300, 'w'));
         },
         true},
        {"the block grown",
         [](CadDoc& doc, std::size_t) { doc.Blocks().Item("TAG").AddLine({0, 0, 0}, {0, -900, 0}); }, true},
        {"the style widened", [](CadDoc& doc, std::size_t) { doc.TextStyles().Item("Slim").SetWidth(30); }, true},
        {"more made the plain way",
         [](CadDoc& doc, std::size_t) { doc.PaperSpace().AddLine({0, 0, 0}, {-700, 0, 0}); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto doc = NewDoc();
        DefineBlocks(*doc);
        doc->PaperSpace().AddLine({0, 0, 0}, {1, 1, 0});   // before the command
        const std::size_t first = doc->drawing().entities.size();
        {
            EntityBatch batch(doc->PaperSpace());
            batch.AddLine({1, 2, 0}, {3, 4, 0}, "", 256);
            batch.AddLine({-1, 2, 0}, {3, 4, 0}, "", 256);
            EntityBatch::TextLook look;
            look.height = 2;
            look.style = batch.Style("Slim");
            batch.AddText("the farthest text", {50, 60, 0}, look);
            batch.InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, 0.25);
            batch.AddLine({5, 2, 0}, {3, 4, 0}, "", 256);
        }
        const Box3 before = DrawnPaperExtents(*doc, first, false);
        c.apply(*doc, first);
        const Box3 plain = DrawnPaperExtents(*doc, first, false);
        const Box3 noted = DrawnPaperExtents(*doc, first);
        EXPECT_TRUE(SameBits(noted, plain)) << Show(noted) << " against " << Show(plain);
        EXPECT_EQ(!SameBits(plain, before), c.moves) << Show(plain);
        // What the batch noted is let go of with the view shown.
        EXPECT_TRUE(ShowDrawnPaperSpace(*doc, first));
        EXPECT_TRUE(doc->BatchMemo().drawn.runs.empty());
        EXPECT_DOUBLE_EQ(doc->GetView().minX, plain.min.x);
        EXPECT_DOUBLE_EQ(doc->GetView().maxY, plain.max.y);
    }
}

// Model space: while the drawing's spatial index is built, a batch notes
// each entity's box in plan, and the index's next sync takes it as the
// record would give it.
TEST(DrawnExtents, NotesForTheIndexTheBoxEachModelRecordReadsBack) {
    auto doc = NewDoc();
    DefineBlocks(*doc);
    doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    {
        // Not built yet: nothing is noted.
        EntityBatch batch(doc->ModelSpace());
        batch.AddLine({1, 2, 0}, {3, 4, 0}, "", 256);
        EXPECT_TRUE(doc->BatchMemo().placed.runs.empty());
    }
    (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
    ASSERT_TRUE(doc->SpatialIndexBuilt(false));
    EntityBatch batch(doc->ModelSpace());
    for (int round = 0; round < 2; ++round)
        for (const auto& [what, make] : Makes(false)) {
            SCOPED_TRACE(what);
            const std::size_t i = doc->drawing().entities.size();
            make(batch);
            const EntityBatchMemo::Drawn& placed = doc->BatchMemo().placed;
            ASSERT_FALSE(placed.runs.empty());
            const EntityBatchMemo::DrawnRun& run = placed.runs.back();
            ASSERT_EQ(run.to, i + 1);
            ASSERT_EQ(run.each.size(), run.to - run.from);
            BlockBoxCache blocks(doc->drawing());
            const std::optional<Box3> read = RecordBox(*doc->drawing().entities[i], blocks);
            ASSERT_TRUE(read);
            const PlanBox& noted = run.each.back();
            const double want[] = {read->min.x, read->min.y, read->max.x, read->max.y};
            const double got[] = {noted.x0, noted.y0, noted.x1, noted.y1};
            EXPECT_EQ(std::memcmp(want, got, sizeof want), 0) << Show(*read);
        }
    // Taken in by the next query, and let go of.
    (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
    EXPECT_TRUE(doc->BatchMemo().placed.runs.empty());
}

// The index with the noted boxes finds what an index built afresh from the
// records finds, whatever changed after the batch made them; at each
// corner of each entity's box and just outside it, so that a box off by
// the last bit shows.
TEST(DrawnExtents, IndexTakesNotedBoxesOnlyWhereTheyHold) {
    struct Change {
        const char* what;
        std::function<void(CadDoc&, std::size_t first)> apply;
    };
    const std::vector<Change> changes = {
        {"nothing", [](CadDoc&, std::size_t) {}},
        {"a line moved",
         [](CadDoc& doc, std::size_t first) {
             Line(doc.ObjectOf(doc.drawing().entities[first].get())).SetEndPoint({500, 500, 0});
         }},
        {"the text erased",
         [](CadDoc& doc, std::size_t first) { doc.ObjectOf(doc.drawing().entities[first + 2].get()).Erase(); }},
        {"an attribute's text",
         [](CadDoc& doc, std::size_t first) {
             BlockReference ref(doc.ObjectOf(doc.drawing().entities[first + 3].get()));
             for (Attribute& a : ref.GetAttributes())
                 if (a.TagString() == "WIDE") a.SetTextString(std::string(300, 'w'));
         }},
        {"the block grown",
         [](CadDoc& doc, std::size_t) { doc.Blocks().Item("TAG").AddLine({0, 0, 0}, {0, -900, 0}); }},
        {"the style widened", [](CadDoc& doc, std::size_t) { doc.TextStyles().Item("Slim").SetWidth(30); }},
        {"more made the plain way between",
         [](CadDoc& doc, std::size_t) { doc.ModelSpace().AddLine({0, 0, 0}, {-700, 0, 0}); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto doc = NewDoc();
        DefineBlocks(*doc);
        doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
        const std::size_t first = doc->drawing().entities.size();
        {
            EntityBatch batch(doc->ModelSpace());
            batch.AddLine({1, 2, 0}, {3, 4, 0}, "", 256);
            batch.AddLine({-1, 2, 0}, {3, 4, 0}, "", 256);
            EntityBatch::TextLook look;
            look.height = 2;
            look.style = batch.Style("Slim");
            batch.AddText("the farthest text", {50, 60, 0}, look);
            batch.InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, 0.25);
            c.apply(*doc, first);
            batch.AddLine({5, 2, 0}, {3, 4, 0}, "", 256);
            for (const Make& m : Makes(false)) m.second(batch);
        }
        std::vector<Box3> queries = test::CornerQueries(*doc);
        queries.push_back(Box3{{-1e9, -1e9, 0}, {1e9, 1e9, 0}});
        const auto [noted, plain] = test::AnswersThenFresh(*doc, queries);
        EXPECT_EQ(noted, plain);
    }
}

// The sync takes the noted box as it is, without reading the record: a
// box noted far away is where the index finds the entity.
TEST(DrawnExtents, IndexSyncTakesTheNotedBox) {
    auto doc = NewDoc();
    doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
    std::size_t line;
    {
        EntityBatch batch(doc->ModelSpace());
        line = doc->drawing().entities.size();
        batch.AddLine({1, 2, 0}, {3, 4, 0}, "", 256);
    }
    doc->BatchMemo().placed.runs.at(0).each.at(0) = PlanBox{1000, 1000, 1001, 1001};
    EXPECT_EQ(doc->QueryIndex(Box3{{999, 999, 0}, {1002, 1002, 0}}, false), std::vector<std::uint32_t>{std::uint32_t(line)});
    EXPECT_TRUE(doc->QueryIndex(Box3{{2, 3, 0}, {2, 3, 0}}, false).empty());
}

// One batch in model space notes each box for the kept extents and for the
// spatial index at once. A block or style changing while the batch runs,
// then the index taking its notes in (and the batch noting its blocks and
// styles anew for it) before the batch goes on: both give what a fresh
// walk of the records gives.
TEST(DrawnExtents, ExtentsAndIndexTakeTheSameNotesAlike) {
    const std::vector<std::pair<const char*, std::function<void(CadDoc&)>>> changes = {
        {"nothing", [](CadDoc&) {}},
        {"the block grown", [](CadDoc& doc) { doc.Blocks().Item("TAG").AddLine({0, 0, 0}, {0, -900, 0}); }},
        {"the style widened", [](CadDoc& doc) { doc.TextStyles().Item("Slim").SetWidth(300); }},
        // The batch's kept box of the block is stale; noted for the index
        // again as of when it was boxed, the change since shows.
        {"a line of the block moved in place",
         [](CadDoc& doc) {
             Line(doc.ObjectOf(doc.drawing().FindBlock("TAG")->entities.front().get())).SetEndPoint({0, -900, 0});
         }},
    };
    for (const auto& [what, apply] : changes) {
        SCOPED_TRACE(what);
        auto doc = NewDoc();
        DefineBlocks(*doc);
        doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        (void)doc->ModelExtents();
        (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
        {
            EntityBatch batch(doc->ModelSpace());
            EntityBatch::TextLook look;
            look.height = 2;
            look.style = batch.Style("Slim");
            auto some = [&](double y) {
                for (int k = 0; k < 700; ++k) {
                    const double x = k % 30;
                    if (k % 2) batch.InsertBlock({x, y + k / 30, 0}, "TAG", 1, 1.5, 1, 0.25);
                    else batch.AddText("t" + std::to_string(k), {x, y + k / 30, 0}, look);
                }
            };
            some(0);
            apply(*doc);
            (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);   // takes the notes in
            some(100);
            some(200);
        }
        const Box3 walked = test::ModelExtentsByWalk(*doc);
        const Box3 kept = doc->ModelExtents();
        EXPECT_TRUE(SameBits(kept, walked)) << Show(kept) << " against " << Show(walked);
        const auto [noted, plain] = test::AnswersThenFresh(*doc, test::CornerQueries(*doc));
        EXPECT_EQ(noted, plain);
    }
}

// The kept model extents take the boxes a batch noted of what it made in
// model space, over several chunks of entities, where those still hold:
// each change gives the extents a walk of every record gives, to the bit,
// the changes after the extents took the notes in included.
TEST(DrawnExtents, ModelExtentsTakeTheNotedBoxesWhereTheyHold) {
    struct Change {
        const char* what;
        std::function<void(CadDoc&, std::size_t first)> apply;
        bool moves;   // whether the extents change (the fixture shows the fault)
    };
    auto ref = [](CadDoc& doc, std::size_t i) { return doc.ObjectOf(doc.drawing().entities[i].get()); };
    const std::vector<Change> changes = {
        {"nothing", [](CadDoc&, std::size_t) {}, false},
        {"every record read, none changed",
         [](CadDoc& doc, std::size_t first) {
             for (std::size_t i = first; i < doc.drawing().entities.size(); ++i) {
                 const Record& r = *doc.drawing().entities[i];
                 (void)r.tags.size();
                 for (const Record& sub : r.subs) (void)sub.tags.size();
             }
         },
         false},
        {"a line moved", [&](CadDoc& doc, std::size_t first) { Line(ref(doc, first + 702)).SetEndPoint({900, 0, 0}); },
         true},
        {"the farthest text erased", [&](CadDoc& doc, std::size_t first) { ref(doc, first + 1).Erase(); }, true},
        {"an attribute's text",
         [&](CadDoc& doc, std::size_t first) {
             for (Attribute& a : BlockReference(ref(doc, first + 601)).GetAttributes())
                 if (a.TagString() == "WIDE") a.SetTextString(std::string(3000, 'w'));
         },
         true},
        {"the block grown", [](CadDoc& doc, std::size_t) { doc.Blocks().Item("TAG").AddLine({0, 0, 0}, {0, -900, 0}); },
         true},
        {"the style widened", [](CadDoc& doc, std::size_t) { doc.TextStyles().Item("Slim").SetWidth(300); }, true},
        {"more made the plain way",
         [](CadDoc& doc, std::size_t) { doc.ModelSpace().AddLine({0, 0, 0}, {-700, 0, 0}); }, true},
        {"the block grown after the extents took the notes in",
         [](CadDoc& doc, std::size_t) {
             (void)doc.ModelExtents();
             doc.Blocks().Item("TAG").AddLine({0, 0, 0}, {0, -900, 0});
         },
         true},
        {"a block within a referenced one grown after that",
         [](CadDoc& doc, std::size_t) {
             (void)doc.ModelExtents();
             doc.Blocks().Item("BARE").AddLine({0, 0, 0}, {2000, 0, 0});
         },
         true},
        {"the style widened after that",
         [](CadDoc& doc, std::size_t) {
             (void)doc.ModelExtents();
             doc.TextStyles().Item("Slim").SetWidth(300);
         },
         true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto doc = NewDoc();
        DefineBlocks(*doc);
        doc->Blocks().Add({0, 0, 0}, "NEST").InsertBlock({0, 0, 0}, "BARE", 1, 1, 1, 0);
        doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});   // before the command
        (void)doc->ModelExtents();
        const std::size_t first = doc->drawing().entities.size();
        {
            EntityBatch batch(doc->ModelSpace());
            EntityBatch::TextLook look;
            look.height = 2;
            look.style = batch.Style("Slim");
            batch.AddLine({1, 2, 0}, {3, 4, 0}, "", 256);
            batch.AddText("the farthest text", {500, 600, 0}, look);
            look.rotation = 0.7;
            look.horizontal = 1;
            look.alignmentPoint = Point3{-0.0, 3, 0};
            for (int k = 0; k < 1500; ++k) {
                const double x = k % 40, y = k / 40;
                switch (k % 5) {
                case 0: batch.AddLine({x, y, 0}, {x + 0.5, -0.0, 0}, "", 256); break;
                case 1: batch.AddText("t" + std::to_string(k), {x, y, 0}, look); break;
                case 2: batch.AddSolid({Point3{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}}, "", 3); break;
                case 3: batch.InsertBlock({x, y, 0}, k % 2 ? "TAG" : "NEST", k % 3 ? 1 : -1, 1.5, 1, 0.25); break;
                default: batch.InsertBlock({x, y, 0}, "TAG", 1, 1, 1, -2.5); break;
                }
            }
        }
        auto walked = [&] { return test::ModelExtentsByWalk(*doc); };
        EXPECT_GT(doc->BatchMemo().drawn.modelRuns.size(), 2u);
        const Box3 before = walked();
        c.apply(*doc, first);
        const Box3 plain = walked(), kept = doc->ModelExtents();
        EXPECT_TRUE(SameBits(kept, plain)) << Show(kept) << " against " << Show(plain);
        EXPECT_EQ(!SameBits(plain, before), c.moves) << Show(plain);
        // The notes of entities the extents cover are let go of.
        EXPECT_TRUE(doc->BatchMemo().drawn.modelRuns.empty());
    }
}


// A block filled by batches keeps the box of its entities, so that a
// reference to it is boxed without a walk of them: the note gives the box a
// walk gives, to the bit, or stands aside; and a reference made after any
// change has the box its record reads back.
TEST(DrawnExtents, AFilledBlockGivesTheBoxAWalkGives) {
    using Fill = std::function<void(EntityBatch&)>;
    const auto lines = [](EntityBatch& b) {
        const std::string_view layer = b.Layer("0");
        for (int k = 0; k < 40; ++k)
            b.AddLine({k * 0.5, -k * 0.25, 0}, {k * -1.5, k * 0.125, k % 3 ? 0.0 : -0.0}, layer, 0);
    };
    const auto texts = [](EntityBatch& b) {
        EntityBatch::TextLook look;
        look.height = 0.4;
        look.style = b.Style("slim");
        look.rotation = 30;
        b.AddText("slim %%c", {40, 2, 0}, look);
        look.style.reset();
        b.AddText("plain", {-0.0, -8, 0}, look);
    };
    struct Case {
        const char* what;
        std::vector<Fill> fills;   // each by a batch of its own
        std::function<void(CadDoc&, BlockDef&)> change;   // after the first fill
        bool noted;                // whether the note stands after the change
    };
    const auto none = [](CadDoc&, BlockDef&) {};
    const auto entity = [](CadDoc& doc, std::size_t k) {
        return doc.ObjectOf(doc.drawing().FindBlock("KEY")->entities.at(k).get());
    };
    const std::vector<Case> cases = {
        {"lines", {lines}, none, true},
        {"lines and texts, by two batches", {lines, texts}, none, true},
        {"solids",
         {[](EntityBatch& b) {
             b.AddSolid({Point3{0, 0, 0}, {1.5, -0.0, 0}, {0, 1, 0}, {1e7, 1, 0}}, "", 3);
             b.AddSolid({Point3{-5, 0, 0}, {1, 2, 0}, {0, 1, 0}, {1, 1, 9}}, "", 256);
         }},
         none, true},
        {"a nested reference", {lines, [](EntityBatch& b) { b.InsertBlock({3, 3, 0}, "TAG", 2, 2, 1, 0.5); }}, none,
         false},
        {"a line moved", {lines},
         [&](CadDoc& doc, BlockDef&) { Line(entity(doc, 7)).SetEndPoint({900, 900, 0}); }, false},
        {"a line erased", {lines}, [&](CadDoc& doc, BlockDef&) { entity(doc, 39).Erase(); }, false},
        {"a line added the plain way", {lines},
         [](CadDoc&, BlockDef& block) { block.AddLine({0, 0, 0}, {-600, 0, 0}); }, false},
        {"a line added the plain way, then more by a batch", {lines, lines},
         [](CadDoc&, BlockDef& block) { block.AddLine({0, 0, 0}, {-600, 0, 0}); }, false},
        {"a line erased, then more by a batch", {lines, lines}, [&](CadDoc& doc, BlockDef&) { entity(doc, 0).Erase(); },
         false},
        {"the style widened", {texts}, [](CadDoc& doc, BlockDef&) { doc.TextStyles().Item("Slim").SetWidth(30); },
         false},
        {"the base moved", {lines}, [](CadDoc& doc, BlockDef&) {
             Drawing& d = test::UnnotedEdit::DrawingOf(doc);
             SetFieldPoint(d, d.FindBlock("KEY")->begin, 10, {50, 60, 0});
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = NewDoc();
        DefineBlocks(*doc);
        BlockDef block = doc->Blocks().Add({2, -1, 0}, "KEY");
        for (std::size_t f = 0; f < c.fills.size(); ++f) {
            {
                EntityBatch batch(block);
                c.fills[f](batch);
            }
            if (f == 0) c.change(*doc, block);
        }
        const Block& def = *doc->drawing().FindBlock("KEY");
        BlockBoxCache walked(doc->drawing());
        const std::optional<Box3> walk = walked.Get("KEY");
        BlockBoxCache now(doc->drawing());
        const std::optional<std::optional<Box3>> noted = doc->BatchMemo().FilledBox(def, now);
        EXPECT_EQ(noted.has_value(), c.noted);
        if (noted) {
            ASSERT_EQ(noted->has_value(), walk.has_value());
            if (walk) EXPECT_TRUE(SameBits(**noted, *walk)) << Show(**noted) << " against " << Show(*walk);
        }
        // A reference made after: its noted box is what the record reads back.
        const std::size_t i = doc->drawing().entities.size();
        {
            EntityBatch paper(doc->PaperSpace());
            paper.InsertBlock({7, 8, 0}, "key", 1.5, -2, 1, 0.75);
        }
        BlockBoxCache blocks(doc->drawing());
        const std::optional<Box3> read = RecordBox(*doc->drawing().entities[i], blocks);
        ASSERT_TRUE(read);
        const Box3 box = DrawnPaperExtents(*doc, i);
        EXPECT_TRUE(SameBits(box, *read)) << Show(box) << " against " << Show(*read);
    }
}


// The notes for the index wait for its next query: they are let go of past
// a bound (the sync then boxes those entities from their records). The
// index answers as one built afresh, and the notes stay within the bound
// at every step.
TEST(DrawnExtents, NotesForTheIndexStayBounded) {
    {
        auto doc = NewDoc();
        DefineBlocks(*doc);
        doc->BatchMemo().placedFloor = 40;
        for (int k = 0; k < 30; ++k) doc->ModelSpace().AddLine({-1.0 * k, 0, 0}, {1, 1.0 * k, 0});
        (void)doc->QueryIndex(Box3{{0, 0, 0}, {1, 1, 0}}, false);
        const EntityBatchMemo::Drawn& placed = doc->BatchMemo().placed;
        {
            EntityBatch batch(doc->ModelSpace());
            EntityBatch::TextLook look;
            look.height = 2;
            look.style = batch.Style("Slim");
            for (int k = 0; k < 400; ++k) {
                const double x = k % 30, y = k / 30;
                if (k % 3 == 0) batch.InsertBlock({x, y, 0}, "TAG", 1, 1.5, 1, 0.25);
                else if (k % 3 == 1) batch.AddText("t" + std::to_string(k), {x, y, 0}, look);
                else batch.AddLine({x, y, 0}, {x + 0.5, y - 0.25, 0}, "", 256);
                std::size_t each = 0;
                for (const EntityBatchMemo::DrawnRun& run : placed.runs) each += run.each.size();
                ASSERT_EQ(each, placed.boxes);
                ASSERT_LE(each, std::max<std::size_t>(40, doc->drawing().entities.size() / 2));
            }
            EXPECT_GT(placed.boxes, 0u);
        }
        std::vector<Box3> queries = test::CornerQueries(*doc);
        queries.push_back(Box3{{-1e9, -1e9, 0}, {1e9, 1e9, 0}});
        const auto [noted, plain] = test::AnswersThenFresh(*doc, queries);
        EXPECT_EQ(noted, plain);
    }
}

}  // namespace
}  // namespace talvo::cad
