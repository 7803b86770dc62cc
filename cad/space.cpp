// Adding entities to model space, paper space and block definitions.

#include "cad/space.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/entity_checks.h"
#include "cad/geometry.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

// Turns the arguments of an add call into a record of group-coded tags and files it in the space
// this object stands for. The adders check their input, make a Builder (which fetches the writable
// drawing, the owner handle and the active layer), append tags to a head record and end in Place,
// which stores the record and tells the document. A refused call throws before Place, so it leaves
// no entity behind. Model and paper space share the drawing's one entity list, while a block
// definition keeps its own; counting and listing follow the same split.
std::string Space::Name() const {
    switch (kind_) {
    case Kind::Model: return "*Model_Space";
    case Kind::Paper: return "*Paper_Space";
    default: return std::string(block_->Name());
    }
}

namespace {

// Takes over the record and puts it last, so the entities already listed keep their positions.
void AppendEntity(Drawing& d, RecordPtr record) {
    d.entities.push_back(std::move(record));
    d.hasEntities = true;
}

}  // namespace

// Builds records for one space: heads with the right owner, layer and space.
struct Space::Builder {
    CadDoc& doc;
    Drawing& d;
    Space::Kind kind;
    // Place dereferences this for Kind::Block, so a builder of that kind needs a block that is not
    // null.
    cad::Block* block;
    // Worked out once per builder, so the heads of one add call name the same owner; sub-records
    // name their parent instead.
    std::uint64_t owner;
    std::string layer;

    Builder(CadDoc& doc, Space::Kind kind, cad::Block* block)
        : doc(doc), d(doc.writableDrawing()), kind(kind), block(block), owner(doc.OwnerHandle(kind, block)),
          layer(doc.ActiveLayer()) {}

    bool paper() const { return kind == Space::Kind::Paper; }

    Record Head(std::string_view type) { return NewEntityHead(d, type, owner, layer, paper()); }
    // The parent's head must exist first, since its handle becomes the owner here. The result is
    // not stored anywhere: the caller pushes it onto the parent's subs.
    Record SubHead(std::string_view type, const Record& parent, std::string_view subLayer) {
        return NewEntityHead(d, type, parent.Handle(), subLayer, paper());
    }
    void Point(Record& r, int code, const Point3& p) { AppendPoint(d, r, code, p.x, p.y, p.z); }

    // TEXT and ATTDEF share their first part: the text's point, height, value and style.
    Record TextHead(std::string_view type, const Point3& at, double height, std::string_view value) {
        Record r = Head(type);
        AppendSubclass(d, r, "AcDbText");
        Point(r, 10, at);
        AppendReal(d, r, 40, height);
        AppendText(d, r, 1, value);
        AppendText(d, r, 7, doc.ActiveTextStyle());
        return r;
    }

    // Closes a run of sub-records. It sits on the parent's own layer, read back from field 8, or
    // on layer "0" when the parent has none.
    Record Seqend(const Record& parent) {
        return SubHead("SEQEND", parent, TrimBlanks(FieldText(parent, 8).value_or("0")));
    }

    // Entities added here hold no viewport id but the one TakeViewportId gave.
    Entity Place(Record r) {
        // The record goes to the heap before it is listed, so the pointer held by the returned
        // Entity stays good when the list grows. The pointer is taken here because `owned` is
        // empty after the move below.
        auto owned = std::make_unique<Record>(std::move(r));
        Record* p = owned.get();
        // An entity of a block goes to the block's list alone, and the document hears of a changed
        // block rather than of a new entity.
        if (kind == Space::Kind::Block) {
            block->entities.push_back(std::move(owned));
            doc.NoteBlockChanged(*block);
        } else {
            AppendEntity(d, std::move(owned));
            doc.NoteEntityAdded(p, false);
        }
        return Entity(&doc, p);
    }
};

Line Space::AddLine(const Point3& start, const Point3& end) {
    CheckPoint(start);
    CheckPoint(end);
    Builder b(*doc_, kind_, block_);
    Record r = b.Head("LINE");
    AppendSubclass(b.d, r, "AcDbLine");
    b.Point(r, 10, start);
    b.Point(r, 11, end);
    return Line(b.Place(std::move(r)));
}

