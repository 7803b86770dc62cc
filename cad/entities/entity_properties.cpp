// What an entity drawn anew in place of another takes over from it: every
// property beside its geometry and identity, and its XData.

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/entities/entity.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

// The entity's own properties by group code, as the AcDbEntity group and
// the subclasses of the drawn types keep them. Geometry, handle (5),
// owner (330), reactors and extension dictionary (102, 360) are not among
// them: those belong to the record, not to how it is drawn.
constexpr int kLookCodes[] = {
    8,     // layer
    6,     // line type
    48,    // line type scale
    370,   // line weight
    62,    // colour index
    420,   // true colour
    430,   // colour-book name
    440,   // transparency
    60,    // visibility
    347,   // material
    390,   // plot style
    284,   // shadow mode
};
// Where the entity extends off its plane, which moves its extents.
constexpr int kShapeCodes[] = {
    39,    // thickness
    210, 220, 230,   // extrusion direction
};

// Gives `to` the tag of `code` as `from` stores it, or none when `from` has
// none; true when that changed `to`.
bool CopyField(Drawing& d, const Record& from, Record& to, int code) {
    if (const Tag* t = from.Find(code)) return SetFieldText(d, to, code, t->value());
    if (!to.Find(code)) return false;
    RemoveField(to, code);
    return true;
}

}  // namespace

void Entity::CopyPropertiesAndXDataFrom(const Entity& from) {
    if (from.doc_ != doc_) throw InvalidInput("properties are copied between entities of one drawing");
    if (from.rec_ == rec_) return;
    Drawing& d = drawing();
    bool look = false, shape = false;
    for (int code : kLookCodes) look |= CopyField(d, *from.rec_, *rec_, code);
    // The layer in its own spelling, as SetLayer stores it, where the
    // drawing lists it.
    if (d.FindTable("LAYER"))
        if (auto layer = doc_->Layers().Find(Layer())) look |= SetFieldText(d, *rec_, 8, layer->Name());
    for (int code : kShapeCodes) shape |= CopyField(d, *from.rec_, *rec_, code);

    // The groups of `from` in place of this entity's, tag for tag.
    const Record& source = *from.rec_;
    const std::size_t start = source.XDataStart(), own = rec_->XDataStart();
    const bool data = own != rec_->tags.size() || start != source.tags.size();
    if (data) {
        rec_->tags.erase(rec_->tags.begin() + static_cast<std::ptrdiff_t>(own), rec_->tags.end());
        rec_->tags.insert(rec_->tags.end(), source.tags.begin() + static_cast<std::ptrdiff_t>(start),
                          source.tags.end());
    }
    if (shape) Touched(Change::Geometry);
    else if (look) Touched(Change::Look);
    else if (data) Touched(Change::Data);
}

}  // namespace talvo::cad
