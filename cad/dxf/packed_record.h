#pragma once
// Records made by the program by the million (a profile sheet's lines and
// texts) are kept packed rather than as text: the codes and the parts many
// records share (type, subclass markers, layer) once per drawing as a shape,
// and per record only the shape and its own values, numbers in binary. The
// text is made when something asks for the record's tags, and a save writes
// it straight from the packed form, byte for byte what the text would be.
//
// A packed record is a blob: the shape's address, then each value the shape
// leaves open, in order: a string as its length (one byte, or 0xFF and four
// bytes) and its characters, a handle in seven-bit groups (low first, the
// top bit set on all but the last), another number as its eight bytes (a
// real that repeats an earlier one in none: a text's alignment point is
// mostly its insertion point).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/string_pool.h"
#include "cad/dxf/tag.h"

namespace talvo::cad {

enum class PackedKind : std::uint32_t {
    Fixed,    // a value of the shape: `at` and `len` place it among the literals
    String,
    Real,     // written as FormatRealInto writes it
    Int,
    Handle,   // upper-case hexadecimal
    Again,    // the value of the Real op `at` (an earlier one), in no bytes
};

// No padding: a record's ops are compared with its shape's as bytes.
struct PackedOp {
    std::int32_t code = 0;
    PackedKind kind = PackedKind::Fixed;
    std::uint32_t at = 0, len = 0;
};
static_assert(sizeof(PackedOp) == 16);

// Texts of reals formatted lately: records written together share many
// numbers (a text and its alignment point, a row's level).
class RealTexts {
public:
    RealTexts();
    // FormatRealInto's text of a finite number; valid until the next call.
    // The 32 bytes at its start may be read whole.
    std::string_view Of(double value);

private:
    struct Entry {
        std::uint64_t bits = 0;
        std::uint64_t len = 0;   // 0: empty
        char text[32];           // copied whole: two moves, whatever the length
    };
    static constexpr int kBits = 9;
    std::unique_ptr<Entry[]> entries_;
};

// The largest text a value of each kind formats to, line end included.
constexpr std::size_t kPackedNumberText = 40;

// Room for one number's text.
struct ValueRoom {
    char text[kPackedNumberText];
};

struct PackedShape;

// A kept blob and the number TagList keeps for its record type.
struct PackedBlob {
    std::string_view bytes;
    std::uint32_t typeNumber = 0;
    const PackedShape* shape = nullptr;
};

// A shape's hash, made op by op as a record is built (from 0), `literal`
// the text of a Fixed op: quick rather than thorough, since a shape found
// by it is compared whole.
inline std::uint64_t PackedShapeHash(std::uint64_t hash, int code, PackedKind kind, std::string_view literal = {}) {
    std::uint64_t x = static_cast<std::uint32_t>(code) ^ std::uint64_t(kind) << 32 ^ std::uint64_t(literal.size()) << 40;
    const char* p = literal.data();
    const std::size_t n = literal.size();
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a4, b4;
        std::memcpy(&a4, p, 4);
        std::memcpy(&b4, p + n - 4, 4);
        a = a4, b = b4;
    } else {
        for (std::size_t i = 0; i < n; ++i) a = a << 8 | static_cast<unsigned char>(p[i]);
    }
    x ^= (a * 0xC2B2AE3D27D4EB4Full) ^ (b * 0x165667B19E3779F9ull);
    hash = (hash ^ x) * 0x9E3779B97F4A7C15ull;
    return hash ^ hash >> 31;
}

// The shapes of one drawing's packed records and the memory their blobs and
// texts live in. Held by the drawing at a stable address: shapes point back
// to it, to keep a record's text when it is asked for. Records are kept
// and packed from one thread; several may split them side by side.
class PackedStore {
public:
    PackedStore();
    ~PackedStore();
    PackedStore(const PackedStore&) = delete;
    PackedStore& operator=(const PackedStore&) = delete;

    // Keeps the blob of a record of `ops`, whose PackedShapeHash is `hash`:
    // their Fixed values lie in `literals` in the order of the ops, the
    // others have `at` and `len` 0. `values` holds 8 bytes of room for the
    // shape, then the open values. Throws InvalidInput when the shape is
    // new and a Fixed value holds a line break.
    PackedBlob Keep(std::span<const PackedOp> ops, std::string_view literals, std::uint64_t hash,
                          char* values, std::size_t size);
    // The same for a record of a shape this store gave before.
    PackedBlob Keep(const PackedShape* shape, char* values, std::size_t size);
    std::size_t ShapeCount() const { return shapes_.size(); }
    // The blob of a record of these tags, whose text is byte for byte what a
    // save writes for them and splits back into them; nullopt when no blob
    // can be (a value with a line break, a type with blanks around it).
    std::optional<PackedBlob> Pack(std::span<const Tag> tags);

private:
    friend std::string_view KeepPackedText(std::string_view, std::size_t&, std::size_t&);
    friend void SplitPacked(std::string_view, std::vector<Tag>&);
    const PackedShape* Find(std::span<const PackedOp> ops, std::string_view literals, std::uint64_t hash);
    const PackedShape* Recent(const PackedShape* shape);
    // Keeps text made while splitting, which threads may do side by side.
    std::string_view KeepShared(std::string_view text);

    StringPool pool_;
    std::mutex poolLock_;
    std::vector<std::unique_ptr<PackedShape>> shapes_;
    std::vector<const PackedShape*> table_;   // open addressing by hash
    const PackedShape* recent_[8] = {};   // the shapes found last
    unsigned next_ = 0;
    std::vector<PackedOp> packOps_;
    std::string packLiterals_;
    std::vector<char> packValues_;
};

// The text of a blob, kept by the blob's store; `layerAt`/`layerLength`:
// where the value of its first group 8 before the XData lies in it (at 0:
// none).
std::string_view KeepPackedText(std::string_view blob, std::size_t& layerAt, std::size_t& layerLength);
// The blob's tags into `out`: texts point at the blob, the text of each
// number is kept by the blob's store (nothing else of the text is kept).
void SplitPacked(std::string_view blob, std::vector<Tag>& out);
// The first tag's value when the shape holds it; nullopt otherwise.
std::optional<std::string_view> PackedFirstValue(std::string_view blob);
// An upper bound of the blob's text length.
std::size_t PackedTextBound(std::string_view blob);
// Writes the blob's text at `out`, which has room for PackedTextBound
// bytes; returns its end. `layerAt`: as for KeepText, from `out`.
char* WritePackedText(std::string_view blob, char* out, RealTexts& reals, std::size_t* layerAt = nullptr,
                      std::size_t* layerLength = nullptr);
// `tags` are the blob's text's tags, split: the value of each that the
// blob or its shape holds as text is pointed there, where it lasts as long
// as the drawing; numbers are left where they are.
void PointTextsAtBlob(std::string_view blob, std::span<Tag> tags);
// The value of the first tag of `code` before the XData as the text's tags
// would give it; a number is formatted into `room`.
std::optional<std::string_view> FindPackedValue(std::string_view blob, int code, ValueRoom& room);
// The layer (first group 8 before the XData) when it is a string, and
// whether a group 67 stands there; `known` is false when the layer is a
// number (the caller then asks FindPackedValue).
struct PackedHead {
    bool known = false;
    std::optional<std::string_view> layer;
    bool spaceFlag = false;
};
PackedHead PackedHeadOf(std::string_view blob);

}  // namespace talvo::cad