Circle Space::AddCircle(const Point3& center, double radius) {
    CheckPoint(center);
    CheckAboveZero(radius, "a circle's radius must be above 0");
    Builder b(*doc_, kind_, block_);
    Record r = b.Head("CIRCLE");
    AppendSubclass(b.d, r, "AcDbCircle");
    b.Point(r, 10, center);
    AppendReal(b.d, r, 40, radius);
    return Circle(b.Place(std::move(r)));
}

Text Space::AddText(std::string_view text, const Point3& insertion, double height) {
    CheckPoint(insertion);
    CheckText(text);
    CheckAboveZero(height, "a text height must be above 0");
    Builder b(*doc_, kind_, block_);
    Record r = b.TextHead("TEXT", insertion, height, text);
    // A TEXT record carries this marker twice: TextHead wrote the first, and this one opens the
    // closing part of the record.
    AppendSubclass(b.d, r, "AcDbText");
    return Text(b.Place(std::move(r)));
}

PointEntity Space::AddPoint(const Point3& p) {
    CheckPoint(p);
    Builder b(*doc_, kind_, block_);
    Record r = b.Head("POINT");
    AppendSubclass(b.d, r, "AcDbPoint");
    b.Point(r, 10, p);
    return PointEntity(b.Place(std::move(r)));
}

// Corners are stored in the order given, and a DXF SOLID is outlined 10, 11, 13, 12. A unit square
// is therefore passed as (0,0), (1,0), (0,1), (1,1); going round the outline instead gives a bow
// tie.
Solid Space::AddSolid(const Point3& p1, const Point3& p2, const Point3& p3, const Point3& p4) {
    for (const Point3* p : {&p1, &p2, &p3, &p4}) CheckPoint(*p);
    Builder b(*doc_, kind_, block_);
    Record r = b.Head("SOLID");
    AppendSubclass(b.d, r, "AcDbTrace");
    b.Point(r, 10, p1);
    b.Point(r, 11, p2);
    b.Point(r, 12, p3);
    b.Point(r, 13, p4);
    return Solid(b.Place(std::move(r)));
}

namespace {

// Shared by the 2D and 3D forms. The vertices and the closing SEQEND hang in the subs of one
// POLYLINE record, so Place files the whole polyline as a single entity.
Polyline MakePolyline(CadDoc& doc, Space::Kind kind, cad::Block* block, const std::vector<Point3>& pts, bool is3d) {
    if (pts.size() < 2) throw InvalidInput("a polyline needs two vertices or more");
    for (const Point3& p : pts) CheckPoint(p);
    Space::Builder b(doc, kind, block);
    Record r = b.Head("POLYLINE");
    AppendSubclass(b.d, r, is3d ? "AcDb3dPolyline" : "AcDb2dPolyline");
    // Says that vertex records follow; the two-vertex check above makes this true.
    AppendInt(b.d, r, 66, 1);
    // Only z counts in this point. A 2D polyline takes its elevation from the first vertex: levels
    // 5 and 7 give 5, though each VERTEX below still holds its own z.
    AppendPoint(b.d, r, 10, 0, 0, is3d ? 0 : pts.front().z);
    // Flag 8 marks a 3D polyline and must agree with flag 32 on its vertices and with the subclass
    // names chosen by is3d.
    AppendInt(b.d, r, 70, is3d ? 8 : 0);
    for (const Point3& p : pts) {
        Record v = b.SubHead("VERTEX", r, b.layer);
        AppendSubclass(b.d, v, "AcDbVertex");
        AppendSubclass(b.d, v, is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
        b.Point(v, 10, p);
        AppendInt(b.d, v, 70, is3d ? 32 : 0);
        r.subs.push_back(std::move(v));
    }
    // Must come after the last vertex, as readers take it for the end of the run.
    r.subs.push_back(b.Seqend(r));
    return Polyline(b.Place(std::move(r)));
}

}  // namespace

Polyline Space::AddPolyline(std::span<const double> xyz) {
    // Seven numbers are refused here. An empty list passes, 0 being a multiple of 3, and is
    // refused by the vertex count check in MakePolyline.
    if (xyz.size() % 3 != 0) throw InvalidInput("a vertex list of three numbers per vertex expected");
    std::vector<Point3> pts;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for an empty
    // list.
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) pts.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
    return MakePolyline(*doc_, kind_, block_, pts, false);
}

