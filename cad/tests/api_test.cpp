// The document interface of the drawing host: tables, blocks, entities,
// dictionaries, geometry, zoom, and what other readers make of new records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "cad/dxf/dxf_io.h"
#include "cad/entities/polyline.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "cad/tests/api_test_util.h"
#include "cad/tests/unnoted_edit.h"

namespace talvo::cad {
namespace {

using test::NewDoc;
using test::RoundTrip;

// The cases run in listed order on one shared document, so whatever a case adds before it throws
// stays there for the next. The loop accepts only CadError. An exception of another type leaves
// the test body and is reported by gtest as a failure.
TEST(CadErrors, CarryTheNumbersCommandsActOn) {
    struct Case {
        std::function<void()> raise;
        std::uint32_t code;
    };
    auto doc = NewDoc();
    // Two cases need a first step that succeeds. The set "ss4" is added once, and only the second
    // Add, which differs in case alone, may raise. The circle is really made, and it is the Line
    // view put over it that raises 13.
    const Case cases[] = {
        {[&] { doc->Blocks().Item("NoSuchBlock"); }, 0x80200014},
        {[&] { doc->ModelSpace().InsertBlock({}, "NoSuchBlock", 1, 1, 1, 0); }, 0x80200033},
        {[&] { doc->SelectionSets().Add("ss4"); doc->SelectionSets().Add("SS4"); }, 0x8021006D},
        {[&] { Line(doc->ModelSpace().AddCircle({}, 1)); }, 13},
        {[&] { doc->ModelSpace().AddLine({}, {1, 1, 0}).SetLayer("missing"); }, 0x80200014},
        {[&] { doc->Dictionaries().Item("NoSuchDict"); }, 0x80200014},
        {[&] { doc->ModelSpace().AddCircle({}, -1); }, 0x80210015},
    };
    for (const Case& c : cases) {
        // Reaching ADD_FAILURE means the call returned normally. The failure is recorded and the
        // loop goes on, so one silent case does not hide the others.
        try {
            c.raise();
            ADD_FAILURE() << "no error for code " << std::hex << c.code;
        } catch (const CadError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STRNE(e.what(), "");
        }
    }
}

TEST(Layers, AddReturnsTheExistingLayerWhateverTheCase) {
    auto doc = NewDoc();
    LayerEntry sewer = doc->Layers().Add("Sewer");
    // The last spelling has blanks around it, so Add must trim the name as well as ignore its case
    // before it decides that the layer is new.
    for (const char* name : {"SEWER", "sewer", "Sewer", " sewer "}) {
        LayerEntry again = doc->Layers().Add(name);
        // The pointers are compared, not the contents: an equal copy under a second record would
        // fail here. The name keeps the spelling of the first Add.
        EXPECT_EQ(again.record(), sewer.record()) << name;
        EXPECT_EQ(again.Name(), "Sewer");
    }
    // Counting catches a duplicate entry that the pointer checks above could miss, such as one
    // added to the table but not returned.
    const std::size_t count = doc->Layers().Count();
    doc->Layers().Add("sEwEr");
    EXPECT_EQ(doc->Layers().Count(), count);
    EXPECT_EQ(doc->Layers().Item("SEWER").record(), sewer.record());
    // This document has no layer "area". Item throws for an unknown name where Add would make the
    // layer, so a caller that only wants to look must not use Add.
    EXPECT_THROW(doc->Layers().Item("area"), KeyNotFound);
    EXPECT_THROW(doc->Layers().Add("bad:name"), InvalidInput);
}

TEST(Layers, ColourAndOnOffShareTheColourSign) {
    auto doc = NewDoc();
    LayerEntry l = doc->Layers().Add("area");
    // A layer made by Add starts with colour 7.
    EXPECT_EQ(l.Color(), 7);
    l.SetColor(6);
    EXPECT_EQ(l.Color(), 6);
    EXPECT_TRUE(l.LayerOn());
    l.SetColor(-3);             // negative: off
    // Color() gives the magnitude and LayerOn() the sign, so -3 reads as colour 3 on a layer that
    // is off.
    EXPECT_EQ(l.Color(), 3);
    EXPECT_FALSE(l.LayerOn());
    // Switching the layer on must only flip the sign. Writing a default colour here would lose the
    // 3.
    l.SetLayerOn(true);
    EXPECT_TRUE(l.LayerOn());
    EXPECT_EQ(l.Color(), 3);
    auto again = RoundTrip(*doc);
    EXPECT_EQ(again->Layers().Item("AREA").Color(), 3);
}

// The line is asked to go on "ERROR" and must report "Error", because the name stored is the one
// in the layer table, not the one passed in. The refused name must leave the earlier layer in
// place.
TEST(Entities, SettingALayerTakesTheLayersSpellingAndRefusesUnknownOnes) {
    auto doc = NewDoc();
    doc->Layers().Add("Error");
    Line l = doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    l.SetLayer("ERROR");
    EXPECT_EQ(l.Layer(), "Error");
    EXPECT_THROW(l.SetLayer("MH-TEXT"), LayerNotFound);
    EXPECT_EQ(l.Layer(), "Error");
}

// A LINE as an R2000 file holds it without colour, with tags the host does
// not model: colour goes after the layer inside AcDbEntity; nothing else moves.
TEST(Entities, AMissingFieldIsInsertedWhereAutoCadWritesIt) {
    // Group codes and values alternate, one to a line. The entity has a layer (8) followed
    // directly by a lineweight (370) and no colour (62), and both its points already have a z.
    const char* r2000 =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n330\n1F\n100\nAcDbEntity\n8\nsewer\n370\n-1\n"
        "100\nAcDbLine\n10\n1.5\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n1001\nDOR\n1070\n7\n0\nENDSEC\n0\nEOF\n";
    // An R12 line without handle or subclass markers, and without z values: codes 30 and 31 are
    // missing and have to be made by the point setters.
    const char* r12 =
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nsewer\n10\n1.5\n20\n2\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n";
    struct Case {
        const char* text;
        std::vector<int> codes;    // expected code order after SetColor and a z written
    };
    // In the first case only 62 is new, between 8 and 370, while 30 and 31 are overwritten where
    // they stand and the XData stays last. In the second, 62 follows 8, 30 goes in after 20 and 31
    // after 21, which gives nine codes from the original six.
    const Case cases[] = {
        {r2000, {0, 5, 330, 100, 8, 62, 370, 100, 10, 20, 30, 11, 21, 31, 1001, 1070}},
        {r12, {0, 8, 62, 10, 20, 30, 11, 21, 31}},
    };
    for (const Case& c : cases) {
        CadDoc doc(ReadDxfText(c.text, "t"), {}, "t.dxf");
        Line l(doc.ModelSpace().Item(0));
        l.SetColor(44);
        // The end point is written before the start point on purpose for the check: the codes must
        // come out in file order, not in the order of the calls.
        l.SetEndPoint({3, 4, 0.25});
        // A z of 0 is still written, as the expected R12 list contains 30.
        l.SetStartPoint({1.5, 2, 0});
        std::vector<int> codes;
        // Only the codes are compared here, the leading 0 of the entity type included. The values
        // are checked through the view below.
        for (const Tag& t : l.record()->tags) codes.push_back(t.code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(l.Color(), 44);
        EXPECT_EQ(l.EndPoint().z, 0.25);
    }
}

TEST(Entities, NumbersReadBackExactly) {
    auto doc = NewDoc();
    // 0.1 + 0.2 is 0.30000000000000004 and needs 17 significant digits; written with 15 it would
    // come back as 0.3, a different double. The very small and very large values bring in
    // exponents.
    const double values[] = {0.1 + 0.2, 1e-300, -123456789.123456789, 2.0 / 3.0, 5e15 + 0.5, 1e21};
    // The value goes in three times, as x, negated as y, and as the radius. The radius takes the
    // absolute value because AddCircle refuses a negative one.
    for (double v : values) doc->ModelSpace().AddCircle({v, -v, 0}, std::fabs(v));
    auto again = RoundTrip(*doc);
    auto circles = again->ModelSpace().Entities();
    // An ASSERT, since the loop uses the index of the circle to reach into values. The loop also
    // relies on the entities coming back in the order they were added.
    ASSERT_EQ(circles.size(), std::size(values));
    for (std::size_t i = 0; i < circles.size(); ++i) {
        Circle c(circles[i]);
        // EXPECT_EQ on doubles allows no tolerance, which is the point of the test: one differing
        // last bit fails.
        EXPECT_EQ(c.Center().x, values[i]);
        EXPECT_EQ(c.Center().y, -values[i]);
        EXPECT_EQ(c.Radius(), std::fabs(values[i]));
    }
    // A coordinate that is not a number is stopped in the adder, before it can reach a record.
    EXPECT_THROW(doc->ModelSpace().AddLine({NAN, 0, 0}, {}), InvalidInput);
}

TEST(Entities, TypedViewsReadWhatTheAddersWrote) {
    auto doc = NewDoc();
    Space ms = doc->ModelSpace();
    Circle c = ms.AddCircle({10, 20, 0}, 12.5);
    EXPECT_EQ(c.ObjectName(), "AcDbCircle");
    EXPECT_EQ(c.Diameter(), 25);
    // A new entity takes its colour from its layer until SetColor is called.
    EXPECT_EQ(c.Color(), kColorByLayer);

    Text t = ms.AddText("BRIMA", {5, 6, 0}, 100);
    t.SetAlignment(TextAlignment::Middle);
    t.SetTextAlignmentPoint({5, 6, 0});
    // Rotations are in radians here; acos(-1) is pi, so this is a quarter turn.
    t.SetRotation(std::acos(-1) / 2);
    auto reread = RoundTrip(*doc);
    // The circle was added first, so the text is item 1.
    auto t2 = Text(reread->ModelSpace().Item(1));
    EXPECT_EQ(t2.TextString(), "BRIMA");
    EXPECT_EQ(t2.Alignment(), TextAlignment::Middle);
    EXPECT_EQ(t2.TextAlignmentPoint(), (Point3{5, 6, 0}));
    // DXF keeps a text's rotation in degrees, so the value passes through two conversions and is
    // compared with a tolerance, unlike the height and the point.
    EXPECT_NEAR(t2.Rotation(), std::acos(-1) / 2, 1e-12);
    EXPECT_EQ(t2.StyleName(), "Standard");
    EXPECT_EQ(t2.Height(), 100);

    // AddPolyline reads x, y, z triples: twelve numbers make four vertices, and vertex 2 is the
    // third triple, (1, 0, 0).
    const double xyz[] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0};
    Polyline p = ms.AddPolyline(xyz);
    EXPECT_EQ(p.ObjectName(), "AcDb2dPolyline");
    EXPECT_EQ(p.Coordinates().size(), 4u);
    EXPECT_EQ(p.Coordinate(2), (Point3{1, 0, 0}));
    p.SetWidth(1, 0.5, 0.25);
    // GetWidth returns its two results through these references. The start and end widths differ,
    // so swapping them would be noticed.
    double w0 = 0, w1 = 0;
    p.GetWidth(1, w0, w1);
    EXPECT_EQ(w0, 0.5);
    EXPECT_EQ(w1, 0.25);
    // The path (0,1), (0,0), (1,0), (1,1) has three sides of length 1, and the width set on one of
    // them adds nothing.
    EXPECT_DOUBLE_EQ(p.Length(), 3);
    // Four numbers are one triple and a stray value. The adder throws and does not drop the
    // remainder.
    EXPECT_THROW(ms.AddPolyline(std::span<const double>(xyz, 4)), InvalidInput);

    // The light polyline reads x, y pairs, so these six numbers are three vertices, not two.
    const double xy[] = {0, 0, 2, 0, 2, 2};
    LWPolyline lw = ms.AddLightWeightPolyline(xy);
    lw.SetBulge(0, 1);                           // a half circle below the chord
    EXPECT_EQ(lw.ObjectName(), "AcDbPolyline");
    // The chord from (0,0) to (2,0) has a half circle of radius 1 over it, length pi, and the
    // straight side up to (2,2) adds 2.
    EXPECT_NEAR(lw.Length(), std::acos(-1) + 2, 1e-12);
    auto box = lw.BoundingBox();
    ASSERT_TRUE(box);
    // No vertex lies below y = 0. The -1 comes from the lowest point of the arc, so the box has to
    // follow bulges and not just vertices.
    EXPECT_NEAR(box->min.y, -1, 1e-12);

    // Passing the circle on as a plain Entity drops its static type, so the mismatch is found at
    // run time from the record.
    EXPECT_THROW(Polyline(Entity(c)), TypeMismatch);
}

// Widths set for a run of segments at once write what setting each in turn
// writes; a run that goes past the last vertex throws as a single setting
// there does, but changes no vertex at all.
TEST(Entities, PolylineWidthsOfARunAreThoseSetOneByOne) {
    // Five vertices, with indexes 0 to 4. A width can be set at each of them, the last included,
    // so a run from 0 of length 5 is still valid.
    const double xyz[] = {0, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3, 0, 0, 0.5, 0};
    struct Case {
        std::size_t first, count;
        double start, end;
        bool throws;
    };
    // A run is valid while first + count is at most 5: {1, 2} is, {3, 3} is not, and {2, 0} does
    // nothing. In the last case 1 + size_t(-1) wraps round to 0, so a bounds check made on that
    // sum would let the run through.
    for (const Case& c : {Case{0, 4, 1.2, 1.2, false}, Case{1, 2, 0.3, 0.125, false}, Case{2, 0, 5, 5, false},
                          Case{0, 5, 0.2, 0.2, false}, Case{3, 3, 0.7, 0.1, true}, Case{0, 6, 0.7, 0.1, true},
                          Case{5, 1, 0.7, 0.1, true}, Case{1, std::size_t(-1), 0.7, 0.1, true}}) {
        // Three identical drawings: one gets single settings, one gets the run, and one stays as
        // built to compare with when the run is refused.
        auto one = NewDoc(), run = NewDoc(), untouched = NewDoc();
        Polyline a = one->ModelSpace().AddPolyline(xyz), b = run->ModelSpace().AddPolyline(xyz);
        untouched->ModelSpace().AddPolyline(xyz);
        bool oneThrew = false, runThrew = false;
        try {
            // The cap of 8 keeps the end of the loop from wrapping. With the largest count the end
            // would be 0 and the loop would not run at all; capped, it goes from 1 towards 9 and
            // throws at vertex 5.
            for (std::size_t s = c.first; s < c.first + std::min<std::size_t>(c.count, 8); ++s)
                a.SetWidth(s, c.start, c.end);
        } catch (const InvalidInput&) {
            oneThrew = true;
        }
        try {
            b.SetWidths(c.first, c.count, c.start, c.end);
        } catch (const InvalidInput&) {
            runThrew = true;
        }
        EXPECT_EQ(oneThrew, c.throws) << c.first << "+" << c.count;
        EXPECT_EQ(runThrew, c.throws) << c.first << "+" << c.count;
        // After a throw the drawing with single settings is no use as a model: for {3, 3} vertices
        // 3 and 4 have their new widths before 5 is refused. The untouched drawing shows what a
        // refused run must leave behind.
        const std::string expected = WriteDxfText((c.throws ? untouched : one)->drawing());
        EXPECT_EQ(WriteDxfText(run->drawing()), expected) << c.first << "+" << c.count;
    }
}

// A setter that refuses its value changes nothing: not the entity, not its
// vertices or attributes, not the tables.
TEST(Entities, ASetterThatThrowsLeavesTheDrawingAsItWas) {
    const double xyz[] = {0, 0, 0, 3, 0, 0, 3, 3, 0};
    const double xy[] = {0, 0, 2, 0, 2, 2};
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* what;
        // The setter takes the document as an argument because each case gets a new one; only the
        // two odd numbers and the lookups below are captured.
        std::function<void(CadDoc&)> set;
    };
    // These lookups go by position in model space, so their indexes must match the order in which
    // the loop below adds the entities: polyline 0, light polyline 1, circle 2, text 3, reference
    // 4, solid 5.
    auto polyline = [](CadDoc& d) { return Polyline(d.ModelSpace().Item(0)); };
    auto lw = [](CadDoc& d) { return LWPolyline(d.ModelSpace().Item(1)); };
    auto circle = [](CadDoc& d) { return Circle(d.ModelSpace().Item(2)); };
    auto text = [](CadDoc& d) { return Text(d.ModelSpace().Item(3)); };
    auto ref = [](CadDoc& d) { return BlockReference(d.ModelSpace().Item(4)); };
    auto solid = [](CadDoc& d) { return Solid(d.ModelSpace().Item(5)); };
    // Several cases begin with valid work, so that writing while checking would leave a trace.
    // SetWidths(1, 3) on three vertices could change 1 and 2 before 3 fails. The XData cases put a
    // good name and a good item before the bad one; 70000 is too large for code 1070, which holds
    // 16 bits.
    const Case cases[] = {
        {"widths past the end", [&](CadDoc& d) { polyline(d).SetWidths(1, 3, 0.5, 0.5); }},
        {"widths from past the end", [&](CadDoc& d) { polyline(d).SetWidths(3, 1, 0.5, 0.5); }},
        {"widths below 0", [&](CadDoc& d) { polyline(d).SetWidths(0, 2, 0.5, -1); }},
        {"width past the end", [&](CadDoc& d) { polyline(d).SetWidth(3, 0.5, 0.5); }},
        {"width below 0", [&](CadDoc& d) { polyline(d).SetWidth(0, -0.5, 0.5); }},
        {"vertex past the end", [&](CadDoc& d) { polyline(d).SetCoordinate(3, {1, 1, 1}); }},
        {"bulge past the end", [&](CadDoc& d) { polyline(d).SetBulge(7, 1); }},
        {"light bulge past the end", [&](CadDoc& d) { lw(d).SetBulge(3, 1); }},
        {"radius 0", [&](CadDoc& d) { circle(d).SetRadius(0); }},
        {"radius not a number", [&](CadDoc& d) { circle(d).SetRadius(nan); }},
        {"unknown layer", [&](CadDoc& d) { circle(d).SetLayer("missing"); }},
        {"colour 257", [&](CadDoc& d) { circle(d).SetColor(257); }},
        {"text with a line break", [&](CadDoc& d) { text(d).SetTextString("two\nlines"); }},
        {"text height 0", [&](CadDoc& d) { text(d).SetHeight(0); }},
        {"unknown style", [&](CadDoc& d) { text(d).SetStyleName("missing"); }},
        {"width factor below 0", [&](CadDoc& d) { text(d).SetScaleFactor(-1); }},
        {"unknown alignment", [&](CadDoc& d) { text(d).SetAlignment(TextAlignment(99)); }},
        {"x scale 0", [&](CadDoc& d) { ref(d).SetXScaleFactor(0); }},
        {"y scale infinite", [&](CadDoc& d) { ref(d).SetYScaleFactor(inf); }},
        {"blank attribute tag", [&](CadDoc& d) { ref(d).GetAttributes()[0].SetTagString("  "); }},
        {"attribute text with a line break", [&](CadDoc& d) { ref(d).GetAttributes()[1].SetTextString("a\rb"); }},
        {"solid corner 4", [&](CadDoc& d) { solid(d).SetCoordinate(4, {1, 1, 1}); }},
        {"data item that does not fit",
         [&](CadDoc& d) { circle(d).SetXData({1001, 1000, 1070}, {"NEWAPP", "kept?", std::int32_t(70000)}); }},
        {"data text with a line break",
         [&](CadDoc& d) { circle(d).SetXData({1001, 1040, 1000}, {"NEWAPP", 2.5, "a\nb"}); }},
        {"data without its name", [&](CadDoc& d) { circle(d).SetXData({1000}, {"x"}); }},
    };
    for (const Case& c : cases) {
        // A new drawing for each case, so a change left by one refused setter cannot hide or cause
        // a failure in the next.
        auto doc = NewDoc();
        BlockDef b = doc->Blocks().Add({0, 0, 0}, "MARK");
        b.AddCircle({0, 0, 0}, 0.5);
        // The cases index attributes 0 and 1 of the reference, so the block needs both of these
        // definitions.
        b.AddAttribute(1, kAttributeNormal, "p", {0, 1, 0}, "NAME", "MH1");
        b.AddAttribute(1, kAttributeNormal, "p", {0, -1, 0}, "DEPTH", "2.5");
        Space ms = doc->ModelSpace();
        ms.AddPolyline(xyz);
        ms.AddLightWeightPolyline(xy);
        Circle circ = ms.AddCircle({5, 5, 0}, 1);
        // The circle already has data under another name. If the refused SetXData calls removed it
        // first, or left NEWAPP in a table, the written text would differ.
        circ.SetXData({1001, 1000}, {"OLDAPP", "there"});
        ms.AddText("T1", {1, 2, 0}, 2.5);
        ms.InsertBlock({10, 20, 0}, "MARK", 2, 2, 1, 0.5);
        ms.AddSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
        // Taken after the last adder, as the whole file is compared: entities, vertices,
        // attributes and tables at once.
        const std::string before = WriteDxfText(doc->drawing());
        // CadError is the base the cases share; which kind of error it is does not matter here.
        EXPECT_THROW(c.set(*doc), CadError) << c.what;
        EXPECT_EQ(WriteDxfText(doc->drawing()), before) << c.what;
    }
}

TEST(Entities, EraseRemovesFromSpaceAndFile) {
    auto doc = NewDoc();
    Line a = doc->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
    Line b = doc->ModelSpace().AddLine({0, 1, 0}, {1, 1, 0});
    a.Erase();
    // Count and Item pass over the erased line, so the index of b drops from 1 to 0. An index kept
    // across an erasure may point to another entity.
    EXPECT_EQ(doc->ModelSpace().Count(), 1u);
    EXPECT_EQ(doc->ModelSpace().Item(0), b);
    auto again = RoundTrip(*doc);
    ASSERT_EQ(again->ModelSpace().Count(), 1u);
    // The handle identifies the line in the file. It must stay with b and not be given out anew
    // because a was left out.
    EXPECT_EQ(again->ModelSpace().Item(0).Handle(), b.Handle());
}

// The entity generation (which the plan window and the selection sets
// read) moves with every entity added, erased or put back live, and with
// nothing else; the space lists and a set's members follow each, read
// just before it.
TEST(Entities, TheGenerationMovesWithEveryEntityAddedErasedOrPutBack) {
    auto doc = NewDoc();
    Space ms = doc->ModelSpace();
    Line a = ms.AddLine({0, 0, 0}, {1, 0, 0});
    const Line b = ms.AddLine({0, 1, 0}, {1, 1, 0});
    // Filled while the drawing holds only a and b, so its count can later be worked out from those
    // two alone.
    SelectionSet both = doc->SelectionSets().Add("both");
    both.Select(SelectMode::All);
    // A copy of the whole record while the line is live. Restore uses it later, so it must not be
    // a pointer into the drawing.
    const Record live = *a.record();
    // Filled by the "erased" case, after Erase has run, and used by a later case. The cases
    // therefore cannot be reordered.
    Record erased;
    struct Case {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    // What counts is whether the line passes between live and erased. Erasing it twice, or
    // restoring a live record over a live one, moves nothing, while restoring the erased copy
    // takes the line away and must move the number.
    const Case cases[] = {
        {"a line added", [&] { ms.AddLine({2, 2, 0}, {3, 3, 0}); }, true},
        {"a text added by a batch in paper space",
         [&] { EntityBatch(doc->PaperSpace()).AddText("t", {0, 0, 0}, EntityBatch::TextLook{}); }, true},
        {"recoloured", [&] { a.SetColor(3); }, false},
        {"moved", [&] { a.SetEndPoint({5, 5, 0}); }, false},
        {"data written", [&] { a.SetXData({1001, 1000}, {XValue("talvo"), XValue("x")}); }, false},
        {"erased", [&] { a.Erase(), erased = *a.record(); }, true},
        {"erased again", [&] { a.Erase(); }, false},
        {"put back live", [&] { a.Restore(live); }, true},
        {"put back as edited", [&] { a.Restore(live); }, false},
        {"put back as it was when erased", [&] { a.Restore(erased); }, true},
        {"put back live again", [&] { a.Restore(live); }, true},
        {"a selection erased", [&] {
             SelectionSet s = doc->SelectionSets().Add("erased");
             // The window from (2,2) to (3,3) is just where the first case put its line. The lines
             // a and b end at x = 1, so they stay outside it.
             s.Select(SelectMode::Crossing, {2, 2, 0}, {3, 3, 0});
             s.Erase();
             s.Delete();
         }, true},
        {"the active space switched", [&] { doc->SetActiveSpace(ActiveSpaceKind::PaperSpace); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)doc->SpaceEntities(false), (void)doc->SpaceEntities(true), (void)both.Count();
        // Read after the lists above have been asked for, so that a list kept from before the
        // action is there to go stale, and so that the reading itself cannot count as a move.
        const std::uint64_t generation = doc->EntityGeneration();
        c.act();
        // Only a difference is asked for. An action may raise the number by more than one, so no
        // caller should expect a fixed step.
        EXPECT_EQ(doc->EntityGeneration() != generation, c.moves);
        for (const bool paper : {false, true}) {
            // The expected list, worked out directly from the drawing: live entities of the one
            // space, in drawing order. The order is compared too.
            std::vector<const Record*> walk;
            for (const auto& e : doc->drawing().entities)
                if (!e->erased && InPaperSpace(*e) == paper) walk.push_back(e.get());
            EXPECT_EQ(doc->SpaceEntities(paper), walk) << paper;
        }
        // Each bool adds 1 while its line is live, so the set must count 2 with both there and 1
        // while a is erased, though the set itself is not selected again.
        EXPECT_EQ(both.Count(), std::size_t(!a.Erased()) + std::size_t(!b.Erased()));
    }
}

// A block goes only when no entity shows it: a reference, a dimension or a
// table, in either space or in another block. The refusal names the first
// that does and leaves the drawing as it was.
TEST(Blocks, DeleteRefusesABlockAnEntityShows) {
    // One drawing to read and the outcome of deleting SHOWN from it. The outcome is the exact
    // refusal, not just the fact of one.
    struct Case {
        const char* what;
        std::string entities, outer;   // groups of the ENTITIES section and of the block OUTER
        std::string refusal;           // "" when the block goes
    };
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
    // Builds one entity that names a block in group 2. An empty handle leaves out group 5
    // altogether, and more puts extra groups before the name, such as 67 with 1 for paper space.
    auto shows = [](const char* type, const char* handle, const char* block, const char* more = "") {
        return std::string("0\n") + type + (*handle ? std::string("\n5\n") + handle : std::string()) + "\n8\n0\n" +
               more + "2\n" + block + "\n10\n5\n20\n5\n30\n0\n";
    };
    // Block names are matched without regard to case or outer blanks, as in "shown" and " Shown ",
    // but in full: SHOWNX does not hold SHOWN back. Without a handle the message names the type
    // alone.
    const Case cases[] = {
        {"a reference in model space", line + shows("INSERT", "2A", "shown"), "",
         "the block SHOWN cannot be deleted: the INSERT 2A in model space shows it"},
        {"a reference in paper space", shows("INSERT", "2B", "SHOWN", "67\n1\n"), "",
         "the block SHOWN cannot be deleted: the INSERT 2B in paper space shows it"},
        {"a dimension", shows("DIMENSION", "2C", " Shown "), "",
         "the block SHOWN cannot be deleted: the DIMENSION 2C in model space shows it"},
        {"a table", shows("ACAD_TABLE", "2D", "SHOWN"), "",
         "the block SHOWN cannot be deleted: the ACAD_TABLE 2D in model space shows it"},
        {"a reference in another block", line, shows("INSERT", "2E", "SHOWN"),
         "the block SHOWN cannot be deleted: the INSERT 2E in the block OUTER shows it"},
        {"a reference without a handle", shows("INSERT", "", "SHOWN"), "",
         "the block SHOWN cannot be deleted: the INSERT in model space shows it"},
        {"only other blocks shown", shows("INSERT", "2F", "OUTER") + shows("DIMENSION", "30", "SHOWNX"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SHOWN has a line of its own, which must not count as a use. OUTER is defined in all the
        // cases but shows SHOWN only where c.outer says so.
        const std::string text = "0\nSECTION\n2\nBLOCKS\n"
                                 "0\nBLOCK\n8\n0\n2\nSHOWN\n70\n0\n10\n0\n20\n0\n30\n0\n3\nSHOWN\n" + line +
                                 "0\nENDBLK\n8\n0\n"
                                 "0\nBLOCK\n8\n0\n2\nOUTER\n70\n0\n10\n0\n20\n0\n30\n0\n3\nOUTER\n" + c.outer +
                                 "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + c.entities +
                                 "0\nENDSEC\n0\nEOF\n";
        CadDoc doc(ReadDxfText(text, "blocks"), {}, "blocks.dxf");
        (void)doc.QueryIndex(Box3{{-100, -100, 0}, {100, 100, 0}}, false);
        const std::string before = WriteDxfText(doc.drawing());
        // The revision is kept beside the text because a change made and then undone would leave
        // the text equal but the number moved.
        const std::uint64_t revision = doc.Revision();
        if (c.refusal.empty()) {
            // The lookup is made in lower case, so deleting must work on the entry found and not
            // on the spelling given.
            doc.Blocks().Item("shown").Delete();
            EXPECT_FALSE(doc.Blocks().Find("SHOWN"));
            EXPECT_TRUE(doc.Modified());
            // The checks below are for refusals only and would fail on a drawing whose block has
            // just gone.
            continue;
        }
        try {
            doc.Blocks().Item("shown").Delete();
            ADD_FAILURE() << "deleted";
        } catch (const InvalidInput& e) {
            // The whole message is compared, with the prefix that InvalidInput puts before it.
            EXPECT_EQ(std::string(e.what()), "Invalid input: " + c.refusal);
        }
        EXPECT_TRUE(doc.Blocks().Find("SHOWN"));
        EXPECT_EQ(WriteDxfText(doc.drawing()), before);
        EXPECT_EQ(doc.Revision(), revision);
    }
}

TEST(Blocks, MissingBlockIsDefinedAndTheInsertionRepeated) {
    auto doc = NewDoc();
    EXPECT_THROW(doc->Blocks().Item("Endblock"), KeyNotFound);
    // An empty reference tests false; that is what keeps the loop below going until an insertion
    // succeeds.
    BlockReference ref;
    // The first attempt throws and the handler defines the block, then the second inserts it. The
    // limit of two stops the loop if defining the block does not help.
    for (int attempt = 0; attempt < 2 && !ref; ++attempt) {
        try {
            ref = doc->ModelSpace().InsertBlock({100, 200, 0}, "Endblock", 1, 1, 1, 0);
        } catch (const CadError& e) {
            // Defining the block answers only this one error. With another code the ASSERT leaves
            // the test at once and does not try again.
            ASSERT_EQ(e.code(), kErrBlockNotDefined);
            BlockDef b = doc->Blocks().Add({0, 0, 0}, "Endblock");
            b.AddAttribute(1, kAttributeNormal, "End Point", {0, 0, 0}, "Mh Name ", "End");
            b.AddCircle({0, 0, 0}, 0.5);
            b.AddCircle({0, 0, 0}, 1);
        }
    }
    ASSERT_TRUE(ref);
    // One attribute definition and two circles.
    EXPECT_EQ(doc->Blocks().Item("ENDBLOCK").Count(), 3u);
    // Adding a name that exists returns the block already there, even with another base point, so
    // a repeated Add cannot empty or replace a definition.
    EXPECT_EQ(doc->Blocks().Add({5, 5, 0}, "endblock").block(), doc->Blocks().Item("Endblock").block());
    auto atts = ref.GetAttributes();
    ASSERT_EQ(atts.size(), 1u);
    // The trailing blank belongs to the tag and is kept, unlike the blanks round a layer name.
    // Code that looks for this attribute must use the same text.
    EXPECT_EQ(atts[0].TagString(), "Mh Name ");
    EXPECT_EQ(atts[0].TextString(), "End");
}

// The inflow block of the standard set: attributes come back by tag, placed
// by the reference's scale and rotation; a constant one makes no ATTRIB.
TEST(Blocks, InsertBlockMakesOneAttributePerDefinition) {
    auto doc = NewDoc();
    BlockDef b = doc->Blocks().Add({0, 0, 0}, "IN-OUT");
    b.AddCircle({0, 0, 0}, 0.5);
    const char* tags[] = {"DIA", "Slope", "INV", "Area1", "Area2", "P1", "P2"};
    // The definitions stand one below the other at x = 0, from y = 2 down to y = -4, each with
    // height 1.
    for (int i = 0; i < 7; ++i) b.AddAttribute(1, kAttributeNormal, "prompt", {0, 2.0 - i, 0}, tags[i], "");
    b.AddAttribute(1, kAttributeConstant, "fixed", {0, 0, 0}, "CONST", "x");
    b.AddLine({0, 1, 0}, {1, 0, 0});

    const double quarter = std::acos(-1) / 2;
    BlockReference ref = doc->ModelSpace().InsertBlock({10, 20, 0}, "in-out", 2, 2, 1, quarter);
    // The reference reports the block's own spelling, not the one passed to InsertBlock.
    EXPECT_EQ(ref.Name(), "IN-OUT");
    auto again = RoundTrip(*doc);
    BlockReference back(again->ModelSpace().Item(0));
    EXPECT_NEAR(back.Rotation(), quarter, 1e-12);
    auto atts = back.GetAttributes();
    // Seven of the eight definitions, as the constant one is left out; the order is that of the
    // definitions.
    ASSERT_EQ(atts.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(atts[i].TagString(), tags[i]);
        // Block point (0, 2 - i) scaled by 2 and turned a quarter: x = 10 - 2 (2 - i).
        EXPECT_NEAR(atts[i].InsertionPoint().x, 10 - 2 * (2.0 - i), 1e-9);
        EXPECT_NEAR(atts[i].InsertionPoint().y, 20, 1e-9);
        // Height 1 in the block, times the scale of 2.
        EXPECT_EQ(atts[i].Height(), 2);
    }
    atts[2].SetTextString("98.25");
    // The text is read through a new view of the same item, which shows that the attribute objects
    // write to the drawing and are not copies.
    EXPECT_EQ(BlockReference(again->ModelSpace().Item(0)).GetAttributes()[2].TextString(), "98.25");

    back.SetInsertionPoint({0, 0, 0});
    // Moving the reference carries its attributes along. The first stood at (6, 20); moved by
    // (-10, -20) it comes to (-4, 0), with scale and rotation kept.
    EXPECT_NEAR(back.GetAttributes()[0].InsertionPoint().x, -4, 1e-9);
    EXPECT_NEAR(back.GetAttributes()[0].InsertionPoint().y, 0, 1e-9);
}

TEST(Blocks, ItemsOfADefinitionSkipErasedEntities) {
    auto doc = NewDoc();
    BlockDef b = doc->Blocks().Add({0, 0, 0}, "PARTS");
    Line first = b.AddLine({0, 0, 0}, {1, 0, 0});
    Circle kept = b.AddCircle({0, 0, 0}, 1);
    first.Erase();
    EXPECT_EQ(b.Count(), 1u);
    EXPECT_EQ(b.Item(0).record(), kept.record());
    // One live item is left, so index 1 is out of range even though the block still had two
    // entities made in it. A bad index gives InvalidInput, not the KeyNotFound of a missing name.
    EXPECT_THROW(b.Item(1), InvalidInput);
}

// A tag is one non-blank line, on the definition and on the reference's copy.
TEST(Blocks, AttributeTagsMustBeOneNonBlankLine) {
    auto doc = NewDoc();
    AttributeDefinition def = doc->Blocks().Add({0, 0, 0}, "TAGS").AddAttribute(1, kAttributeNormal, "p", {}, "T", "");
    // The reference is made before the tags are changed, so it has its own copy of "T", and each
    // setter has to do its own checking.
    Attribute att = doc->ModelSpace().InsertBlock({}, "TAGS", 1, 1, 1, 0).GetAttributes().at(0);
    // The same inputs go to both objects. The good tag comes last, so a setter that had been left
    // unusable by a refusal would fail the final checks.
    const std::function<void(std::string_view)> setters[] = {[&](std::string_view t) { def.SetTagString(t); },
                                                             [&](std::string_view t) { att.SetTagString(t); }};
    for (const auto& set : setters) {
        EXPECT_THROW(set("  "), InvalidInput);
        EXPECT_THROW(set("A\nB"), InvalidInput);
        set("NEW");
    }
    EXPECT_EQ(def.TagString(), "NEW");
    EXPECT_EQ(att.TagString(), "NEW");
}

TEST(Dictionaries, RecordsAreMadeOnceAndFoundWithoutRegardToCase) {
    auto doc = NewDoc();
    EXPECT_THROW(doc->Dictionaries().Item("Lastdate"), KeyNotFound);
    Dictionary d = doc->Dictionaries().Add("Lastdate");
    // Both Add and AddXRecord hand back what is there when the name is known, so callers may use
    // them to open as well as to make. A new record starts with no data.
    EXPECT_EQ(doc->Dictionaries().Add("LASTDATE").record(), d.record());
    EXPECT_THROW(d.Item("projecttag"), KeyNotFound);
    XRecord x = d.AddXRecord("projecttag");
    EXPECT_TRUE(x.GetXRecordData().Empty());
    EXPECT_EQ(d.AddXRecord("ProjectTag").record(), x.record());
    x.SetXRecordData({2}, {XValue("14/12/2026 09:05")});

    auto again = RoundTrip(*doc);
    XRecord back = again->Dictionaries().Item("lastdate").Item("PROJECTTAG");
    // The spelling of the first AddXRecord is kept; the later "ProjectTag" only found the record.
    EXPECT_EQ(back.Name(), "projecttag");
    XDataList data = back.GetXRecordData();
    ASSERT_EQ(data.Size(), 1u);
    EXPECT_EQ(data.codes[0], 2);
    EXPECT_EQ(data.values[0].AsText(), "14/12/2026 09:05");

    // The group code decides the type its value must have: 1 takes text, 40 a real, 70 a 16-bit
    // integer and 10 a point. The call replaces the old list, which is why four items come back
    // and not five.
    back.SetXRecordData({1, 40, 70, 10}, {XValue("a"), XValue(2.5), XValue(std::int16_t(3)), XValue(Point3{1, 2, 3})});
    XDataList four = back.GetXRecordData();
    EXPECT_EQ(four.codes, (std::vector<int>{1, 40, 70, 10}));
    EXPECT_EQ(four.values[3].AsPoint(), (Point3{1, 2, 3}));
    // Code 40 needs a number, so a text value is refused.
    EXPECT_THROW(back.SetXRecordData({40}, {XValue("not a number")}), InvalidInput);
    EXPECT_EQ(back.GetXRecordData().Size(), 4u);   // unchanged by the refused write
}

TEST(Dictionaries, AnR12DrawingSaysItCannotHoldThem) {
    auto doc = NewDoc(DxfVersion::R12);
    try {
        doc->Dictionaries().Add("Lastdate");
        FAIL() << "no error";
    } catch (const NotSupportedByRelease& e) {
        // Only the word is looked for, so the message may be reworded as long as it still says
        // what the release cannot hold.
        EXPECT_NE(std::string(e.what()).find("dictionaries"), std::string::npos);
    }
    // The refusal must come before anything is made, or the R12 drawing would be left with objects
    // it has no place for.
    EXPECT_TRUE(doc->drawing().objects.empty());
}

TEST(Geometry, IntersectWithNeitherExtended) {
    auto doc = NewDoc();
    Space ms = doc->ModelSpace();
    Line a = ms.AddLine({0, 0, 0}, {10, 10, 0});
    Line b = ms.AddLine({0, 10, 0}, {10, 0, 0});
    // It lies on x + y = 10 and stops at (4, 6), just short of (5, 5), where it would cross a.
    Line shortOne = ms.AddLine({0, 10, 0}, {4, 6, 0});     // would meet a only if extended
    Circle c = ms.AddCircle({5, 5, 0}, 5);
    // A chord that runs well past the circle on both sides, so each crossing lies inside the
    // segment and not at an end.
    const double xy[] = {-10, 5, 20, 5};
    LWPolyline pl = ms.AddLightWeightPolyline(xy);
    pl.SetBulge(0, 0.0);
    const double arcXy[] = {0, 0, 2, 0};
    LWPolyline bigArc = ms.AddLightWeightPolyline(arcXy);
    // The depth of an arc is its bulge times half the chord: 2 times 1, so the lowest point is (1,
    // -2). The full circle has radius 1.25 and centre (1, -0.75).
    bigArc.SetBulge(0, 2);                               // more than a half turn, below the chord
    // It runs through the whole circle of the arc, which it would also meet at (1, 0.5). That
    // point is not on the arc, so one crossing is expected and not two.
    Line vertical = ms.AddLine({1, -5, 0}, {1, 5, 0});

    struct Case {
        // The pairs are held as plain entities, so IntersectWith has to find out the types from
        // the records.
        Entity x, y;
        std::vector<Point3> expected;
    };
    // The circle has its centre (5, 5) on the diagonal a, so the crossings are 5 / sqrt(2), about
    // 3.54, from the centre in x and in y: near 1.46 and 8.54.
    const double h = 5 / std::sqrt(2.0);
    const Case cases[] = {
        {a, b, {{5, 5, 0}}},
        {a, shortOne, {}},
        {a, c, {{5 - h, 5 - h, 0}, {5 + h, 5 + h, 0}}},
        {pl, c, {{0, 5, 0}, {10, 5, 0}}},
        {a, pl, {{5, 5, 0}}},
        {vertical, bigArc, {{1, -2, 0}}},
    };
    for (const Case& k : cases) {
        auto got = k.x.IntersectWith(k.y);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(got.size(), k.expected.size()) << k.x.Type() << " x " << k.y.Type();
        // The order of the crossings is not part of what is tested. Sorting by x matches them to
        // the expected points, which are listed with x rising.
        std::sort(got.begin(), got.end(), [](auto& p, auto& q) { return p.x < q.x; });
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, k.expected[i].x, 1e-9);
            EXPECT_NEAR(got[i].y, k.expected[i].y, 1e-9);
        }
    }
}

TEST(Geometry, TextBoxFollowsHeightLengthAndAlignment) {
    auto doc = NewDoc();
    Text t = doc->ModelSpace().AddText("ABCD", {10, 10, 0}, 2);
    Box3 left = ApproximateTextBox(t);
    EXPECT_EQ(left.min.x, 10);
    EXPECT_EQ(left.min.y, 10);
    // The base line is at y = 10 and the height 2 goes on top of it.
    EXPECT_EQ(left.max.y, 12);
    EXPECT_GT(left.max.x, 14);       // four characters of a 2-unit font
    // From here the box is placed by the alignment point and no longer by the insertion point (10,
    // 10). Centred on the origin, its half height of 1 goes below y = 0.
    t.SetAlignment(TextAlignment::MiddleCenter);
    t.SetTextAlignmentPoint({0, 0, 0});
    Box3 mid = ApproximateTextBox(t);
    EXPECT_NEAR(mid.min.x, -mid.max.x, 1e-12);
    EXPECT_NEAR(mid.min.y, -1, 1e-12);
}

TEST(View, ZoomCallsSetTheWindowThePlanFollows) {
    CadApp app;
    EXPECT_THROW(app.ZoomExtents(), NoDocument);
    CadDoc& doc = app.NewDocument();
    int calls = 0;
    // The listener counts changes of view. The total of 3 at the end means one call for each of
    // the three zooms, and none for adding the line.
    doc.SetViewListener([&] { ++calls; });
    doc.ModelSpace().AddLine({0, 0, 0}, {100, 50, 0});
    app.ZoomExtents();
    // The window is exactly the extents, with no margin added.
    EXPECT_EQ(doc.GetView().Width(), 100);
    // The corners come with the larger one first and must be put in order, giving x from 10 to 30
    // and y from 20 to 40.
    app.ZoomWindow({30, 40, 0}, {10, 20, 0});
    EXPECT_EQ(doc.GetView().minX, 10);
    EXPECT_EQ(doc.GetView().maxY, 40);
    app.ZoomScaled(0.5, ZoomScaleType::RelativeToView);    // out by half: twice as wide
    // The width before was 20, so a scale of 0.5 gives 40, and the centre stays at (20, 30).
    EXPECT_EQ(doc.GetView().Width(), 40);
    EXPECT_EQ(doc.GetView().Center(), (Point3{20, 30, 0}));
    EXPECT_EQ(calls, 3);
}

// The extents kept between zooms against a walk of every entity, read after
// each change: growth, shrinking, erasure, edits through entities, blocks,
// attributes and styles, records rewritten behind the entities' back, and
// paper space, which never counts.
TEST(View, KeptExtentsEqualAWalkOfTheDrawing) {
    auto doc = NewDoc();
    // The yardstick: it walks the drawing again on each call, while ModelExtents may use what it
    // kept from the last read.
    auto walked = [&] { return test::ModelExtentsByWalk(*doc); };
    Space ms = doc->ModelSpace();
    // These views are empty until a step assigns them, and later steps use them. The steps must
    // run in the order given.
    Line line;
    Text text;
    Polyline poly;
    BlockReference mark;
    Record saved;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"empty", [] {}},
        {"a line", [&] { line = ms.AddLine({0, 0, 0}, {100, 50, 3}); }},
        {"paper space far off", [&] { doc->PaperSpace().AddLine({-900, -900, 0}, {900, 900, 0}); }},
        {"a text beyond", [&] { text = ms.AddText("far", {150, 60, 0}, 5); }},
        {"the text shrinks", [&] { text.SetTextString("f"); }},
        {"the line drawn in", [&] { line.SetEndPoint({10, 5, 0}); }},
        {"the text erased", [&] { text.Erase(); }},
        {"a block reference", [&] {
             // The reference's box now depends on a definition and an attribute. The steps that
             // follow change each of these without touching the INSERT record itself.
             BlockDef b = doc->Blocks().Add({0, 0, 0}, "Mark");
             b.AddCircle({0, 0, 0}, 1);
             b.AddAttribute(2, kAttributeNormal, "Name", {1, 1, 0}, "NAME", "A");
             mark = ms.InsertBlock({200, 200, 0}, "Mark", 1, 1, 1, 0);
         }},
        {"its block grows", [&] { doc->Blocks().Item("Mark").AddLine({0, 0, 0}, {0, 300, 0}); }},
        {"its attribute lengthens", [&] { mark.GetAttributes().front().SetTextString("A LONG NAME INDEED"); }},
        {"its attribute shortens", [&] { mark.GetAttributes().front().SetTextString("A"); }},
        {"a wider style", [&] { doc->TextStyles().Item("Standard").SetWidth(40); }},
        {"a polyline", [&] { poly = ms.AddPolyline(std::vector<Point3>{{0, 0, 0}, {-50, -50, 0}, {-60, 0, 0}}); }},
        {"a vertex out", [&] { poly.SetCoordinate(1, {-500, -500, 0}); }},
        {"the vertex back", [&] { poly.SetCoordinate(1, {-50, -50, 0}); }},
        {"the reference moved", [&] {
             // Copied before the move, so that Restore brings back the old place without going
             // through the setter.
             saved = *mark.record();
             mark.SetInsertionPoint({1000, 1000, 0});
         }},
        {"its record put back", [&] { mark.Restore(saved); }},
        {"the reference erased", [&] { mark.Erase(); }},
        {"a block nobody shows", [&] { doc->Blocks().Add({0, 0, 0}, "Unseen").AddLine({0, 0, 0}, {5000, 5000, 0}); }},
        {"a style added and used", [&] {
             // The style is made after extents have been read many times, so whatever was kept for
             // styles cannot know it yet. The next step widens it.
             doc->TextStyles().Add("Later").SetWidth(1);
             text = ms.AddText("LATER", {0, 700, 0}, 10);
             text.SetStyleName("Later");
         }},
        {"that style widened", [&] { doc->TextStyles().Item("Later").SetWidth(60); }},
        {"a block added and shown", [&] {
             // The same for a block: new since the last read, shown at once, and made larger by
             // the step after this.
             doc->Blocks().Add({0, 0, 0}, "Grown").AddCircle({0, 0, 0}, 1);
             ms.InsertBlock({-700, 0, 0}, "Grown", 1, 1, 1, 0);
         }},
        {"that block grown", [&] { doc->Blocks().Item("Grown").AddLine({0, 0, 0}, {0, -3000, 0}); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        // The comparison is exact. Both ways must take the same numbers from the same records, so
        // no tolerance is needed.
        const Box3 kept = doc->ModelExtents(), walk = walked();
        EXPECT_EQ(kept.min, walk.min) << name;
        EXPECT_EQ(kept.max, walk.max) << name;
        doc->ZoomExtents();
        const View& v = doc->GetView();
        // The window is compared only when the box has both width and height. An empty or flat
        // drawing has no window that the box alone would give.
        if (!walk.Empty() && walk.max.x > walk.min.x && walk.max.y > walk.min.y) {
            EXPECT_EQ(v.minX, walk.min.x) << name;
            EXPECT_EQ(v.minY, walk.min.y) << name;
            EXPECT_EQ(v.maxX, walk.max.x) << name;
            EXPECT_EQ(v.maxY, walk.max.y) << name;
        }
    }
}

// The same on a drawing of a few thousand entities, where an edit or an
// erasure walks again only the entities near it: the entities that reach
// the sides, and those that do not, changed in every part of the drawing,
// several at once, together with entities added, and a box without end.
TEST(View, KeptExtentsOfALargeDrawingEqualAWalkAfterEdits) {
    auto doc = NewDoc();
    // Compares the bits. == would take -0.0 and 0.0 as equal, and would find a NaN different even
    // from itself.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto walked = [&] { return test::ModelExtentsByWalk(*doc); };
    Space ms = doc->ModelSpace();
    std::vector<Line> lines;
    // A grid of 60 columns and 50 rows: line k starts at (k % 60, k / 60) and is half a unit long.
    // The lines span x from 0 to 59.5 and y from 0 to 49, and many of them share each side, so
    // erasing one line at a corner must leave the box standing.
    for (int k = 0; k < 3000; ++k)
        lines.push_back(ms.AddLine({double(k % 60), double(k / 60), 0}, {double(k % 60) + 0.5, double(k / 60), 0}));
    BlockDef mark = doc->Blocks().Add({0, 0, 0}, "Mark");
    mark.AddCircle({0, 0, 0}, 0.1);
    mark.AddAttribute(0.2, kAttributeNormal, "Name", {0, 0, 0}, "NAME", "A");
    BlockReference ref = ms.InsertBlock({30, 20, 0}, "Mark", 1, 1, 1, 0);
    Text huge;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"as built", [] {}},
        {"an inner line erased", [&] { lines[1500].Erase(); }},
        {"the first line erased (it reaches min x and y)", [&] { lines[0].Erase(); }},
        {"the last line erased (it reaches max y)", [&] { lines[2999].Erase(); }},
        {"an inner line drawn out past every side", [&] {
             // The one line now sets all six limits, z included, so drawing it back in means
             // finding each side again among the other entities.
             lines[700].SetStartPoint({-100, -100, -5});
             lines[700].SetEndPoint({900, 900, 5});
         }},
        {"the same line drawn back in", [&] {
             lines[700].SetStartPoint({1, 1, 0});
             lines[700].SetEndPoint({2, 1, 0});
         }},
        {"lines of several parts edited at once", [&] {
             // The five indexes are spread over the whole list. The x of -0.0 equals the 0 that
             // other lines have as their smallest x, so the bit comparison also checks which of
             // the two zeros is kept.
             for (int k : {3, 600, 1100, 2400, 2998}) lines[std::size_t(k)].SetEndPoint({-0.0, 80, 0});
         }},
        {"an edit and lines added in one go", [&] {
             // The edit changes an old entity while 700 new ones arrive, both before the next
             // read, so neither kind of change may hide the other.
             lines[1200].SetEndPoint({61, 0, 0});
             for (int k = 0; k < 700; ++k) ms.AddLine({double(k), -3, 0}, {double(k) + 1, -3, 0});
         }},
        {"a line added since edited before the read", [&] {
             // This line is new and already edited when the extents are next read; its first shape
             // has not been seen by any read.
             Line l = ms.AddLine({0, 0, 0}, {1, 1, 0});
             l.SetEndPoint({0, 500, 0});
         }},
        {"the reference's attribute lengthened", [&] {
             ref.GetAttributes().front().SetTextString(std::string(400, 'W'));
         }},
        {"and shortened", [&] { ref.GetAttributes().front().SetTextString("A"); }},
        {"the reference erased", [&] { ref.Erase(); }},
        {"a text so high that its box is endless", [&] {
             // The largest double is about 1.8e308, which leaves no room for a text several
             // characters wide at this height. The steps after it check that the extents come back
             // to ordinary numbers once the height is 1 again.
             huge = ms.AddText("WIDE", {10, 10, 0}, 1e308);
             huge.SetRotation(0.5);
         }},
        {"another line erased after it", [&] { lines[2000].Erase(); }},
        {"the text low again", [&] { huge.SetHeight(1); }},
        {"and an edit after that", [&] { lines[2500].SetEndPoint({-7, 3, 0}); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        const Box3 kept = doc->ModelExtents(), walk = walked();
        // The two corners in turn, the kept one against the walked one.
        for (auto [a, b] : {std::pair{kept.min, walk.min}, std::pair{kept.max, walk.max}}) {
            EXPECT_TRUE(same(a.x, b.x)) << name << ": " << a.x << " against " << b.x;
            EXPECT_TRUE(same(a.y, b.y)) << name << ": " << a.y << " against " << b.y;
            EXPECT_TRUE(same(a.z, b.z)) << name << ": " << a.z << " against " << b.z;
        }
    }
}

// One box cache asked for texts of several styles in turn, spelt in other
// cases too, gives each text the box a cache of its own gives it.
TEST(View, TextBoxesFollowTheirStyleInASharedCache) {
    auto doc = NewDoc();
    doc->TextStyles().Add("Wide").SetWidth(3);
    doc->TextStyles().Add("Narrow").SetWidth(0.5);
    Space ms = doc->ModelSpace();
    std::vector<Text> texts;
    // The same style twice running, then changes back and forth, with other spellings between. A
    // cache that kept the last style, or matched names by exact spelling, would give some text the
    // wrong width.
    for (const char* style : {"Wide", "Wide", "Narrow", "WIDE", "Standard", "narrow", "Narrow"}) {
        texts.push_back(ms.AddText("ABCDEF", {0, 0, 0}, 2));
        texts.back().SetStyleName(style);
    }
    BlockBoxCache shared(doc->drawing());
    for (const Text& t : texts) {
        // A new cache for each text has seen no other style, so its answer is the one the shared
        // cache must equal.
        BlockBoxCache own(doc->drawing());
        const auto a = RecordBox(*t.record(), shared), b = RecordBox(*t.record(), own);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->max, b->max) << t.StyleName();
    }
    // Widths 3 and 0.5 are a factor of 6 apart, and both texts begin at x = 0. This guards against
    // both caches agreeing only because they leave the style out.
    EXPECT_GT(RecordBox(*texts[0].record(), shared)->max.x, 5 * RecordBox(*texts[2].record(), shared)->max.x);
}

TEST(Application, DocumentsOpenSaveAndStayActive) {
    const auto dir = test::ApiScratch("app");
    CadApp app;
    EXPECT_THROW(app.ActiveDocument(), NoDocument);
    CadDoc& first = app.NewDocument();
    EXPECT_EQ(first.Name(), "Drawing1.dxf");
    first.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    EXPECT_TRUE(first.Modified());
    // A new drawing has no file yet, so Save has nowhere to write. SaveAs gives it the path and
    // takes the document's name from the file.
    EXPECT_THROW(first.Save(), InvalidInput);
    first.SaveAs(dir / "plan.dxf");
    EXPECT_TRUE(first.Saved());
    EXPECT_EQ(first.Name(), "plan.dxf");

    CadDoc& second = app.NewDocument();
    EXPECT_EQ(&app.ActiveDocument(), &second);
    CadDoc& reopened = app.Open(dir / "plan.dxf");     // already open: activated
    EXPECT_EQ(&reopened, &first);
    EXPECT_EQ(app.DocumentCount(), 2u);
    // The failed open must not change which document is active, nor leave an empty one behind as
    // active.
    EXPECT_THROW(app.Open(dir / "missing.dxf"), DxfError);
    EXPECT_EQ(&app.ActiveDocument(), &first);
    // first and reopened both refer to the document closed here and must not be used after this.
    // The other document becomes active.
    app.Close(first);
    EXPECT_EQ(&app.ActiveDocument(), &second);
    // Nothing has the file open any more, so this time it is read from disk; the one line shows
    // that SaveAs wrote the entity.
    CadDoc& loaded = app.Open(dir / "plan.dxf");
    EXPECT_EQ(loaded.ModelSpace().Count(), 1u);
    // The version must hold at least one character other than digits and dots.
    EXPECT_NE(app.Version().find_first_not_of("0123456789."), std::string::npos);
}

// Everything the adders make, with XData and a dictionary, in a file that
// ezdxf loads and audits without a complaint.
TEST(OtherReaders, NewRecordsLoadCleanInEzdxf) {
    for (DxfVersion v : {DxfVersion::R2013, DxfVersion::R2000, DxfVersion::R12}) {
        // R12 has no dictionaries, as the test above shows, and the light polyline and paper space
        // viewport are likewise made only for the later releases.
        const bool modern = v != DxfVersion::R12;
        auto doc = NewDoc(v);
        doc->Layers().Add("sewer").SetColor(1);
        doc->TextStyles().Add("ROMANS").SetFontFile("romans.shx");
        BlockDef sw = doc->Blocks().Add({0, 0, 0}, "SW");
        sw.AddAttribute(1, kAttributeNormal, "Diameter", {0, 1, 0}, "DIA", "");
        sw.AddLine({0, 1, 0}, {0, -1, 0});
        const double canal[] = {0, 0.3, 0, 0, 0, 0, 0.3, 0, 0, 0.3, 0.3, 0};
        // ezdxf 0.18 itself flags a POLYLINE in an R12 block (it re-creates its SEQEND).
        if (modern) sw.AddPolyline(canal).SetWidth(0, 0.1, 0.1);
        Space ms = doc->ModelSpace();
        Line l = ms.AddLine({0, 0, 0}, {50, 0, 0});
        l.SetLayer("SEWER");
        // The same four items are looked for as one string in the reader's output below. Changing
        // a value here means changing it there.
        l.SetXData({1001, 1000, 1040, 1070}, {XValue("talvo"), XValue("MH1"), XValue(0.5), XValue(std::int16_t(3))});
        // A second application name, on another entity: both names must turn up as APPID entries
        // although nothing here adds them to a table.
        ms.AddCircle({1, 1, 0}, 10).SetXData({1001, 1040}, {XValue("Diameter"), XValue(200.0)});
        Text t = ms.AddText("BRIMA", {0, 0, 0}, 100);
        t.SetAlignment(TextAlignment::Middle);
        ms.AddPolyline(canal);
        ms.AddPoint({3, 3, 0});
        ms.AddSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
        // The definition's default is empty, so the DIA=300 looked for below can come only from
        // the reference's own attribute.
        ms.InsertBlock({5, 5, 0}, "sw", 1, 1, 1, 0).GetAttributes()[0].SetTextString("300");
        Space ps = doc->PaperSpace();
        ps.AddText("sheet", {1, 1, 0}, 2);
        ps.AddLine({0, 0, 0}, {10, 0, 0});
        if (modern) {
            const double xy[] = {0, 0, 5, 5, 10, 0};
            ms.AddLightWeightPolyline(xy).SetBulge(1, -0.5);
            ps.AddPViewport({100, 100, 0}, 80, 60).SetCustomScale(0.5);
            doc->Dictionaries().Add("Lastdate").AddXRecord("projecttag").SetXRecordData({2}, {XValue("now")});
        }
        // The release is part of the folder name, so the three passes do not share a folder.
        const auto dir = test::ApiScratch(std::string("ezdxf-") + std::string(AcadVerText(v)));
        doc->SaveAs(dir / "new.dxf");
        int status = 0;
        const std::string out = test::EzdxfCheck(dir / "new.dxf", status);
        // An ASSERT, as the searches below mean nothing if the check itself did not run to a good
        // end.
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("AUDIT 0 0"), std::string::npos) << AcadVerText(v) << "\n" << out;
        EXPECT_EQ(out.find("DUPLICATE"), std::string::npos) << out;
        EXPECT_NE(out.find("APPID talvo"), std::string::npos) << out;
        EXPECT_NE(out.find("APPID Diameter"), std::string::npos) << out;
        EXPECT_NE(out.find(" talvo 1001=talvo;1000=MH1;1040=0.5;1070=3"), std::string::npos) << out;
        EXPECT_NE(out.find("ATTRIB"), std::string::npos);
        EXPECT_NE(out.find("DIA=300"), std::string::npos) << out;
        EXPECT_NE(out.find("ENTITY LINE"), std::string::npos);
        if (modern) {
            EXPECT_NE(out.find("PAPER VIEWPORT"), std::string::npos) << out;
        }
    }
}

// A layer asked for by name is the entry a fresh look in the table finds,
// whatever happened since the last question: another drawing, the entry
// renamed or erased and made again, the drawing replaced.
TEST(LayerTable, FindsWhatAFreshLookFinds) {
    auto first = NewDoc();
    auto second = NewDoc();
    // Names with blanks and in other cases, with two that are missing at first. Asking for a
    // missing name matters too, as a remembered "not there" must give way once the layer is added.
    const char* names[] = {"0", "SEWER", " sewer ", "Area", "gone", "later"};
    // Entries renamed or erased in place, as a file could hold them.
    auto entry = [](CadDoc& doc, std::string_view name) {
        return FindTableEntry(*test::UnnotedEdit::DrawingOf(doc).FindTable("LAYER"), name);
    };
    auto check = [&] {
        // Both drawings are asked in turn for the same names, so an answer remembered for one must
        // not be given for the other.
        for (CadDoc* doc : {first.get(), second.get()})
            for (const char* name : names) {
                const std::optional<LayerEntry> found = doc->Layers().Find(name);
                // The plain lookup is given the trimmed name, whereas Find gets the blanks and has
                // to deal with them itself.
                const Record* plain = entry(*doc, TrimBlanks(name));
                // A missing layer is a null pointer on both sides, so agreeing that there is none
                // also passes.
                EXPECT_EQ(found ? found->record() : nullptr, plain) << name;
            }
    };
    // Changes the name in group 2 directly, without a call on the document. The drawing keeps the
    // new text through Keep, so the tag does not depend on the caller's string.
    auto rename = [](Record* r, Drawing& d, std::string_view to) {
        for (Tag& t : r->tags)
            if (t.code == 2) t = Tag(2, d.Keep(to));
    };
    // The steps build on one another. After the first rename "SEWER" must no longer be found in
    // the first drawing and "later" must be. Adding "Gone" has to give a live entry although an
    // erased one of that name was there. The last step destroys the first document and puts
    // another in its place; check reads the pointer anew, so it sees the new one.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"added", [&] { first->Layers().Add("Sewer"); second->Layers().Add("area"); }},
        {"both drawings", [&] { second->Layers().Add("SEWER"); first->Layers().Add("gone"); }},
        {"renamed", [&] { rename(entry(*first, "SEWER"), test::UnnotedEdit::DrawingOf(*first), "later"); }},
        {"renamed back", [&] { rename(entry(*first, "later"), test::UnnotedEdit::DrawingOf(*first), "sewer"); }},
        {"erased", [&] { entry(*first, "gone")->erased = true; }},
        {"made again", [&] { first->Layers().Add("Gone"); }},
        {"replaced", [&] { first = NewDoc(); first->Layers().Add("later"); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        check();
    }
}

}  // namespace
}  // namespace talvo::cad
