// Entities built whole through an EntityBatch against the same entities made
// with the Space calls and the setters: the saved drawings must match byte
// for byte. And the short form of numbers against to_chars.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "cad/record_factory.h"
#include "cad/record_fields.h"
#include "cad/tests/api_test_util.h"
#include "cad/tests/unnoted_edit.h"
#include "cad/xdata.h"

namespace talvo::cad {
namespace {

using test::NewDoc;

// What FormatReal has always written: the shortest text to_chars gives,
// with ".0" when that has neither a point nor an exponent.
std::string Reference(double v) {
    if (v == 0) return "0.0";
    char b[64];
    std::string s(b, std::to_chars(b, b + sizeof b, v).ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

TEST(FormatReal, WritesWhatToCharsWrites) {
    const double table[] = {1,      -1,     0.5,   12.5,  300,    1500,   100000, 1e5 + 1, 1e-4,    0.001,
                            0.05,   0.0001, 1e15,  1e14,  999999999999999.0,  123456789012345.0,   0.1,
                            0.3,    0.30000000000000004, 5e-324, 1.7976931348623157e308, 1e22,   -0.0,
                            8.4,    83.4,   2.3,   57.295779513082320877, 1e-7,  12345678.9, 4503599627370497.0};
    for (double v : table) {
        EXPECT_EQ(FormatReal(v), Reference(v)) << v;
        EXPECT_EQ(FormatReal(-v), Reference(-v)) << -v;
    }
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 200000; ++i) {
        const double x = u(g) * std::pow(10.0, int(g() % 30) - 12);
        const double rounded = std::round(x * std::pow(10.0, int(g() % 10))) / std::pow(10.0, int(g() % 10));
        std::uint64_t bits = g();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        for (double v : {x, rounded, any}) {
            if (std::isfinite(v)) {
                ASSERT_EQ(FormatReal(v), Reference(v)) << v;
            }
        }
    }
}

// A block with attribute definitions that use every field an ATTRIB copies.
void DefineTag(CadDoc& doc) {
    doc.TextStyles().Add("Slim");
    doc.Layers().Add("Marks");
    BlockDef b = doc.Blocks().Add({1, 2, 0}, "TAG");
    b.AddLine({0, 0, 0}, {4, 0, 0});
    AttributeDefinition plain = b.AddAttribute(0.25, kAttributeNormal, "Name", {0.5, 0.5, 0}, "NAME", "n");
    plain.SetLayer("Marks");
    plain.SetColor(3);
    AttributeDefinition turned = b.AddAttribute(0.3, kAttributeNormal, "Level", {2, 1, 0}, "level", "0.00");
    turned.SetRotation(0.5);
    turned.SetStyleName("Slim");
    turned.SetAlignment(TextAlignment::MiddleCenter);
    turned.SetTextAlignmentPoint({2.5, 1.25, 0});
    b.AddAttribute(0.2, kAttributeConstant, "Fixed", {0, 3, 0}, "FIXED", "k");
}

struct Look {
    std::string layer;
    int colour;
    double rotation;   // radians
    TextAlignment alignment;
};

// The same entities, once through the Space calls and setters and once
// through a batch.
void DrawWithSetters(CadDoc& doc, const std::vector<Look>& looks) {
    Space ps = doc.PaperSpace();
    for (const Look& l : looks) {
        Line line = ps.AddLine({1, 2, 0}, {3.25, 4.5, 0});
        line.SetLayer(l.layer);
        line.SetColor(l.colour);
        Solid s = ps.AddSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
        s.SetLayer(l.layer);
        s.SetColor(l.colour);
        Text t = ps.AddText("Pipe 300", {10.1, 20.2, 0}, 1.0);
        t.SetRotation(l.rotation);
        t.SetLayer(l.layer);
        t.SetColor(l.colour);
        t.SetHeight(0.35);
        t.SetStyleName("slim");
        t.SetAlignment(l.alignment);
        if (l.alignment != TextAlignment::Left) t.SetTextAlignmentPoint({10.1, 20.2, 0});
        BlockReference ref = ps.InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, l.rotation);
        // An attribute laid over as a text, as an exploded attribute is.
        for (Attribute& a : ref.GetAttributes()) {
            Text over = ps.AddText("x", a.InsertionPoint(), 1.0);
            over.SetRotation(a.Rotation());
            over.SetLayer(a.Layer());
            over.SetColor(a.Color());
            over.SetHeight(a.Height());
            over.SetStyleName(a.StyleName());
            over.SetAlignment(a.Alignment());
            if (a.Alignment() != TextAlignment::Left) over.SetTextAlignmentPoint(a.InsertionPoint());
        }
    }
}

void DrawWithBatch(CadDoc& doc, const std::vector<Look>& looks) {
    EntityBatch batch(doc.PaperSpace());
    std::vector<EntityBatch::AttributeLook> attributes;
    for (const Look& l : looks) {
        const std::string_view layer = batch.Layer(l.layer);
        batch.AddLine({1, 2, 0}, {3.25, 4.5, 0}, layer, l.colour);
        batch.AddSolid({Point3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, layer, l.colour);
        EntityBatch::TextLook look;
        look.height = 0.35;
        look.rotation = l.rotation * kDegPerRad;
        look.layer = layer;
        look.colour = l.colour;
        look.style = batch.Style("slim");
        const auto codes = l.alignment == TextAlignment::MiddleCenter ? std::pair{1, 2}
                           : l.alignment == TextAlignment::Right      ? std::pair{2, 0}
                                                                      : std::pair{0, 0};
        std::tie(look.horizontal, look.vertical) = codes;
        if (l.alignment != TextAlignment::Left) look.alignmentPoint = Point3{10.1, 20.2, 0};
        batch.AddText("Pipe 300", {10.1, 20.2, 0}, look);
        batch.InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, l.rotation, &attributes);
        ASSERT_EQ(attributes.size(), 2u);
        for (const EntityBatch::AttributeLook& a : attributes) {
            EntityBatch::TextLook over;
            over.height = a.height;
            over.rotation = a.rotation / kDegPerRad * kDegPerRad;
            over.layer = batch.Layer(a.layer);
            over.colour = a.colour;
            over.style = batch.Style(a.style);
            over.horizontal = int(a.horizontal);
            over.vertical = int(a.vertical);
            if (a.horizontal || a.vertical) over.alignmentPoint = a.insertion;
            batch.AddText("x", a.insertion, over);
        }
    }
}

TEST(EntityBatch, BuildsTheRecordsTheSettersBuild) {
    // The looks come round again with other numbers: the second time the
    // records take the shapes kept the first time and write only their
    // values (colours and owners included).
    const std::vector<Look> looks = {
        {"Marks", 256, 0, TextAlignment::Left},
        {"marks", 5, 0.25, TextAlignment::MiddleCenter},
        {"0", 0, -1.5, TextAlignment::Right},
        {"MARKS", 7, 0.75, TextAlignment::MiddleCenter},
        {"0", 12, -0.5, TextAlignment::Right},
    };
    for (DxfVersion v : {DxfVersion::R2013, DxfVersion::R12}) {
        auto a = NewDoc(v), b = NewDoc(v);
        for (CadDoc* doc : {a.get(), b.get()}) DefineTag(*doc);
        DrawWithSetters(*a, looks);
        DrawWithBatch(*b, looks);
        const std::string expected = WriteDxfText(a->drawing());
        EXPECT_EQ(WriteDxfText(b->drawing()), expected);
        // The records read back as the setters' records do.
        EXPECT_EQ(WriteDxfText(test::RoundTrip(*b)->drawing()), expected);
        EXPECT_EQ(b->PaperSpace().Count(), a->PaperSpace().Count());
        EXPECT_EQ(b->drawing().nextHandle, a->drawing().nextHandle);
    }
}

// A mark made ready once, written onto each text and block reference after
// it is made and before its setters (as a command marks what it draws),
// against the same group and looks built into the records by the batch.
TEST(EntityBatch, EndsTheRecordWithTheXDataGroupWriteToWrites) {
    XDataList made{{1001, 1000, 1040, 1070, 1071, 1010, 1005, 1000},
                   {XValue("Made"), XValue("Set Data"), XValue(0.6000000238418579), XValue(std::int16_t(-3)),
                    XValue(std::int32_t(70000)), XValue(Point3{1.5, -2, 0}), XValue("1F"), XValue(" blanks ")}};
    const std::vector<Look> looks = {
        {"Marks", 256, 0, TextAlignment::Left},
        {"marks", 5, 0.25, TextAlignment::Left},
        {"0", 0, -1.5, TextAlignment::Left},
    };
    for (DxfVersion v : {DxfVersion::R2013, DxfVersion::R12}) {
        auto a = NewDoc(v), b = NewDoc(v);
        for (CadDoc* doc : {a.get(), b.get()}) DefineTag(*doc);
        const XDataGroup ga(*a, made), gb(*b, made);
        Space ms = a->ModelSpace();
        for (const Look& l : looks) {
            Text t = ms.AddText("L=12.5", {10.1, 20.2, 0}, 1.1);
            ga.WriteTo(test::UnnotedEdit::RecordOf(t));
            t.SetRotation(l.rotation);
            t.SetLayer(l.layer);
            t.SetColor(l.colour);
            // A marked reference moved to the look's layer, one attribute filled.
            BlockReference ref = ms.InsertBlock({7, 8, 0}, "tag", 1, 1, 1, l.rotation);
            ga.WriteTo(test::UnnotedEdit::RecordOf(ref));
            ref.SetLayer(l.layer);
            for (Attribute& at : ref.GetAttributes())
                if (at.TagString() == "level") at.SetTextString("12.50");
        }
        EntityBatch batch(b->ModelSpace());
        for (const Look& l : looks) {
            EntityBatch::TextLook look;
            look.height = 1.1;
            look.rotation = l.rotation * kDegPerRad;
            look.layer = batch.Layer(l.layer);
            look.colour = l.colour;
            look.xdata = &gb;
            batch.AddText("L=12.5", {10.1, 20.2, 0}, look);
            EntityBatch::InsertLook insert;
            insert.layer = look.layer;
            insert.xdata = &gb;
            insert.text = [](std::string_view tag) -> std::optional<std::string> {
                if (tag == "level") return "12.50";
                return std::nullopt;
            };
            batch.InsertBlock({7, 8, 0}, "tag", 1, 1, 1, l.rotation, nullptr, &insert);
        }
        const std::string expected = WriteDxfText(a->drawing());
        EXPECT_EQ(WriteDxfText(b->drawing()), expected);
        EXPECT_EQ(WriteDxfText(test::RoundTrip(*b)->drawing()), expected);
        // The group reads back from the batch's record as it was written.
        const XDataList back = ReadXData(*b->ModelSpace().Item(0).record(), "made");
        EXPECT_EQ(back.codes, made.codes);
        EXPECT_EQ(back.values, ReadXData(*a->ModelSpace().Item(0).record(), "made").values);
    }
}

// Entities that differ in one respect each: a zero coordinate, a colour,
// a layer, a rotation, a style, an alignment, a block with attributes or
// without; `batch` gives the batch each entity is made through.
void DrawVariety(CadDoc& doc, const std::function<EntityBatch&()>& batch) {
    // (0.5, 1.5, 0) puts the TAG block's first attribute at the origin.
    const std::vector<Point3> points = {{1.5, 2, 3}, {0, 2, 3}, {1.5, 0, 3}, {1.5, 2, 0},
                                        {0, 0, 0},   {-0.0, 2, 0}, {0.5, 1.5, 0}, {0.5, 2, 3}};
    const Point3 q{4, 5, 6};
    struct Align {
        int horizontal, vertical;
        bool point;
    };
    for (const Point3& p : points) {
        for (int colour : {256, 3}) {
            for (std::string_view name : {"", "Marks"}) {
                const std::string_view layer = name.empty() ? name : batch().Layer(name);
                batch().AddLine(p, q, layer, colour);
                batch().AddLine(q, p, layer, colour);
                batch().AddSolid({p, q, q, q}, layer, colour);
                batch().AddSolid({q, q, q, p}, layer, colour);
                for (std::optional<double> rotation : {std::optional<double>(), std::optional(0.0), std::optional(30.0)})
                    for (std::optional<std::string_view> style : {std::optional<std::string_view>(), batch().Style("slim")})
                        for (Align align : {Align{0, 0, false}, Align{1, 2, true}, Align{2, 0, true}}) {
                            EntityBatch::TextLook look;
                            look.height = 0.35;
                            look.rotation = rotation;
                            look.layer = layer;
                            look.colour = colour;
                            look.style = style;
                            look.horizontal = align.horizontal;
                            look.vertical = align.vertical;
                            if (align.point) look.alignmentPoint = p;
                            batch().AddText("Pipe 300", q, look);
                            batch().AddText("at p", p, look);
                        }
            }
        }
        for (std::string_view block : {"tag", "bare"})
            for (double rotation : {0.0, 0.5})
                for (const auto& [xs, ys] : {std::pair{1.0, 1.0}, {2.0, -1.5}}) {
                    EntityBatch::InsertLook look;
                    look.text = [](std::string_view tag) -> std::optional<std::string> {
                        if (tag == "level") return "12.50";
                        return std::nullopt;
                    };
                    batch().InsertBlock(p, block, xs, ys, 1, rotation, nullptr, rotation == 0 ? &look : nullptr);
                }
    }
}

// A record of a shape met before, by this batch or an earlier one of the
// drawing, takes that shape without being looked up op by op: it must be
// the shape its ops give (the batches check each one here), and one batch
// for all entities must make the drawing that a batch for each makes.
TEST(EntityBatch, TakesAKeptShapeOnlyForRecordsOfThatShape) {
    for (DxfVersion v : {DxfVersion::R2013, DxfVersion::R12}) {
        for (int space = 0; space < 3; ++space) {
            auto a = NewDoc(v), b = NewDoc(v);
            for (CadDoc* doc : {a.get(), b.get()}) {
                DefineTag(*doc);
                doc->Blocks().Add({0, 0, 0}, "BARE").AddLine({0, 0, 0}, {1, 1, 0});
                if (space == 2) doc->Blocks().Add({0, 0, 0}, "HOLDER");
            }
            const auto spaceOf = [&](CadDoc& doc) {
                return space == 0 ? doc.PaperSpace() : space == 1 ? doc.ModelSpace() : Space(doc.Blocks().Item("HOLDER"));
            };
            std::optional<EntityBatch> fresh;
            const auto afresh = [&]() -> EntityBatch& {
                fresh.emplace(spaceOf(*a), true);
                return *fresh;
            };
            EntityBatch kept(spaceOf(*b), true);
            for (int round = 0; round < 2; ++round) {
                ASSERT_NO_THROW(DrawVariety(*a, afresh));
                ASSERT_NO_THROW(DrawVariety(*b, [&]() -> EntityBatch& { return kept; }));
            }
            EXPECT_EQ(WriteDxfText(b->drawing()), WriteDxfText(a->drawing()));
            EXPECT_EQ(b->drawing().Packed().ShapeCount(), a->drawing().Packed().ShapeCount());
        }
    }
}

// Heights, rotations, colours and alignment codes met often are kept with
// the record's shape rather than in each record, and an alignment point's
// coordinates equal to the insertion point's are kept once: values a bit apart, zeros
// of either sign and the far ends of the range, each met many times and
// taking turns, must still come out as the setters write them, and read
// back so before anything splits the records.
TEST(EntityBatch, KeepsSharedValuesWithTheShapeOnlyForRecordsOfThatValue) {
    const double shared[] = {0.2,   std::nextafter(0.2, 1.0),  89.99992398025215, std::nextafter(89.99992398025215, 0.0),
                             -0.0,  0.0,                       5e-324,            -5e-324,
                             1e300, -1e300,                    0.25};
    const int colours[] = {256, 3, 0};
    const int horizontals[] = {4, 1, 9, -2};   // the last two kept in the record
    auto a = NewDoc(), b = NewDoc();
    for (CadDoc* doc : {a.get(), b.get()}) {
        DefineTag(*doc);
        // Aligned at its insertion point, as SetAlignment leaves it, and
        // aligned above it and a hair to the right: far enough from the
        // origin, the x is the insertion point's.
        BlockDef same = doc->Blocks().Add({0, 0, 0}, "SAME");
        same.AddAttribute(0.2, kAttributeNormal, "At", {1.5, 0, 0}, "AT", "a").SetAlignment(TextAlignment::Middle);
        AttributeDefinition above = same.AddAttribute(0.2, kAttributeNormal, "Up", {1.5, 0.5, 0}, "UP", "u");
        above.SetAlignment(TextAlignment::Middle);
        above.SetTextAlignmentPoint({std::nextafter(1.5, 2.0), 2, 0});
    }
    EntityBatch batch(b->PaperSpace(), true);
    Space ps = a->PaperSpace();
    std::vector<const Record*> first, last;   // the batch's texts of the first and last round
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < std::size(shared); ++i) {
            const double v = shared[i];
            // Heights take turns apart from the rotations.
            const double h = shared[(i + std::size_t(round)) % std::size(shared)];
            const double height = h == 0 ? 1.0 : std::fabs(h);
            const int colour = colours[(round + i) % std::size(colours)];
            const int horizontal = horizontals[i % std::size(horizontals)];
            const int vertical = round % 4;
            Text t = ps.AddText("v", {1, 2, 0}, 1.0);
            t.SetHeight(height);
            t.SetRotation(v / kDegPerRad);
            t.SetColor(colour);
            // As SetAlignment sets them.
            SetFieldInt(test::UnnotedEdit::DrawingOf(*a), test::UnnotedEdit::RecordOf(t), 72, horizontal);
            if (vertical != 0)
                SetFieldInt(test::UnnotedEdit::DrawingOf(*a), test::UnnotedEdit::RecordOf(t), 73, vertical);
            // Its x is the insertion point's, its y not.
            SetFieldPoint(test::UnnotedEdit::DrawingOf(*a), test::UnnotedEdit::RecordOf(t), 11, {1, 4, 0});
            EntityBatch::TextLook look;
            look.height = height;
            look.rotation = v / kDegPerRad * kDegPerRad;
            look.colour = colour;
            look.horizontal = horizontal;
            look.vertical = vertical;
            look.alignmentPoint = Point3{1, 4, 0};
            const Entity made = batch.AddText("v", {1, 2, 0}, look);
            if (round == 0) first.push_back(made.record());
            if (round == rounds - 1) last.push_back(made.record());
            // Scaled, the attributes' heights are the record's own.
            const double ys = i % 2 ? 1.5 : std::nextafter(1.5, 2.0);
            ps.InsertBlock({7, 8, 0}, "tag", 2, ys, 1, v / kDegPerRad);
            batch.InsertBlock({7, 8, 0}, "tag", 2, ys, 1, v / kDegPerRad);
            const Point3 at{round % 2 ? 0.0 : 7.0, 8, 0};
            ps.InsertBlock(at, "same", 1, 1, 1, v / kDegPerRad);
            batch.InsertBlock(at, "same", 1, 1, 1, v / kDegPerRad);
        }
    }
    // The common values were taken: their records are shorter by the end.
    ASSERT_EQ(first.size(), last.size());
    EXPECT_LT(last[0]->tags.Packed().size(), first[0]->tags.Packed().size());
    EXPECT_LT(last[2]->tags.Packed().size(), first[2]->tags.Packed().size());
    // Each value as the records give it before they are split.
    const auto values = [](CadDoc& doc) {
        std::string out;
        const auto add = [&](const Record& r) {
            for (int code : {40, 50, 62, 72, 73, 11, 21, 31}) out += std::string(FieldText(r, code).value_or("-")) + ' ';
            out += '\n';
        };
        for (const Entity& e : doc.PaperSpace().Entities()) {
            add(*e.record());
            for (const Record& sub : e.record()->subs) add(sub);
        }
        return out;
    };
    EXPECT_EQ(values(*b), values(*a));
    EXPECT_EQ(WriteDxfText(b->drawing()), WriteDxfText(a->drawing()));
    EXPECT_EQ(WriteDxfText(test::RoundTrip(*b)->drawing()), WriteDxfText(a->drawing()));
}