Polyline Space::AddPolyline(const std::vector<Point3>& vertices) {
    return MakePolyline(*doc_, kind_, block_, vertices, false);
}

Polyline Space::Add3DPoly(const std::vector<Point3>& vertices) {
    return MakePolyline(*doc_, kind_, block_, vertices, true);
}

LWPolyline Space::AddLightWeightPolyline(std::span<const double> xy) {
    // Four numbers make the smallest polyline, of two vertices; three or five are refused as an
    // incomplete pair.
    if (xy.size() % 2 != 0 || xy.size() < 4) throw InvalidInput("a vertex list of two numbers per vertex, two vertices or more, expected");
    for (double v : xy)
        if (!std::isfinite(v)) throw InvalidInput("a vertex coordinate that is not a number");
    Builder b(*doc_, kind_, block_);
    // Needs the drawing, so it follows the builder, but it comes before Head so that nothing is
    // built for a release without this entity.
    if (!HasSubclassMarkers(b.d)) throw NotSupportedByRelease("lightweight polylines (R12); use AddPolyline");
    Record r = b.Head("LWPOLYLINE");
    AppendSubclass(b.d, r, "AcDbPolyline");
    // The vertex count, which must match the pairs written below: eight numbers give 4.
    AppendInt(b.d, r, 90, static_cast<long long>(xy.size() / 2));
    AppendInt(b.d, r, 70, 0);
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        // Vertices have no record of their own here. Each 10 starts one and the 20 after it
        // completes it, so the two must stay together and in order.
        AppendReal(b.d, r, 10, xy[i]);
        AppendReal(b.d, r, 20, xy[i + 1]);
    }
    return LWPolyline(b.Place(std::move(r)));
}

AttributeDefinition Space::AddAttribute(double height, int mode, std::string_view prompt, const Point3& insertion,
                                        std::string_view tag, std::string_view defaultValue) {
    CheckPoint(insertion);
    CheckText(prompt);
    CheckText(tag);
    CheckText(defaultValue);
    CheckAboveZero(height, "an attribute height must be above 0");
    // The mode is a sum of the bits 1 (invisible), 2 (constant), 4 (verify) and 8 (preset), hence
    // 15 at most.
    if (mode < 0 || mode > 15) throw InvalidInput("attribute mode " + std::to_string(mode) + " is not 0 to 15");
    if (TrimBlanks(tag).empty()) throw InvalidInput("an attribute needs a tag");
    Builder b(*doc_, kind_, block_);
    Record r = b.TextHead("ATTDEF", insertion, height, defaultValue);
    AppendSubclass(b.d, r, "AcDbAttributeDefinition");
    AppendText(b.d, r, 3, prompt);
    AppendText(b.d, r, 2, tag);
    AppendInt(b.d, r, 70, mode);
    if (kind_ == Kind::Block) {
        // The block now has attributes (flag 2 of the BLOCK record).
        const long long f = FieldInt(block_->begin, 70, 0);
        SetFieldInt(b.d, block_->begin, 70, f | 2);
    }
    return AttributeDefinition(b.Place(std::move(r)));
}

