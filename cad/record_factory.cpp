/*
 * Builds DXF records in two ways and looks after the symbol tables they refer to. The Append
 * functions add tags to a Record one by one, after NewEntityHead or NewTableEntry has written the
 * groups that come first for the drawing's release. RecordText instead notes ops and literals,
 * which form a shape that many records can share, and writes each record's own values into one
 * byte buffer, until the drawing's packed store takes them over.
 */
#include "cad/record_factory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "cad/cad_errors.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::cad {

bool HasSubclassMarkers(const Drawing& d) { return d.version != DxfVersion::R12; }

bool UsesHandles(const Drawing& d) {
    if (d.version != DxfVersion::R12) return true;
    // R12 files carry handles only when $HANDLING is on.
    const std::string_view handling = d.HeaderString("$HANDLING");
    // $HANDLING decides alone when present, and text that is not a number counts as off; only
    // without it does the presence of $HANDSEED speak for handles.
    if (!handling.empty()) return ParseInt(handling).value_or(0) != 0;
    return d.HasHeaderVar("$HANDSEED");
}

std::uint64_t BlockRecordHandle(Drawing& d, std::string_view blockName) {
    const Table* t = d.FindTable("BLOCK_RECORD");
    const Record* e = t ? FindTableEntry(*t, blockName) : nullptr;
    return e ? e->Handle() : 0;
}

const Record* FindTableEntry(const Table& table, std::string_view name) {
    for (const auto& e : table.entries) {
        if (e->erased) continue;
        const Tag* n = e->Find(2);
        if (n && SameName(TrimBlanks(n->value()), name)) return e.get();
    }
    return nullptr;
}

Record* FindTableEntry(Table& table, std::string_view name) {
    // as_const picks the const overload; without it this call would choose itself and recurse
    // without end.
    return const_cast<Record*>(FindTableEntry(std::as_const(table), name));
}

void CheckSymbolName(std::string_view name, const char* what) {
    if (TrimBlanks(name).empty()) throw InvalidInput(std::string("an empty ") + what + " name");
    if (name.find_first_of("<>/\\\":;?*|=`\r\n") != std::string_view::npos)
        throw InvalidInput(std::string("the ") + what + " name '" + std::string(name) + "' holds a character names cannot have");
}

void AppendText(Drawing& d, Record& r, int code, std::string_view value) {
    // Callers pass views of local buffers and temporaries, so the text goes through the drawing's
    // Keep first.
    r.tags.emplace_back(code, d.Keep(value));
}
namespace {

constexpr double kTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// The shortest text of a number with an exact decimal form of at most 15
// digits (most coordinates: 12.5, 0.25, 300), as to_chars writes it, laid
// out straight from that form; nullptr for any other number, which to_chars
// then writes. Below 1e15 the product with 10^k is within 0.2 of the
// integer it stands for, so rounding it finds that integer, and the
// division (correctly rounded, as reading the text back is) confirms it.
char* ShortDecimal(char* b, double value) {
    const double a = std::fabs(value);
    if (!(a < 1e15)) return nullptr;
    int intDigits = 1;
    while (intDigits < 15 && a >= kTen[intDigits]) ++intDigits;
    // Scales to 15 significant digits, with one place more below 1: 12.5 has two integer digits,
    // so k is 13 and digitsOf 125000000000000.
    const int k = 15 - intDigits + (a < 1 ? 1 : 0);
    const auto digitsOf = static_cast<std::uint64_t>(a * kTen[k] + 0.5);
    if (digitsOf == 0 || static_cast<double>(digitsOf) / kTen[k] != a) return nullptr;
    std::uint64_t digits = digitsOf;
    int frac = k;
    // Strips trailing zeros in large steps first: for 12.5, dividing by 10^8 and then 10^4 leaves
    // digits 125 and frac 1.
    for (const int step : {8, 4, 2, 1}) {
        const auto unit = static_cast<std::uint64_t>(kTen[step]);
        if (frac >= step && digits % unit == 0) digits /= unit, frac -= step;
    }
    while (frac > 0 && digits % 10 == 0) digits /= 10, --frac;
    char d[24];
    const int n = int(std::to_chars(d, d + sizeof d, digits).ptr - d);
    // Fixed or scientific, whichever is shorter (fixed on a tie), as to_chars chooses.
    int significant = n;
    while (significant > 1 && d[significant - 1] == '0') --significant;
    const int exponent = n - 1 - frac;
    // Length of the scientific text: the digits, a point if there are several, 'e' with its sign,
    // and two or three exponent digits. For 100000 that is 5 (1e+05) against 6 fixed, so to_chars
    // writes it; 0.001 ties at 5 and stays fixed.
    const int sci = significant + (significant > 1 ? 1 : 0) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    const int fixed = frac == 0 ? n : (n > frac ? n + 1 : frac + 2);
    if (sci < fixed) return nullptr;
    char* p = b;
    if (value < 0) *p++ = '-';
    if (frac == 0) {
        std::memcpy(p, d, std::size_t(n));
        p += n;
    } else if (n > frac) {
        std::memcpy(p, d, std::size_t(n - frac));
        p += n - frac;
        *p++ = '.';
        std::memcpy(p, d + n - frac, std::size_t(frac));
        p += frac;
    } else {
        *p++ = '0';
        *p++ = '.';
        // Zeros between the point and the first digit: 0.001 has n 1 and frac 3, so two are
        // written.
        for (int i = n; i < frac; ++i) *p++ = '0';
        std::memcpy(p, d, std::size_t(n));
        p += n;
    }
    return p;
}

}  // namespace

