#pragma once
// New records with the structure the drawing's release expects: in R12 no
// subclass markers (and handles only when the drawing uses them); in R2000
// and later a handle, the owner (330) and the subclass markers.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "cad/dxf/drawing.h"
#include "cad/dxf/record.h"

namespace talvo::cad {

bool UsesHandles(const Drawing& d);
bool HasSubclassMarkers(const Drawing& d);     // R2000 and later

// Handle of the BLOCK_RECORD of a block name; 0 when none (R12).
std::uint64_t BlockRecordHandle(Drawing& d, std::string_view blockName);

// The common head of an entity: 0 type, 5 handle, 330 owner, 100 AcDbEntity,
// 67 1 in paper space, 8 layer; the caller appends the type's own tags
// starting with its subclass marker (use AppendSubclass).
Record NewEntityHead(Drawing& d, std::string_view type, std::uint64_t owner, std::string_view layer,
                     bool paperSpace);
// Appends (100, name) in R2000 and later; nothing in R12.
void AppendSubclass(Drawing& d, Record& r, std::string_view subclass);
void AppendText(Drawing& d, Record& r, int code, std::string_view value);
void AppendReal(Drawing& d, Record& r, int code, double value);
// FormatReal's text, written into the caller's buffer: records are built
// from many numbers, most of whose texts are too long for a string's own
// storage. Throws InvalidInput for a number that is not finite.
struct RealText {
    char text[64];
};
std::string_view FormatRealInto(RealText& buffer, double value);
void AppendInt(Drawing& d, Record& r, int code, long long value);
void AppendPoint(Drawing& d, Record& r, int code, double x, double y, double z);
void AppendHandle(Drawing& d, Record& r, int code, std::uint64_t handle);

// Builds one record and keeps it packed in the drawing (see
// cad/dxf/packed_record.h): no text nor tag list is made unless something
// asks for it, and a save writes the text straight from the packed form
// (codes right-aligned in three columns, LF line ends). Values must hold no
// line break (Add and Keep throw InvalidInput for one).
class RecordText {
public:
    void Clear() {
        ops_.clear();
        literals_.clear();
        used_ = kShapeRoom;
        hash_ = 0;
        shape_ = nullptr;
        building_ = true;
    }
    // Starts a record whose ops and literals are those of one kept before
    // into the same drawing, whose shape (Shape) is given: Put and a Real
    // of zero then add nothing, the other calls only their values, and Keep
    // looks nothing up.
    void Clear(const PackedShape* shape) {
        Clear();
        shape_ = shape;
        building_ = !shape_ || check_;
    }
    // The shape of the record kept last.
    const PackedShape* Shape() const { return kept_; }
    // Whether Put adds nothing: the record was started with a shape (and
    // shapes are not checked), so only its values are written.
    bool ValuesOnly() const { return !Building(); }
    // For tests: a record started with a shape is built op by op as well,
    // and Keep throws std::logic_error unless its ops give that shape.
    void CheckShapes(bool on) {
        check_ = on;
        building_ = !shape_ || check_;
    }