// Finds the definition, picks the attribute definitions that need a value, then writes the INSERT
// with one ATTRIB for each of them, moved from block to drawing coordinates.
BlockReference Space::InsertBlock(const Point3& insertion, std::string_view name, double xs, double ys, double zs,
                                  double rotation) {
    CheckPoint(insertion);
    // Negative factors pass and mirror the block.
    for (double s : {xs, ys, zs})
        if (s == 0 || !std::isfinite(s)) throw InvalidInput("a block scale factor of 0");
    if (!std::isfinite(rotation)) throw InvalidInput("a rotation that is not a number");
    Drawing& d = doc_->writableDrawing();
    cad::Block* def = d.FindBlock(TrimBlanks(name));
    if (!def) throw BlockNotDefined(std::string(TrimBlanks(name)));
    // Compares the definitions found, not the names, so any spelling that FindBlock resolves to
    // this block is caught.
    if (def == block_) throw InvalidInput("a block cannot contain itself");
    Builder b(*doc_, kind_, block_);
    std::vector<const Record*> attdefs;
    // Gathered before the INSERT is written, because its field 66 depends on whether there are
    // any. Bit 2 marks a constant attribute, whose text stays in the definition.
    for (const Record* e : doc_->AttributeDefinitions(*def))
        if (!e->erased && !(FieldInt(*e, 70, 0) & 2)) attdefs.push_back(e);
    Record r = b.Head("INSERT");
    AppendSubclass(d, r, "AcDbBlockReference");
    if (!attdefs.empty()) AppendInt(d, r, 66, 1);
    // The definition's own spelling of the name is stored, not the caller's.
    AppendText(d, r, 2, def->Name());
    b.Point(r, 10, insertion);
    AppendReal(d, r, 41, xs);
    AppendReal(d, r, 42, ys);
    AppendReal(d, r, 43, zs);
    // The argument is in radians and the field in degrees: pi/2 is stored as 90.
    AppendReal(d, r, 50, rotation * kDegPerRad);

    // Built once for all attributes. A BLOCK record without a base point counts as based at the
    // origin.
    const InsertPlacement placement(FieldPoint(def->begin, 10).value_or(Point3{}), insertion, xs, ys, zs, rotation);
    for (const Record* ad : attdefs) {
        // An attribute takes the layer of its definition, not the active layer the INSERT is on.
        Record a = b.SubHead("ATTRIB", r, TrimBlanks(FieldText(*ad, 8).value_or("0")));
        if (auto color = FieldText(*ad, 62)) {
            // Colour belongs to the common part of an entity, so it is put at its place there
            // rather than appended. Without a colour in the definition the head is left as it is.
            const std::size_t at = InsertPosition(a, 62);
            a.tags.insert(a.tags.begin() + std::ptrdiff_t(at), Tag(62, d.Keep(*color)));
        }
        AppendSubclass(d, a, "AcDbText");
        b.Point(a, 10, placement.ToDrawing(FieldPoint(*ad, 10).value_or(Point3{})));
        // The absolute value keeps the height positive in a mirrored insert: 2.5 with a y scale of
        // -2 gives 5.
        AppendReal(d, a, 40, FieldReal(*ad, 40, 1.0) * std::fabs(ys));
        AppendText(d, a, 1, FieldText(*ad, 1).value_or(""));
        // Both terms are in degrees: a definition at 30 in a block turned by pi/2 gives 120. A sum
        // of 0 is left out, being the default.
        const double rot = FieldReal(*ad, 50, 0.0) + rotation * kDegPerRad;
        if (rot != 0) AppendReal(d, a, 50, rot);
        if (auto w = FieldText(*ad, 41)) AppendText(d, a, 41, *w);
        if (auto st = FieldText(*ad, 7)) AppendText(d, a, 7, *st);
        if (auto h = FieldText(*ad, 72)) AppendText(d, a, 72, *h);
        // The alignment point is in block coordinates too, so it must move together with the
        // insertion point.
        if (auto p11 = FieldPoint(*ad, 11)) b.Point(a, 11, placement.ToDrawing(*p11));
        AppendSubclass(d, a, "AcDbAttribute");
        AppendText(d, a, 2, FieldText(*ad, 2).value_or(""));
        AppendInt(d, a, 70, FieldInt(*ad, 70, 0));
        // Vertical alignment belongs after the AcDbAttribute marker, unlike the horizontal one in
        // field 72 above.
        if (auto v = FieldText(*ad, 74)) AppendText(d, a, 74, *v);
        r.subs.push_back(std::move(a));
    }
    // Written under the same condition as field 66, so the flag and the closing record agree.
    if (!attdefs.empty()) r.subs.push_back(b.Seqend(r));
    return BlockReference(b.Place(std::move(r)));
}

Viewport Space::AddPViewport(const Point3& center, double width, double height) {
    // Repeated from the form below so that a wrong space is refused before the model extents are
    // asked for.
    if (kind_ != Kind::Paper) throw InvalidInput("viewports are added to paper space");
    const Box3 ext = doc_->ModelExtents();
    // Extents from (0,20) to (100,60) give the view point (50,40); an empty model gives the
    // origin. The level is dropped.
    const Point3 view = ext.Empty() ? Point3{} : Point3{(ext.min.x + ext.max.x) / 2, (ext.min.y + ext.max.y) / 2, 0};
    return AddPViewport(center, width, height, view);
}

