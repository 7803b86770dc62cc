#include "cad/entities/block_reference.h"

#include <cmath>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

constexpr double kDegPerRad = 57.295779513082320877;

struct Placement {
    Point3 base, at;
    double sx = 1, sy = 1, sz = 1, rot = 0;   // rot in radians

    Point3 ToDrawing(const Point3& p) const {
        const double x = (p.x - base.x) * sx, y = (p.y - base.y) * sy;
        const double c = std::cos(rot), s = std::sin(rot);
        return {at.x + x * c - y * s, at.y + x * s + y * c, at.z + (p.z - base.z) * sz};
    }
    Point3 ToBlock(const Point3& p) const {
        const double c = std::cos(rot), s = std::sin(rot);
        const double dx = p.x - at.x, dy = p.y - at.y;
        const double x = dx * c + dy * s, y = -dx * s + dy * c;
        return {base.x + (sx != 0 ? x / sx : 0), base.y + (sy != 0 ? y / sy : 0),
                base.z + (sz != 0 ? (p.z - at.z) / sz : 0)};
    }
};

}  // namespace

BlockReference::BlockReference(const Entity& e) : Entity(e) { Expect({"INSERT"}); }

std::string BlockReference::Name() const { return std::string(TrimBlanks(FieldText(*rec_, 2).value_or(""))); }
Point3 BlockReference::InsertionPoint() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
double BlockReference::XScaleFactor() const { return FieldReal(*rec_, 41, 1.0); }
double BlockReference::YScaleFactor() const { return FieldReal(*rec_, 42, 1.0); }
double BlockReference::ZScaleFactor() const { return FieldReal(*rec_, 43, 1.0); }
double BlockReference::Rotation() const { return FieldReal(*rec_, 50, 0.0) / kDegPerRad; }

namespace {

Placement PlacementOf(CadDoc& doc, const BlockReference& b) {
    Placement p;
    if (Block* def = doc.drawing().FindBlock(b.Name())) p.base = FieldPoint(def->begin, 10).value_or(Point3{});
    p.at = b.InsertionPoint();
    p.sx = b.XScaleFactor();
    p.sy = b.YScaleFactor();
    p.sz = b.ZScaleFactor();
    p.rot = b.Rotation();
    return p;
}

// Moves the attributes from one placement of the reference to another, as
// AutoCAD carries them along.
void Replace(Drawing& d, Record& insert, const Placement& from, const Placement& to) {
    for (Record& a : insert.subs) {
        if (a.erased || a.Type() != "ATTRIB") continue;
        for (int code : {10, 11})
            if (auto p = FieldPoint(a, code)) SetFieldPoint(d, a, code, to.ToDrawing(from.ToBlock(*p)));
        if (to.rot != from.rot)
            SetFieldReal(d, a, 50, FieldReal(a, 50, 0.0) + (to.rot - from.rot) * kDegPerRad);
        if (to.sy != from.sy && from.sy != 0)
            if (auto h = FieldReal(a, 40)) SetFieldReal(d, a, 40, *h * std::fabs(to.sy / from.sy));
    }
}

}  // namespace

void BlockReference::SetInsertionPoint(const Point3& p) {
    const Placement from = PlacementOf(*doc_, *this);
    SetFieldPoint(drawing(), *rec_, 10, p);
    Replace(drawing(), *rec_, from, PlacementOf(*doc_, *this));
    Touched(true);
}

#define TALVO_SCALE_SETTER(Fn, code)                                   \
    void BlockReference::Fn(double f) {                                \
        if (f == 0 || !std::isfinite(f)) throw InvalidInput("a scale factor of 0"); \
        const Placement from = PlacementOf(*doc_, *this);              \
        SetFieldReal(drawing(), *rec_, code, f);                       \
        Replace(drawing(), *rec_, from, PlacementOf(*doc_, *this));    \
        Touched(true);                                                 \
    }
TALVO_SCALE_SETTER(SetXScaleFactor, 41)
TALVO_SCALE_SETTER(SetYScaleFactor, 42)
TALVO_SCALE_SETTER(SetZScaleFactor, 43)
#undef TALVO_SCALE_SETTER

void BlockReference::SetRotation(double radians) {
    const Placement from = PlacementOf(*doc_, *this);
    SetFieldReal(drawing(), *rec_, 50, radians * kDegPerRad);
    Replace(drawing(), *rec_, from, PlacementOf(*doc_, *this));
    Touched(true);
}

bool BlockReference::HasAttributes() const {
    for (const Record& a : rec_->subs)
        if (!a.erased && a.Type() == "ATTRIB") return true;
    return false;
}

std::vector<Attribute> BlockReference::GetAttributes() const {
    std::vector<Attribute> out;
    for (Record& a : rec_->subs)
        if (!a.erased && a.Type() == "ATTRIB") out.emplace_back(Entity(doc_, &a));
    return out;
}

Point3 BlockReference::Transform(const Point3& blockPoint) const {
    return PlacementOf(*doc_, *this).ToDrawing(blockPoint);
}

}  // namespace talvo::cad
