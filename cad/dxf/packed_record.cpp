/*
 * Stores a DXF record as a blob: a pointer to a shape shared by records with the same codes and
 * fixed texts, then just the values that differ. Packing turns tags into ops, literals and value
 * bytes, looks up or adds the shape, stamps its address into the blob and puts the blob in the
 * pool. Readers get the shape back from the blob and walk its ops and the value bytes in step, to
 * write the whole text or to pick out one value. The store owns the shapes, so a blob is usable
 * only while its store lives.
 */
#include "cad/dxf/packed_record.h"
#include "cad/dxf/packed_space.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "cad/cad_errors.h"
#include "cad/dxf/code_line.h"
#include "cad/dxf/tag_list.h"
#include "cad/record_factory.h"
#include "common/text.h"

namespace talvo::cad {

// Filled once by PackedStore::Find and handed out as const. Blobs hold its address, so it must
// stay where it was allocated.
struct PackedShape {
    // The way from a bare blob back to the pool, for texts that have to be kept later.
    PackedStore* store = nullptr;
    std::uint64_t hash = 0;
    std::vector<PackedOp> ops;
    std::string literals;
    std::uint32_t typeNumber = 0;
    // A view into `literals`, which therefore must not change once this is set.
    std::optional<std::string_view> firstValue;
    std::size_t bound = 0;   // of the text, strings left out (the blob's size covers them)
    int layerOp = -1;        // the first group 8 before the XData
    int spaceOp = -1;        // the first group 67 before the XData, if any