    // A value of this record alone (a text, a number written as text).
    void Add(int code, std::string_view value);
    // The same for a value the caller has found free of line breaks.
    void AddChecked(int code, std::string_view value);
    // A value that many records share (a type, a subclass marker, a layer):
    // kept once with the record's shape, and checked by Keep when the shape is new.
    void Put(int code, std::string_view value) {
        if (Building()) PutOp(code, value);
    }
    // FormatReal's text; throws InvalidInput when not finite.
    void Real(int code, double value) {
        if (!std::isfinite(value)) NotFinite();
        // Zero (either sign) reads "0.0": kept with the shape, as most z are.
        if (value == 0) return Put(code, "0.0");
        Number(code, PackedKind::Real, &value);
    }
    // The same for a value the caller keys the shape by (see EntityBatch's
    // ShapeKey): kept with the shape, so a record of a kept shape writes nothing.
    void RealLiteral(int code, double value) {
        if (!std::isfinite(value)) NotFinite();
        if (Building()) PutReal(code, value);
    }
    void Int(int code, long long value) { Number(code, PackedKind::Int, &value); }
    void IntLiteral(int code, long long value) {
        if (Building()) PutInt(code, value);
    }
    // Seven bits a byte, low first, the top bit set on all but the last:
    // a drawing's handles mostly take three bytes of the eight.
    void Handle(int code, std::uint64_t handle) {
        if (Building()) NumberOp(code, PackedKind::Handle);
        char* p = Room(10);
        for (; handle > 0x7F; handle >>= 7) *p++ = static_cast<char>(handle | 0x80);
        *p++ = static_cast<char>(handle);
        used_ = std::size_t(p - values_.data());
    }
    // The same for a value that the last op of `from` holds (the caller
    // knows it equal, bit for bit): the record holds it once.
    void RealAgain(int code, double value, int from) {
        if (!std::isfinite(value)) NotFinite();
        if (value == 0) return Put(code, "0.0");
        if (Building()) AgainOp(code, from);
    }
    void Point(int code, double x, double y, double z) {
        Real(code, x);
        Real(code + 10, y);
        Real(code + 20, z);
    }
    // The record made so far, whose handle (group 5) is `handle`.
    // Inline for a record of a kept shape, as most are.
    Record Keep(Drawing& d, std::uint64_t handle) {
        if (!shape_ || check_) return KeepOps(d, handle);
        const PackedBlob blob = d.Packed().Keep(shape_, values_.data(), used_);
        kept_ = blob.shape;
        return Record::FromText(TagList::FromPacked(blob.bytes, blob.typeNumber), handle);
    }

private:
    static constexpr std::size_t kShapeRoom = 8;
    // Whether the ops are noted: not for a record of a known shape.
    bool Building() const { return building_; }
    [[noreturn]] static void NotFinite();
    // Keep for a record built op by op.
    [[gnu::noinline]] Record KeepOps(Drawing& d, std::uint64_t handle);
    void PutOp(int code, std::string_view value);
    void PutReal(int code, double value);
    void PutInt(int code, long long value);
    void AgainOp(int code, int from);
    // Room for n more bytes of values; where they go.
    char* Room(std::size_t n) {
        if (values_.size() - used_ < n) Grow(n);
        return values_.data() + used_;
    }
    // Out of line, so that the common case takes no call frame.
    void Grow(std::size_t n);
    // Inline: a record writes most of its values this way.
    [[gnu::always_inline]] void Number(int code, PackedKind kind, const void* value) {
        if (Building()) NumberOp(code, kind);
        std::memcpy(Room(8), value, 8);
        used_ += 8;
    }
    // Out of line, so that a record of a known shape writes its numbers inline.
    void NumberOp(int code, PackedKind kind);
    // Made in place: the op is compared as bytes when the record is kept.
    [[gnu::always_inline]] void Op(int code, PackedKind kind, std::string_view literal = {}, std::uint32_t at = 0) {
        PackedOp& op = ops_.emplace_back();
        op.code = code;
        op.kind = kind;
        op.at = at;
        op.len = static_cast<std::uint32_t>(literal.size());
        hash_ = PackedShapeHash(hash_, code, kind, literal);
    }

    std::vector<PackedOp> ops_;
    std::string literals_;
    std::vector<char> values_ = std::vector<char>(256);   // the shape's room, then the values
    std::size_t used_ = kShapeRoom;
    std::uint64_t hash_ = 0;   // of the shape so far
    const PackedShape* shape_ = nullptr;   // given by Clear
    const PackedShape* kept_ = nullptr;
    bool check_ = false;
    bool building_ = true;   // !shape_ || check_, tested by every op
};

// A table entry head: 0 type, 5 handle (105 for DIMSTYLE), 330 table,
// 100 AcDbSymbolTableRecord, 100 <subclass>, 2 name, 70 0.
Record NewTableEntry(Drawing& d, Table& table, std::string_view type, std::string_view subclass,
                     std::string_view name);
// Finds the table, or adds an empty one (head and ENDTAB) to TABLES.
Table& EnsureTable(Drawing& d, std::string_view name);
// Raises the table's entry count (group 70 of its head) to its entry count.
void UpdateTableCount(Drawing& d, Table& table);
// The live entry whose name (group 2) is the given one, without regard to
// case or blanks around the stored name; nullptr when none.
Record* FindTableEntry(Table& table, std::string_view name);
const Record* FindTableEntry(const Table& table, std::string_view name);
// Throws InvalidInput for a blank name or one with a character that symbol
// names cannot hold; what names the kind ("layer", "block").
void CheckSymbolName(std::string_view name, const char* what);

}  // namespace talvo::cad