Viewport Space::AddPViewport(const Point3& center, double width, double height, const Point3& view) {
    if (kind_ != Kind::Paper) throw InvalidInput("viewports are added to paper space");
    CheckPoint(center);
    CheckPoint(view);
    // Written with a negation so that NaN, which fails every comparison, is refused as well.
    if (!(width > 0) || !(height > 0)) throw InvalidInput("a viewport needs a width and a height above 0");
    Builder b(*doc_, kind_, block_);
    if (!HasSubclassMarkers(b.d)) throw NotSupportedByRelease("paper space viewports (R12)");
    // Taken only after all the checks, so a refused call uses up no id.
    const long long id = doc_->TakeViewportId();
    Drawing& d = b.d;
    Record r = b.Head("VIEWPORT");
    // Room for its fifty-odd tags and the few its setters add, made once.
    r.tags.reserve(64);
    AppendSubclass(d, r, "AcDbViewport");
    b.Point(r, 10, center);
    AppendReal(d, r, 40, width);
    AppendReal(d, r, 41, height);
    AppendInt(d, r, 68, 1);
    AppendInt(d, r, 69, id);
    // With the view direction along z and the target at the origin, both set below, view
    // coordinates equal model x and y, so the point goes in unchanged.
    AppendReal(d, r, 12, view.x);
    AppendReal(d, r, 22, view.y);
    AppendReal(d, r, 13, 0);
    AppendReal(d, r, 23, 0);
    AppendReal(d, r, 14, 10);
    AppendReal(d, r, 24, 10);
    AppendReal(d, r, 15, 10);
    AppendReal(d, r, 25, 10);
    AppendPoint(d, r, 16, 0, 0, 1);
    AppendPoint(d, r, 17, 0, 0, 0);
    AppendReal(d, r, 42, 50);
    AppendReal(d, r, 43, 0);
    AppendReal(d, r, 44, 0);
    // The view is as high as the viewport, so a new viewport shows the model at 1:1: one 100 high
    // shows 100 units of the model.
    AppendReal(d, r, 45, height);
    AppendReal(d, r, 50, 0);
    AppendReal(d, r, 51, 0);
    AppendInt(d, r, 72, 1000);
    AppendInt(d, r, 90, 32864);
    AppendText(d, r, 1, "");
    AppendInt(d, r, 281, 0);
    AppendInt(d, r, 71, 1);
    AppendInt(d, r, 74, 0);
    AppendPoint(d, r, 110, 0, 0, 0);
    AppendPoint(d, r, 111, 1, 0, 0);
    AppendPoint(d, r, 112, 0, 1, 0);
    AppendInt(d, r, 79, 0);
    AppendReal(d, r, 146, 0);
    return Viewport(b.Place(std::move(r)));
}

std::size_t Space::Count() const {
    if (kind_ == Kind::Block)
        return std::size_t(std::count_if(block_->entities.begin(), block_->entities.end(),
                                         [](const auto& e) { return !e->erased; }));
    return doc_->SpaceEntities(kind_ == Kind::Paper).size();
}

// For a block the index counts live entities only: with the second of three erased, index 1 gives
// the third. `live` rises only past the erased test, so after a failed search it holds the total
// for the message.
Entity Space::Item(std::size_t index) const {
    if (kind_ == Kind::Block) {
        std::size_t live = 0;
        for (auto& e : block_->entities)
            if (!e->erased && live++ == index) return Entity(doc_, e.get());
        throw InvalidInput("item " + std::to_string(index) + " of " + std::to_string(live));
    }
    const auto& v = doc_->SpaceEntities(kind_ == Kind::Paper);
    if (index >= v.size()) throw InvalidInput("item " + std::to_string(index) + " of " + std::to_string(v.size()));
    return doc_->ObjectOf(v[index]);
}

// The order matches Item. For a block this is one pass, whereas calling Item for each index walks
// the list from its start every time.
std::vector<Entity> Space::Entities() const {
    std::vector<Entity> out;
    if (kind_ == Kind::Block) {
        for (auto& e : block_->entities)
            if (!e->erased) out.emplace_back(doc_, e.get());
        return out;
    }
    for (const Record* r : doc_->SpaceEntities(kind_ == Kind::Paper)) out.push_back(doc_->ObjectOf(r));
    return out;
}

}  // namespace talvo::cad