// What a block's attributes take from their definitions is kept between
// batches; an edit of a definition between two batches, or one more
// definition, is seen by the second, as by the Space call.
TEST(EntityBatch, ReadsADefinitionAgainAfterItWasEdited) {
    const std::vector<std::pair<const char*, std::function<void(CadDoc&)>>> edits = {
        {"nothing", [](CadDoc&) {}},
        {"layer", [](CadDoc& doc) { AttributeDefinition(doc.Blocks().Item("TAG").Item(1)).SetLayer("0"); }},
        {"height", [](CadDoc& doc) { AttributeDefinition(doc.Blocks().Item("TAG").Item(1)).SetHeight(0.75); }},
        {"default", [](CadDoc& doc) { AttributeDefinition(doc.Blocks().Item("TAG").Item(2)).SetTextString("9.99"); }},
        {"tag", [](CadDoc& doc) { AttributeDefinition(doc.Blocks().Item("TAG").Item(2)).SetTagString("depth"); }},
        {"erased", [](CadDoc& doc) { doc.Blocks().Item("TAG").Item(1).Erase(); }},
        {"one more",
         [](CadDoc& doc) { doc.Blocks().Item("TAG").AddAttribute(0.4, kAttributeNormal, "More", {3, 3, 0}, "MORE", "m"); }},
        {"base",
         [](CadDoc& doc) {
             Drawing& d = test::UnnotedEdit::DrawingOf(doc);
             SetFieldPoint(d, d.FindBlock("TAG")->begin, 10, {0, 0, 0});
         }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        auto a = NewDoc(), b = NewDoc();
        for (CadDoc* doc : {a.get(), b.get()}) DefineTag(*doc);
        const auto insert = [&] {
            a->PaperSpace().InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, 0.25);
            EntityBatch(b->PaperSpace(), true).InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, 0.25);
        };
        insert();
        edit(*a);
        edit(*b);
        insert();
        EXPECT_EQ(WriteDxfText(b->drawing()), WriteDxfText(a->drawing()));
    }
}