// The result points into the buffer, except for zero, and so lasts no longer than the buffer does.
std::string_view FormatRealInto(RealText& buffer, double value) {
    if (!std::isfinite(value)) throw InvalidInput("a number that is not finite cannot be stored");
    if (value == 0) return "0.0";   // also turns -0 into 0
    char* const b = buffer.text;
    char* end = ShortDecimal(b, value);
    if (!end) {
        // Room kept for ".0"; the shortest text of a double has at most 24 characters.
        end = std::to_chars(b, b + sizeof buffer.text - 2, value).ptr;
    }
    bool whole = true;
    // A text without point or exponent gets .0, so 300 becomes 300.0 while 1e+05 stays as it is.
    for (const char* c = b; c != end; ++c) whole &= *c != '.' && *c != 'e';
    if (whole) {
        *end++ = '.';
        *end++ = '0';
    }
    return std::string_view(b, std::size_t(end - b));
}

namespace {

void CheckValue(std::string_view value) {
    if (common::HasLineBreak(value)) throw InvalidInput("a value with a line break");
}

}  // namespace

[[gnu::noinline]] void RecordText::Grow(std::size_t n) {
    // The second term covers a single value too large for doubling. The buffer may move, so a
    // pointer from an earlier Room is no longer good.
    values_.resize(std::max(values_.size() * 2, used_ + n + 256));
}

void RecordText::PutOp(int code, std::string_view value) {
    // The op must be noted first: it takes the current length of literals_ as the offset at which
    // the value then starts.
    Op(code, PackedKind::Fixed, value, static_cast<std::uint32_t>(literals_.size()));
    literals_.append(value);
}

void RecordText::PutReal(int code, double value) {
    RealText text;
    PutOp(code, FormatRealInto(text, value));
}

void RecordText::PutInt(int code, long long value) {
    char text[24];
    PutOp(code, std::string_view(text, std::size_t(std::to_chars(text, text + sizeof text, value).ptr - text)));
}

void RecordText::AgainOp(int code, int from) {
    // Searches backwards for the last op of that group and stores its index as the reference. A
    // zero there was put as a fixed literal, not a Real, and ends in the exception.
    for (std::size_t i = ops_.size(); i-- > 0;)
        if (ops_[i].code == from) {
            if (ops_[i].kind != PackedKind::Real) break;
            Op(code, PackedKind::Again, {}, static_cast<std::uint32_t>(i));
            return;
        }
    throw std::logic_error("a real repeated from a group that holds no real of its own");
}

[[gnu::noinline]] void RecordText::NumberOp(int code, PackedKind kind) { Op(code, kind); }

void RecordText::NotFinite() { throw InvalidInput("a number that is not finite cannot be stored"); }

void RecordText::Add(int code, std::string_view value) {
    CheckValue(value);
    AddChecked(code, value);
}

void RecordText::AddChecked(int code, std::string_view value) {
    // The length and bytes below are written even when the shape is known, since the shape only
    // records that a string belongs here.
    if (Building()) Op(code, PackedKind::String);
    const std::size_t n = value.size();
    // Five bytes cover the longest length prefix. Lengths up to 254 take one byte; 0xFF announces
    // a four-byte length, so 254 bytes of text use 255 and 300 use 305.
    char* p = Room(n + 5);
    if (n < 0xFF) {
        *p++ = static_cast<char>(n);
    } else {
        *p++ = static_cast<char>(0xFF);
        const auto n32 = static_cast<std::uint32_t>(n);
        std::memcpy(p, &n32, 4);
        p += 4;
    }
    if (n) std::memcpy(p, value.data(), n);   // an empty view may hold no address
    used_ = std::size_t(p + n - values_.data());
}

