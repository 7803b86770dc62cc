/*
 * Reads and edits a block reference directly on its record, with defaults for absent fields.
 * Attributes are stored in drawing coordinates, so moving, scaling or turning the reference has to
 * carry them along. The setters take the placement before the edit, write the field, map the
 * attributes through the old placement into the block and out through the new one, then report a
 * geometry change.
 */
#include "cad/entities/block_reference.h"

#include <cmath>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"

namespace talvo::cad {

BlockReference::BlockReference(const Entity& e) : Entity(e) { Expect({"INSERT"}); }

std::string BlockReference::Name() const { return std::string(TrimBlanks(FieldText(*rec_, 2).value_or(""))); }
Point3 BlockReference::InsertionPoint() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
double BlockReference::XScaleFactor() const { return FieldReal(*rec_, 41, 1.0); }
double BlockReference::YScaleFactor() const { return FieldReal(*rec_, 42, 1.0); }
double BlockReference::ZScaleFactor() const { return FieldReal(*rec_, 43, 1.0); }
// The record holds degrees and callers get radians; SetRotation converts the other way.
double BlockReference::Rotation() const { return FieldReal(*rec_, 50, 0.0) / kDegPerRad; }

namespace {

// Reads the record as it stands at the call, so calls before and after an edit give the two
// placements Replace needs. When the block definition is not found, the base point is the origin.
InsertPlacement PlacementOf(CadDoc& doc, const BlockReference& b) {
    Point3 base;
    if (const Block* def = doc.drawing().FindBlock(b.Name())) base = FieldPoint(def->begin, 10).value_or(Point3{});
    return InsertPlacement(base, b.InsertionPoint(), b.XScaleFactor(), b.YScaleFactor(), b.ZScaleFactor(),
                           b.Rotation());
}

// Moves the attributes from one placement of the reference to another, as
// AutoCAD carries them along.
void Replace(Drawing& d, Record& insert, const InsertPlacement& from, const InsertPlacement& to) {
    for (Record& a : insert.subs) {
        if (a.erased || a.Type() != "ATTRIB") continue;
        for (int code : {10, 11})
            if (auto p = FieldPoint(a, code)) SetFieldPoint(d, a, code, to.ToDrawing(from.ToBlock(*p)));
        // Turning the reference from 0 to 45 degrees takes an attribute at 30 to 75.
        if (to.rotation() != from.rotation())
            SetFieldReal(d, a, 50, FieldReal(a, 50, 0.0) + (to.rotation() - from.rotation()) * kDegPerRad);
        // Text height follows the Y scale only: going from 1 to -2 turns a height of 2.5 into 5,
        // fabs keeping it positive when the scale changes sign. An old scale of 0 is skipped, as
        // it would divide by zero.
        if (to.yScale() != from.yScale() && from.yScale() != 0)
            if (auto h = FieldReal(a, 40)) SetFieldReal(d, a, 40, *h * std::fabs(to.yScale() / from.yScale()));
    }
}

}  // namespace

void BlockReference::SetInsertionPoint(const Point3& p) {
    // Must come before the field is written; taken later, both placements would be equal and the
    // attributes would stay behind.
    const InsertPlacement from = PlacementOf(*doc_, *this);
    SetFieldPoint(drawing(), *rec_, 10, p);
    Replace(drawing(), *rec_, from, PlacementOf(*doc_, *this));
    Touched(Change::Geometry);
}

// The factor is checked before anything is written, so a rejected value leaves the record and its
// attributes as they were.
#define TALVO_SCALE_SETTER(Fn, code)                                   \
    void BlockReference::Fn(double f) {                                \
        if (f == 0 || !std::isfinite(f)) throw InvalidInput("a scale factor of 0"); \
        const InsertPlacement from = PlacementOf(*doc_, *this);              \
        SetFieldReal(drawing(), *rec_, code, f);                       \
        Replace(drawing(), *rec_, from, PlacementOf(*doc_, *this));    \
        Touched(Change::Geometry);                                                 \
    }
TALVO_SCALE_SETTER(SetXScaleFactor, 41)
TALVO_SCALE_SETTER(SetYScaleFactor, 42)
TALVO_SCALE_SETTER(SetZScaleFactor, 43)
#undef TALVO_SCALE_SETTER

void BlockReference::SetRotation(double radians) {
    const InsertPlacement from = PlacementOf(*doc_, *this);
    SetFieldReal(drawing(), *rec_, 50, radians * kDegPerRad);
    Replace(drawing(), *rec_, from, PlacementOf(*doc_, *this));
    Touched(Change::Geometry);
}

// Erased attributes stay among the sub-records with a flag set, so a non-empty list alone does not
// mean there are attributes.
bool BlockReference::HasAttributes() const {
    for (const Record& a : rec_->subs)
        if (!a.erased && a.Type() == "ATTRIB") return true;
    return false;
}

std::vector<Attribute> BlockReference::GetAttributes() const {
    std::vector<Attribute> out;
    // The views point at the reference's own sub-records rather than at copies, so editing one
    // edits the drawing.
    for (Record& a : rec_->subs)
        if (!a.erased && a.Type() == "ATTRIB") out.emplace_back(Entity(doc_, &a));
    return out;
}

Point3 BlockReference::Transform(const Point3& blockPoint) const {
    return PlacementOf(*doc_, *this).ToDrawing(blockPoint);
}

}  // namespace talvo::cad