// A block that gains a definition while a batch inserts it: the next
// reference has the new attribute too, as the Space call gives it.
TEST(EntityBatch, SeesADefinitionAddedWhileItLives) {
    auto a = NewDoc(), b = NewDoc();
    for (CadDoc* doc : {a.get(), b.get()}) DefineTag(*doc);
    EntityBatch batch(b->PaperSpace());
    std::vector<EntityBatch::AttributeLook> attributes;
    for (int round = 0; round < 3; ++round) {
        a->PaperSpace().InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, 0.25);
        batch.InsertBlock({7, 8, 0}, "tag", 2, 1.5, 1, 0.25, &attributes);
        EXPECT_EQ(attributes.size(), 2u + round);
        for (CadDoc* doc : {a.get(), b.get()})
            doc->Blocks().Item("TAG").AddAttribute(0.4, kAttributeNormal, "More", {3, 3.0 + round, 0},
                                                   "MORE" + std::to_string(round), "m");
    }
    EXPECT_EQ(WriteDxfText(b->drawing()), WriteDxfText(a->drawing()));
}

// Viewports and coloured references, marked or not, through the Space
// calls and setters and through a batch; a reference coloured after it was
// made is built again only while nothing else was made since.
TEST(EntityBatch, BuildsViewportsAndColouredReferencesAsTheSettersDo) {
    struct View {
        Point3 center, viewCenter, target;
        double width, height, twist;
        std::optional<double> scale;
        bool on, marked;
    };
    const std::vector<View> views = {
        {{10, 20, 0}, {0, 0, 0}, {1234.5, -87.25, 0}, 42.7, 16, -33.25, 0.1, true, true},
        {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}, 1, 0.3, 0, std::nullopt, false, false},
        {{-1.5, 0, 2}, {0, -7, 0}, {3, 0, 1}, 2.5, 0.1, 270, 3, true, false},
        {{10, 20, 0}, {0, 0, 0}, {1, 2, 0}, 4, 16, 90, 0.1, true, true},
    };
    const XDataList made{{1001, 1000}, {XValue("Made"), XValue("scrplan")}};
    auto a = NewDoc(), b = NewDoc();
    for (CadDoc* doc : {a.get(), b.get()}) {
        DefineTag(*doc);
        doc->Blocks().Add({0, 0, 0}, "BARE").AddLine({0, 0, 0}, {1, 1, 0});
    }
    const XDataGroup ga(*a, made), gb(*b, made);
    Space ps = a->PaperSpace();
    for (const View& v : views) {
        Viewport vp = ps.AddPViewport(v.center, v.width, v.height, v.viewCenter);
        vp.SetDisplayOn(v.on);
        SetFieldReal(test::UnnotedEdit::DrawingOf(*a), test::UnnotedEdit::RecordOf(vp), 51, v.twist);
        SetFieldPoint(test::UnnotedEdit::DrawingOf(*a), test::UnnotedEdit::RecordOf(vp), 17, v.target);
        if (v.scale) vp.SetCustomScale(*v.scale);
        if (v.marked) ga.WriteTo(test::UnnotedEdit::RecordOf(vp));
        BlockReference arrow = ps.InsertBlock(v.center, "bare", 1, 1, 1, v.twist);
        arrow.SetColor(3);
        if (v.marked) ga.WriteTo(test::UnnotedEdit::RecordOf(arrow));
        BlockReference key = ps.InsertBlock(v.target, "tag", 2, 2, 1, 0);
        key.SetColor(8);
        key.SetColor(5);   // coloured again: the batch leaves it to SetColor
        ps.InsertBlock(v.target, "bare", 1, 1, 1, 0).SetColor(256);
    }
    EntityBatch batch(b->PaperSpace(), true);
    for (const View& v : views) {
        EntityBatch::ViewportLook look;
        look.center = v.center;
        look.width = v.width;
        look.height = v.height;
        look.viewCenter = v.viewCenter;
        look.displayOn = v.on;
        look.target = v.target;
        look.twist = v.twist;
        look.scale = v.scale;
        if (v.marked) look.xdata = &gb;
        batch.AddViewport(look);
        EntityBatch::InsertLook insert;
        insert.colour = 3;
        if (v.marked) insert.xdata = &gb;
        batch.InsertBlock(v.center, "bare", 1, 1, 1, v.twist, nullptr, &insert);
        BlockReference key = batch.InsertBlock(v.target, "tag", 2, 2, 1, 0);
        EXPECT_TRUE(batch.SetLastInsertColour(key.record(), 8));
        EXPECT_FALSE(batch.SetLastInsertColour(key.record(), 5));
        key.SetColor(5);
        BlockReference bare = batch.InsertBlock(v.target, "bare", 1, 1, 1, 0);
        EXPECT_TRUE(batch.SetLastInsertColour(bare.record(), 256));
    }
    EXPECT_EQ(WriteDxfText(b->drawing()), WriteDxfText(a->drawing()));
    EXPECT_EQ(b->drawing().nextHandle, a->drawing().nextHandle);

    // Once anything else is made, or the reference was set otherwise.
    BlockReference ref = batch.InsertBlock({0, 0, 0}, "bare", 1, 1, 1, 0);
    batch.AddLine({0, 0, 0}, {1, 1, 0}, "", 256);
    EXPECT_FALSE(batch.SetLastInsertColour(ref.record(), 8));
    ref = batch.InsertBlock({0, 0, 0}, "bare", 1, 1, 1, 0);
    ref.SetLayer("Marks");
    EXPECT_FALSE(batch.SetLastInsertColour(ref.record(), 8));

    // What the Space call refuses, before an id or a handle is taken.
    auto r12 = NewDoc(DxfVersion::R12);
    EntityBatch old(r12->PaperSpace());
    EntityBatch::ViewportLook small;
    small.width = small.height = 1;
    EXPECT_THROW(old.AddViewport(small), NotSupportedByRelease);
    const std::uint64_t next = b->drawing().nextHandle;
    EntityBatch::ViewportLook bad;
    bad.width = bad.height = 1;
    bad.scale = 0;
    EXPECT_THROW(batch.AddViewport(bad), InvalidInput);
    bad.scale = std::nullopt;
    bad.twist = NAN;
    EXPECT_THROW(batch.AddViewport(bad), InvalidInput);
    EXPECT_THROW(EntityBatch(b->ModelSpace()).AddViewport(small), InvalidInput);
    EXPECT_EQ(b->drawing().nextHandle, next);
}