Record RecordText::KeepOps(Drawing& d, std::uint64_t handle) {
    PackedStore& store = d.Packed();
    const PackedBlob blob = shape_ && !check_ ? store.Keep(shape_, values_.data(), used_)
                                              : store.Keep(ops_, literals_, hash_, values_.data(), used_);
    // Shapes are compared by address, which relies on the store returning one shape object for
    // equal ops.
    if (shape_ && blob.shape != shape_) throw std::logic_error("a record's ops give another shape than the one it started with");
    kept_ = blob.shape;
    return Record::FromText(TagList::FromPacked(blob.bytes, blob.typeNumber), handle);
}

void AppendReal(Drawing& d, Record& r, int code, double value) {
    RealText text;
    AppendText(d, r, code, FormatRealInto(text, value));
}
void AppendInt(Drawing& d, Record& r, int code, long long value) { AppendText(d, r, code, FormatInt(value)); }
void AppendPoint(Drawing& d, Record& r, int code, double x, double y, double z) {
    AppendReal(d, r, code, x);
    AppendReal(d, r, code + 10, y);
    AppendReal(d, r, code + 20, z);
}
void AppendHandle(Drawing& d, Record& r, int code, std::uint64_t handle) {
    AppendText(d, r, code, FormatHandle(handle));
}

void AppendSubclass(Drawing& d, Record& r, std::string_view subclass) {
    if (HasSubclassMarkers(d)) AppendText(d, r, 100, subclass);
}

Record NewEntityHead(Drawing& d, std::string_view type, std::uint64_t owner, std::string_view layer,
                     bool paperSpace) {
    Record r;
    AppendText(d, r, 0, type);
    if (UsesHandles(d)) AppendHandle(d, r, 5, d.NewHandle());
    if (HasSubclassMarkers(d)) {
        AppendHandle(d, r, 330, owner);
        AppendText(d, r, 100, "AcDbEntity");
    }
    if (paperSpace) AppendInt(d, r, 67, 1);
    AppendText(d, r, 8, layer.empty() ? std::string_view("0") : layer);
    return r;
}

Table& EnsureTable(Drawing& d, std::string_view name) {
    if (Table* t = d.FindTable(name)) return *t;
    if (!d.hasTables) {
        d.hasTables = true;
        auto& order = d.sectionOrder;
        // TABLES must precede the sections that use its entries, so it goes before the first of
        // these: HEADER, ENTITIES becomes HEADER, TABLES, ENTITIES. With none of them it goes
        // last.
        auto at = std::find_if(order.begin(), order.end(),
                               [](const std::string& s) { return s == "BLOCKS" || s == "ENTITIES" || s == "OBJECTS"; });
        order.insert(at, "TABLES");
    }
    Table t;
    AppendText(d, t.head, 0, "TABLE");
    AppendText(d, t.head, 2, name);
    if (UsesHandles(d)) AppendHandle(d, t.head, 5, d.NewHandle());
    if (HasSubclassMarkers(d)) {
        AppendText(d, t.head, 330, "0");
        AppendText(d, t.head, 100, "AcDbSymbolTable");
    }
    AppendInt(d, t.head, 70, 0);
    AppendText(d, t.end, 0, "ENDTAB");
    d.tables.push_back(std::move(t));
    return d.tables.back();
}

Record NewTableEntry(Drawing& d, Table& table, std::string_view type, std::string_view subclass,
                     std::string_view name) {
    Record r;
    AppendText(d, r, 0, type);
    if (UsesHandles(d)) AppendHandle(d, r, type == "DIMSTYLE" ? 105 : 5, d.NewHandle());
    if (HasSubclassMarkers(d)) {
        AppendHandle(d, r, 330, table.head.Handle());
        AppendText(d, r, 100, "AcDbSymbolTableRecord");
        AppendText(d, r, 100, subclass);
    }
    AppendText(d, r, 2, name);
    AppendInt(d, r, 70, 0);
    return r;
}

void UpdateTableCount(Drawing& d, Table& table) {
    long long live = 0;
    for (const auto& e : table.entries)
        if (!e->erased) ++live;
    // The count only goes up: 2 with three live entries becomes 3, while 5 stays 5.
    if (FieldInt(table.head, 70, 0) < live) SetFieldInt(d, table.head, 70, live);
}

}  // namespace talvo::cad