    std::string_view Literal(const PackedOp& op) const { return std::string_view(literals).substr(op.at, op.len); }
};

namespace {

// Each op's share of `bound` counts this much for its code line, so WriteCodeLine must not write
// more or the text could outgrow its buffer.
constexpr std::size_t kLongestCodeLine = 13;

// Writes exactly the value's bytes, so it suits a ValueRoom, which has no slack behind it.
inline char* Copy(char* at, std::string_view v) {
    std::memcpy(at, v.data(), v.size());
    return at + v.size();
}

// Room past the text that the copies below may write over.
constexpr std::size_t kSlack = 32;

// A value copied as two overlapping moves when short (most are), which may
// write up to 16 bytes past its end.
inline char* CopyValue(char* at, std::string_view v) {
    const std::size_t n = v.size();
    const char* from = v.data();
    // Ten bytes are moved as 0 to 7 and 2 to 9; the overlap is written twice with the same
    // contents, which avoids a loop over the length.
    if (n >= 8 && n <= 16) {
        std::memcpy(at, from, 8);
        std::memcpy(at + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(at, from, 4);
        std::memcpy(at + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) at[i] = from[i];
    } else {
        std::memcpy(at, from, n);
    }
    return at + n;
}

// Upper-case hexadecimal, written from the right.
char* HandleText(char* at, std::uint64_t handle) {
    // Four bits make a digit, rounded up: 1F has 5 bits, and (5 + 3) / 4 gives 2 digits. Zero has
    // no bits, so the minimum of 1 makes it "0".
    const int digits = std::max(1, static_cast<int>(std::bit_width(handle) + 3) / 4);
    char* p = at + digits;
    do *--p = "0123456789ABCDEF"[handle & 15], handle >>= 4;
    while (handle != 0);
    return at + digits;
}

// A value as the text's tags give it back (see SplitTagText).
std::string_view ReadBack(int code, std::string_view v) {
    // One carriage return at most is dropped, as the end of a CR LF line; for code 0 the blanks on
    // both sides go as well.
    if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
    if (code == 0) {
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!v.empty() && blank(v.front())) v.remove_prefix(1);
        while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    }
    return v;
}

// Works only on blobs that went through Keep, which writes the address at their start. It is
// copied out because a blob need not be aligned for a pointer.
const PackedShape& ShapeOf(std::string_view blob) {
    const PackedShape* shape;
    std::memcpy(&shape, blob.data(), sizeof shape);
    return *shape;
}

template <class T>
T Load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Reads a length byte and the text, and moves `at` past both. The byte FF announces a four-byte
// length instead, so a text of 300 bytes takes 305. The view points into the blob.
std::string_view LoadString(const char*& at) {
    std::size_t n = static_cast<unsigned char>(*at++);
    if (n == 0xFF) {
        n = Load<std::uint32_t>(at);
        at += 4;
    }
    const std::string_view v(at, n);
    at += n;
    return v;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: AC 03 gives 2C + (3 <<
// 7) = 1AC.
std::uint64_t LoadHandle(const char*& at) {
    std::uint64_t handle = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        handle |= std::uint64_t(byte & 0x7F) << shift;
        if (byte < 0x80) return handle;
    }
}

// Steps over an open value of a number's kind.
void SkipNumber(PackedKind kind, const char*& at) {
    // A handle has to be decoded to find its end. An Again op has no bytes of its own, and the
    // remaining number kinds take eight.
    if (kind == PackedKind::Handle) LoadHandle(at);
    else if (kind != PackedKind::Again) at += 8;
}

// Where the open values of ops[0, op) end.
const char* ValueOf(const PackedShape& s, std::string_view blob, std::size_t op) {
    // Strings and handles vary in length, so there is no shortcut to a value: all before it are
    // stepped over.
    const char* at = blob.data() + sizeof(PackedShape*);
    for (std::size_t i = 0; i < op; ++i) {
        const PackedKind k = s.ops[i].kind;
        if (k == PackedKind::String) LoadString(at);
        else if (k != PackedKind::Fixed) SkipNumber(k, at);
    }
    return at;
}

// The value of an Again op: that of the earlier op it names.
double AgainValue(const PackedShape& s, std::string_view blob, const PackedOp& op) {
    // Here `at` is the index of an op, not an offset into the literals. The op it names must be a
    // Real, since eight bytes are read there as a double.
    return Load<double>(ValueOf(s, blob, op.at));
}

// Ops are compared as raw bytes, so fields that a kind does not use must be set alike by whoever
// builds them. The sizes come first because memcmp relies on them.
bool SameShape(const PackedShape& s, std::span<const PackedOp> ops, std::string_view literals) {
    return s.ops.size() == ops.size() && s.literals.size() == literals.size() &&
           std::memcmp(s.ops.data(), ops.data(), ops.size_bytes()) == 0 &&
           std::memcmp(s.literals.data(), literals.data(), literals.size()) == 0;
}

}  // namespace

RealTexts::RealTexts() = default;

// A cache with one slot per hash value: a number that lands on a taken slot replaces its text. The
// view is therefore good only until the next call and has to be copied before that.
std::string_view RealTexts::Of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Made when first used: most drawings never make a packed record's text.
    if (!entries_) entries_ = std::make_unique<Entry[]>(std::size_t{1} << kBits);
    Entry& e = entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
    // The length marks a slot as filled. The bits alone would not do, because 0.0 has all bits
    // zero, just like a fresh slot. Comparing bits also keeps 0.0 and -0.0 apart.
    if (e.len == 0 || e.bits != bits) {
        RealText text;
        const std::string_view t = FormatRealInto(text, value);
        e.bits = bits;
        e.len = t.size();
        std::memcpy(e.text, t.data(), t.size());
    }
    return std::string_view(e.text, e.len);
}

PackedStore::PackedStore() = default;
// Defined here because destroying the shapes needs the full PackedShape, which the header cannot
// see.
PackedStore::~PackedStore() = default;

// Returns the one shape for these ops and literals, adding it if new. The hash only narrows the
// search; SameShape decides.
const PackedShape* PackedStore::Find(std::span<const PackedOp> ops, std::string_view literals,
                                     std::uint64_t hash) {
    // Records come in runs of a few kinds.
    for (const PackedShape* r : recent_)
        if (r && r->hash == hash && SameShape(*r, ops, literals)) return r;
    // Keeps the table at most half full, so that probing always meets an empty slot and ends. With
    // 64 slots, 31 shapes still pass (2 * 32 = 64) and 32 make it double. Sizes stay powers of
    // two, which the masking needs.
    if (table_.size() < 2 * (shapes_.size() + 1)) {
        std::vector<const PackedShape*> table(std::max<std::size_t>(64, table_.size() * 2), nullptr);
        for (const auto& s : shapes_) {
            std::size_t i = s->hash & (table.size() - 1);
            while (table[i]) i = (i + 1) & (table.size() - 1);
            table[i] = s.get();
        }
        table_.swap(table);
    }
    std::size_t i = hash & (table_.size() - 1);
    for (; table_[i]; i = (i + 1) & (table_.size() - 1))
        if (table_[i]->hash == hash && SameShape(*table_[i], ops, literals)) return Recent(table_[i]);

    // Checked before the shape is added. A break inside a literal would split its group in every
    // record written from the shape.
    if (common::HasLineBreak(literals)) throw InvalidInput("a value with a line break");
    auto shape = std::make_unique<PackedShape>();
    PackedShape& s = *shape;
    s.store = this;
    s.hash = hash;
    s.ops.assign(ops.begin(), ops.end());
    s.literals = literals;
    bool data = true;
    for (std::size_t k = 0; k < s.ops.size(); ++k) {
        const PackedOp& op = s.ops[k];
        // Strings count as 0 here because PackedTextBound adds the blob's size, which includes
        // their bytes.
        s.bound += kLongestCodeLine + 1 + (op.kind == PackedKind::Fixed ? op.len
                                           : op.kind == PackedKind::String ? 0 : kPackedNumberText);
        // Goes false at the first code from 1000 up and stays so, which keeps groups 8 and 67
        // behind the start of XData from being taken for the record's own.
        data &= op.code < 1000;
        if (data && op.code == 8 && s.layerOp < 0) s.layerOp = int(k);
        if (data && op.code == 67 && s.spaceOp < 0) s.spaceOp = int(k);
    }
    if (!s.ops.empty() && s.ops[0].kind == PackedKind::Fixed) {
        s.firstValue = ReadBack(s.ops[0].code, s.Literal(s.ops[0]));
        s.typeNumber = TagList::CommonTypeNumber(*s.firstValue);
    }
    table_[i] = &s;
    shapes_.push_back(std::move(shape));
    return Recent(&s);
}

// A ring: the entry put in longest ago is overwritten, whether or not it was matched since.
const PackedShape* PackedStore::Recent(const PackedShape* shape) {
    recent_[next_++ % std::size(recent_)] = shape;
    return shape;
}

PackedBlob PackedStore::Keep(std::span<const PackedOp> ops, std::string_view literals, std::uint64_t hash,
                             char* values, std::size_t size) {
    return Keep(Find(ops, literals, hash), values, size);
}

// The first pointer-sized bytes of `values` must be left free by the caller; the shape's address
// goes there.
PackedBlob PackedStore::Keep(const PackedShape* shape, char* values, std::size_t size) {
    std::memcpy(values, &shape, sizeof shape);
    return PackedBlob{pool_.Keep(std::string_view(values, size)), shape->typeNumber, shape};
}

namespace {

// Codes whose values few records differ in: held by the shape.
bool SharedValueCode(int code) { return code == 0 || code == 8 || code == 100 || code == 102 || code == 1001; }

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Gives nullopt for tags that would not come back unchanged or do not start with code 0, and the
// caller then has to keep them in another form. The buffers are members reused from call to call,
// so one store packs one record at a time.
std::optional<PackedBlob> PackedStore::Pack(std::span<const Tag> tags) {
    if (tags.empty() || tags[0].code != 0) return std::nullopt;
    packOps_.clear();
    packLiterals_.clear();
    packValues_.assign(sizeof(PackedShape*), 0);
    std::uint64_t hash = 0;
    for (const Tag& t : tags) {
        const std::string_view v = t.value();
        // The text must split back into the same values.
        if (common::HasLineBreak(v)) return std::nullopt;
        // Reading trims blanks around a code 0 value, so one that has them would return changed.
        if (t.code == 0 && !v.empty() && (Blank(v.front()) || Blank(v.back()))) return std::nullopt;
        PackedOp& op = packOps_.emplace_back();
        op.code = t.code;
        if (SharedValueCode(t.code)) {
            op.kind = PackedKind::Fixed;
            op.at = static_cast<std::uint32_t>(packLiterals_.size());
            op.len = static_cast<std::uint32_t>(v.size());
            packLiterals_ += v;
            // A fixed value is part of the hash, while a string below adds only its code and kind.
            // Two circles on one layer thus share a shape whatever their centres, and a circle on
            // another layer gets its own.
            hash = PackedShapeHash(hash, t.code, op.kind, v);
            continue;
        }
        // Every other value as a string, numbers and handles too: a peek
        // then gives texts that last as the split tags' did (a peek's
        // numbers last only until the next peek).
        op.kind = PackedKind::String;
        // FF is the mark for a long text, so 254 is the longest length that fits the single byte.
        if (v.size() < 0xFF) {
            packValues_.push_back(static_cast<char>(v.size()));
        } else {
            packValues_.push_back(static_cast<char>(0xFF));
            const auto n = static_cast<std::uint32_t>(v.size());
            const char* b = reinterpret_cast<const char*>(&n);
            packValues_.insert(packValues_.end(), b, b + sizeof n);
        }
        packValues_.insert(packValues_.end(), v.begin(), v.end());
        hash = PackedShapeHash(hash, t.code, op.kind);
    }
    return Keep(packOps_, packLiterals_, hash, packValues_.data(), packValues_.size());
}

namespace {

// Where a blob's text is made: each thread has its own, since the picture's
// runs split the records they read side by side.
struct TextRoom {
    std::vector<char> text;
    RealTexts reals;
};

TextRoom& ThreadTextRoom() {
    thread_local TextRoom room;
    return room;
}

}  // namespace

// Locked because several threads may split records of one store at once. Keep adds to the same
// pool without this lock, so packing must not overlap with it.
std::string_view PackedStore::KeepShared(std::string_view text) {
    const std::lock_guard<std::mutex> lock(poolLock_);
    return pool_.Keep(text);
}

// Splits the text made in the thread's scratch buffer, then moves each tag off that buffer, which
// the next call overwrites. Fixed and string values point at the shape or the blob; number texts
// go to the pool.
void SplitPacked(std::string_view blob, std::vector<Tag>& out) {
    PackedStore& store = *ShapeOf(blob).store;
    TextRoom& room = ThreadTextRoom();
    room.text.resize(PackedTextBound(blob));
    char* const begin = room.text.data();
    const char* const end = WritePackedText(blob, begin, room.reals);
    SplitTagText(std::string_view(begin, std::size_t(end - begin)), out);
    PointTextsAtBlob(blob, out);
    // What still points at the text are numbers: their texts kept together.
    thread_local std::string numbers;
    numbers.clear();
    for (const Tag& t : out)
        if (t.ptr >= begin && t.ptr <= end) numbers.append(t.ptr, t.len);
    const std::string_view kept = numbers.empty() ? std::string_view() : store.KeepShared(numbers);
    std::size_t at = 0;
    // Visits the same tags in the same order as the loop that collected them, so a running offset
    // finds each text: "10.0" and "2.5" are kept as "10.02.5" and start at 0 and 4.
    for (Tag& t : out) {
        if (t.ptr < begin || t.ptr > end) continue;
        t.ptr = t.len ? kept.data() + at : "";
        at += t.len;
    }
}

// The layer is reported as an offset, not a pointer, so that it still holds once the text has
// moved from the scratch buffer to the pool.
std::string_view KeepPackedText(std::string_view blob, std::size_t& layerAt, std::size_t& layerLength) {
    PackedStore& store = *ShapeOf(blob).store;
    TextRoom& room = ThreadTextRoom();
    room.text.resize(PackedTextBound(blob));
    char* const begin = room.text.data();
    const char* end = WritePackedText(blob, begin, room.reals, &layerAt, &layerLength);
    return store.KeepShared(std::string_view(begin, std::size_t(end - begin)));
}

std::optional<std::string_view> PackedFirstValue(std::string_view blob) { return ShapeOf(blob).firstValue; }

std::size_t PackedTextBound(std::string_view blob) { return ShapeOf(blob).bound + blob.size() + kSlack; }

// Needs PackedTextBound(blob) bytes at `out`, as nothing is checked while writing. Each case must
// consume exactly its own value bytes, or all later values are misread. The two layer results are
// asked for together or not at all.
char* WritePackedText(std::string_view blob, char* out, RealTexts& reals, std::size_t* layerAt,
                      std::size_t* layerLength) {
    const PackedShape& s = ShapeOf(blob);
    const char* v = blob.data() + sizeof(PackedShape*);
    char* p = out;
    // Without a layer this is one past the last op, which `k` does not reach.
    const std::size_t layerOp = s.layerOp < 0 ? s.ops.size() : std::size_t(s.layerOp);
    std::string_view layer;
    for (std::size_t k = 0; k < s.ops.size(); ++k) {
        const PackedOp& op = s.ops[k];
        p = WriteCodeLine(p, op.code);
        char* const value = p;
        switch (op.kind) {
        case PackedKind::Fixed: p = CopyValue(p, std::string_view(s.literals.data() + op.at, op.len)); break;
        case PackedKind::String: p = CopyValue(p, LoadString(v)); break;
        case PackedKind::Real: {
            const std::string_view t = reals.Of(Load<double>(v));
            // A fixed 32 bytes are copied whatever the length; `p` moves on by the real length
            // only, and what follows overwrites the rest.
            std::memcpy(p, t.data(), 32);   // within the number's room
            p += t.size();
            v += 8;
            break;
        }
        case PackedKind::Int:
            p = std::to_chars(p, p + kPackedNumberText, Load<long long>(v)).ptr;
            v += 8;
            break;
        case PackedKind::Handle: p = HandleText(p, LoadHandle(v)); break;
        case PackedKind::Again: {
            const std::string_view t = reals.Of(AgainValue(s, blob, op));
            std::memcpy(p, t.data(), 32);
            p += t.size();
            break;
        }
        }
        if (k == layerOp) layer = ReadBack(8, std::string_view(value, std::size_t(p - value)));
        *p++ = '\n';
    }
    if (layerAt) {
        *layerAt = layer.data() ? std::size_t(layer.data() - out) : 0;
        *layerLength = layer.size();
    }
    return p;
}

// Tag i must belong to op i. Number tags are left as they are, since their text exists nowhere in
// the blob.
void PointTextsAtBlob(std::string_view blob, std::span<Tag> tags) {
    const PackedShape& s = ShapeOf(blob);
    const char* v = blob.data() + sizeof(PackedShape*);
    const std::size_t n = std::min(tags.size(), s.ops.size());
    for (std::size_t i = 0; i < n; ++i) {
        const PackedOp& op = s.ops[i];
        std::string_view value;
        if (op.kind == PackedKind::Fixed) value = ReadBack(op.code, s.Literal(op));
        else if (op.kind == PackedKind::String) value = ReadBack(op.code, LoadString(v));
        else {
            SkipNumber(op.kind, v);
            continue;
        }
        tags[i] = Tag(op.code, value);
    }
}

// Finds the first match ahead of the XData without writing the record's text. The view points at
// the shape, the blob or, for numbers, `room`, and in that last case lasts until `room` is used
// again.
std::optional<std::string_view> FindPackedValue(std::string_view blob, int code, ValueRoom& room) {
    const PackedShape& s = ShapeOf(blob);
    const char* v = blob.data() + sizeof(PackedShape*);
    for (const PackedOp& op : s.ops) {
        if (op.code >= 1000) break;
        const bool found = op.code == code;
        switch (op.kind) {
        case PackedKind::Fixed:
            if (found) return ReadBack(code, s.Literal(op));
            break;
        case PackedKind::String: {
            const std::string_view value = LoadString(v);
            if (found) return ReadBack(code, value);
            break;
        }
        default:
            if (found) {
                char* end = room.text;
                if (op.kind == PackedKind::Real || op.kind == PackedKind::Again) {
                    RealText text;
                    const double value = op.kind == PackedKind::Real ? Load<double>(v) : AgainValue(s, blob, op);
                    end = Copy(room.text, FormatRealInto(text, value));
                } else if (op.kind == PackedKind::Int) {
                    end = std::to_chars(room.text, room.text + sizeof room.text, Load<long long>(v)).ptr;
                } else {
                    end = HandleText(room.text, LoadHandle(v));
                }
                return std::string_view(room.text, std::size_t(end - room.text));
            }
            // Reached only when the code did not match; it keeps `v` in step with the ops.
            SkipNumber(op.kind, v);
        }
    }
    return std::nullopt;
}

PackedHead PackedHeadOf(std::string_view blob) {
    const PackedShape& s = ShapeOf(blob);
    PackedHead head;
    head.spaceFlag = s.spaceOp >= 0;
    // No group 8 is a definite answer too: the layer is known to be absent.
    if (s.layerOp < 0) {
        head.known = true;
        return head;
    }
    const PackedOp& op = s.ops[std::size_t(s.layerOp)];
    if (op.kind == PackedKind::Fixed) {
        head.layer = ReadBack(8, s.Literal(op));
    } else if (op.kind == PackedKind::String) {
        const char* at = ValueOf(s, blob, std::size_t(s.layerOp));
        head.layer = ReadBack(8, LoadString(at));
    } else {
        // A layer held as a number has no text to point at, so `known` is left unset.
        return head;
    }
    head.known = true;
    return head;
}

PackedSpace PackedSpaceOf(std::string_view blob) {
    const PackedShape& s = ShapeOf(blob);
    PackedSpace space;
    if (s.spaceOp < 0) return space;
    space.present = true;
    const PackedOp& op = s.ops[std::size_t(s.spaceOp)];
    // Pack stores group 67 as a string, so for its blobs only `present` is set here, and the value
    // has to be read with FindPackedValue.
    if (op.kind == PackedKind::Fixed) space.fixed = ReadBack(67, s.Literal(op));
    return space;
}

}  // namespace talvo::cad