TEST(EntityBatch, RefusesWhatTheSpaceCallsRefuseBeforeTakingAHandle) {
    auto doc = NewDoc();
    DefineTag(*doc);
    EntityBatch batch(doc->PaperSpace());
    const std::uint64_t next = doc->drawing().nextHandle;
    EntityBatch::TextLook look;
    EXPECT_THROW(batch.AddText("two\nlines", {0, 0, 0}, look), InvalidInput);
    look.height = 0;
    EXPECT_THROW(batch.AddText("t", {0, 0, 0}, look), InvalidInput);
    EXPECT_THROW(batch.AddLine({NAN, 0, 0}, {1, 1, 0}, "", 256), InvalidInput);
    EXPECT_THROW(batch.AddLine({0, 0, 0}, {1, 1, 0}, "", 257), InvalidInput);
    EXPECT_THROW(batch.InsertBlock({0, 0, 0}, "nothing", 1, 1, 1, 0), BlockNotDefined);
    EXPECT_THROW(batch.Layer("missing"), LayerNotFound);
    EXPECT_FALSE(batch.Style("missing"));
    const XDataGroup unready;
    look.height = 1;
    look.xdata = &unready;
    EXPECT_THROW(batch.AddText("t", {0, 0, 0}, look), InvalidInput);
    look.xdata = nullptr;
    look.rotation = NAN;
    EXPECT_THROW(batch.AddText("t", {0, 0, 0}, look), InvalidInput);
    EntityBatch::InsertLook insert;
    insert.text = [](std::string_view) -> std::optional<std::string> { return "two\nlines"; };
    EXPECT_THROW(batch.InsertBlock({0, 0, 0}, "tag", 1, 1, 1, 0, nullptr, &insert), InvalidInput);
    EXPECT_EQ(doc->drawing().nextHandle, next);
    EXPECT_EQ(doc->PaperSpace().Count(), 0u);
}

}  // namespace
}  // namespace talvo::cad
