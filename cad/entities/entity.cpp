/*
 * Implements what all entity views share: getters read the record the view points at and fill in
 * defaults for absent fields, while setters write its tags and then tell the document what kind of
 * change it was through Touched. Erase and Restore report changes of the erased flag by separate
 * notices, so the document hears of those too. Type, ObjectName, Handle, HandleText, IntersectWith
 * and Expect cope with an empty view; the other methods need a record behind them.
 */
#include "cad/entities/entity.h"

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::cad {

namespace {

// Fallback class name for a type not listed in ObjectName: "WIPEOUT" becomes "AcDbWipeout".
std::string Capitalised(std::string_view type) {
    std::string s = "AcDb";
    bool first = true;
    for (char c : type) {
        s += first ? common::ToUpperAscii(c) : common::ToLowerAscii(c);
        first = false;
    }
    return s;
}

}  // namespace

std::string_view Entity::Type() const { return rec_ ? rec_->Type() : std::string_view{}; }

std::string Entity::ObjectName() const {
    const std::string_view t = Type();
    struct Name {
        std::string_view type, name;
    };
    static constexpr Name names[] = {
        {"LINE", "AcDbLine"}, {"CIRCLE", "AcDbCircle"}, {"ARC", "AcDbArc"}, {"TEXT", "AcDbText"},
        {"MTEXT", "AcDbMText"}, {"POINT", "AcDbPoint"}, {"SOLID", "AcDbSolid"}, {"TRACE", "AcDbTrace"},
        {"LWPOLYLINE", "AcDbPolyline"}, {"ATTRIB", "AcDbAttribute"}, {"ATTDEF", "AcDbAttributeDefinition"},
        {"VIEWPORT", "AcDbViewport"}, {"REGION", "AcDbRegion"}, {"ELLIPSE", "AcDbEllipse"},
        {"SPLINE", "AcDbSpline"}, {"HATCH", "AcDbHatch"}, {"3DFACE", "AcDbFace"}, {"3DSOLID", "AcDb3dSolid"},
        {"XLINE", "AcDbXline"}, {"RAY", "AcDbRay"}, {"LEADER", "AcDbLeader"}, {"IMAGE", "AcDbRasterImage"},
        {"DIMENSION", "AcDbRotatedDimension"}, {"SEQEND", "AcDbSequenceEnd"}, {"MLINE", "AcDbMline"},
    };
    for (const Name& n : names)
        if (n.type == t) return std::string(n.name);
    // The kind of polyline is held in bits of group 70, tested in this order: 9 has bit 8 set and
    // gives a 3D polyline, while 1 has none of the three and gives a 2D one.
    if (t == "POLYLINE") {
        const long long f = FieldInt(*rec_, 70, 0);
        if (f & 8) return "AcDb3dPolyline";
        if (f & 16) return "AcDbPolygonMesh";
        if (f & 64) return "AcDbPolyFaceMesh";
        return "AcDb2dPolyline";
    }
    if (t == "INSERT") {
        // Groups 70 and 71 are the column and row counts, 1 when absent; more than one of either
        // makes it an array of inserts.
        return FieldInt(*rec_, 70, 1) > 1 || FieldInt(*rec_, 71, 1) > 1 ? "AcDbMInsertBlock" : "AcDbBlockReference";
    }
    return Capitalised(t);
}

std::uint64_t Entity::Handle() const { return rec_ ? rec_->Handle() : 0; }

std::string Entity::HandleText() const {
    const Tag* t = rec_ ? rec_->Find(5) : nullptr;
    return t ? std::string(TrimBlanks(t->value())) : std::string();
}

std::string Entity::Layer() const {
    auto v = FieldText(*rec_, 8);
    return v ? std::string(*v) : std::string("0");
}

void Entity::SetLayer(std::string_view layer) {
    std::string name(layer);
    // Without a LAYER table there is nothing to check against and the name is stored as given.
    // With one, an unknown layer throws before the record is touched.
    if (doc_->drawing().FindTable("LAYER")) {
        auto found = doc_->Layers().Find(layer);
        if (!found) throw LayerNotFound(std::string(layer));
        name = found->Name();   // the layer's own spelling
    }
    SetFieldText(drawing(), *rec_, 8, name);
    Touched(Change::Look);
}

int Entity::Color() const { return int(FieldInt(*rec_, 62, kColorByLayer)); }

void Entity::SetColor(int aci) {
    if (aci < 0 || aci > 256) throw InvalidInput("colour " + std::to_string(aci) + " is not between 0 and 256");
    // Has to be read before the fields go, since the early return below still needs to know
    // whether something was removed.
    const bool trueColour = HasTrueColor();
    if (trueColour) {
        RemoveField(*rec_, 420);
        RemoveField(*rec_, 430);
    }
    // A missing group 62 already means by layer, so none is added; the edit is reported only if a
    // true colour was dropped. A record that has a 62 gets 256 written into it.
    if (aci == kColorByLayer && !rec_->Find(62)) {
        if (trueColour) Touched(Change::Look);
        return;
    }
    SetFieldInt(drawing(), *rec_, 62, aci);
    Touched(Change::Look);
}

bool Entity::HasTrueColor() const { return rec_->Find(420) || rec_->Find(430); }

std::string Entity::Linetype() const {
    auto v = FieldText(*rec_, 6);
    return v ? std::string(*v) : std::string("BYLAYER");
}

// The cad:: is needed: inside the class the bare name finds this member, which hides the free
// function. RemoveXData below does the same.
bool Entity::InPaperSpace() const { return cad::InPaperSpace(*rec_); }

bool Entity::Erased() const { return rec_->erased; }

void Entity::Erase() {
    // Keeps a second call from notifying the document again.
    if (rec_->erased) return;
    rec_->erased = true;
    doc_->NoteErased(rec_);
}

XDataList Entity::GetXData(std::string_view application) const { return ReadXData(*rec_, application); }

void Entity::SetXData(const std::vector<int>& codes, const std::vector<XValue>& values) {
    SetXData(XDataList{codes, values});
}

void Entity::SetXData(const XDataList& data) {
    if (WriteXData(drawing(), *rec_, data)) Touched(Change::Data);
}

void Entity::SetXData(XDataGroup& group, const XDataList& data) {
    if (group.Write(drawing(), *rec_, data)) Touched(Change::Data);
}

void Entity::SetXData(const XDataGroup& group) {
    if (group.WriteTo(*rec_)) Touched(Change::Data);
}

bool Entity::RemoveXData(std::string_view application) {
    if (!cad::RemoveXData(*rec_, application)) return false;
    Touched(Change::Data);
    return true;
}

void Entity::CopyXDataFrom(const Entity& from) {
    if (from.doc_ != doc_) throw InvalidInput("XData is copied between entities of one drawing");
    const Record& source = *from.rec_;
    // XData forms the tail of a record's tags, so the range from here to the end takes every
    // group, and appending it leaves the target's own groups in place.
    const std::size_t start = source.XDataStart();
    if (start == source.tags.size()) return;
    rec_->tags.insert(rec_->tags.end(), source.tags.begin() + static_cast<std::ptrdiff_t>(start), source.tags.end());
    Touched(Change::Data);
}

void Entity::KeepSplit() {
    // Called for its side effect, the result being dropped: asking for the data makes a packed
    // record split its tags.
    rec_->tags.data();
    for (Record& sub : rec_->subs) sub.tags.data();
}

void Entity::Restore(const Record& kept) {
    // Read before the assignment overwrites the flag. Comparing old and new state picks the
    // notice: an unchanged flag is an ordinary edit, otherwise the record has just become erased
    // or come back.
    const bool wasErased = rec_->erased;
    *rec_ = kept;
    if (wasErased == rec_->erased) Touched(Change::Geometry);
    else if (rec_->erased) doc_->NoteErased(rec_);
    else doc_->NoteUnerased(rec_);
}

std::optional<Box3> Entity::BoundingBox() const {
    // The cache of block boxes lives for this call only, so a later edit of a block cannot leave a
    // stale box behind.
    BlockBoxCache blocks(doc_->drawing());
    return RecordBox(*rec_, blocks);
}

std::vector<Point3> Entity::IntersectWith(const Entity& other, ExtendOption) const {
    if (!rec_ || !other.rec_) return {};
    return IntersectPieces(RecordPieces(*rec_), RecordPieces(*other.rec_));
}

// The list must not be empty, as the message names its first type even when several are accepted.
void Entity::Expect(std::initializer_list<std::string_view> types) const {
    if (!rec_) throw TypeMismatch("no entity");
    for (std::string_view t : types)
        if (rec_->Type() == t) return;
    throw TypeMismatch(std::string(rec_->Type()) + " is not a " + std::string(*types.begin()));
}

// Edits get the drawing here, through writableDrawing; plain lookups, such as the layer table
// check in SetLayer, use doc_->drawing() instead.
Drawing& Entity::drawing() const { return doc_->writableDrawing(); }

void Entity::Touched(Change what) const { doc_->NoteEntityEdited(rec_, what); }

}  // namespace talvo::cad
