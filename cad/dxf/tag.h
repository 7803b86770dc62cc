#pragma once
// The bottom layer of the drawing store: one DXF group code and its value.
//
// A tag does not own its text: the value lives in the drawing's StringPool
// (the file as read, or text added since). Tags stay small because a large
// drawing holds millions of them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace talvo::cad {

struct Tag {
    const char* ptr = "";
    std::uint32_t len = 0;
    std::int32_t code = 0;

    Tag() = default;
    Tag(int c, std::string_view v)
        : ptr(v.data()), len(static_cast<std::uint32_t>(v.size())), code(c) {}

    std::string_view value() const { return {ptr, len}; }
};

// What kind of value a group code carries (the DXF reference's code ranges).
enum class TagKind { String, Double, Int, Handle, Binary };
TagKind KindOfCode(int code);

// Splits the text of whole tags that a TagReader has read before (a code
// line holding a number, then its value line, each ending in a newline but
// perhaps the last) into `out`, which is cleared first. Values are views
// into the text, without the CR of a CRLF line end; a record type (code 0)
// also without blanks around it. Read once already, the text is not checked
// again: this runs on every record a command looks into.
void SplitTagText(std::string_view text, std::vector<Tag>& out);

// The first tag of such text as SplitTagText splits it (an empty tag when
// there is none): a record's type, read without splitting the record.
Tag FirstTagOfText(std::string_view text);
// The value of the first tag of `code` in such text before its XData (the
// first code of 1000 or more), as Record::Find finds it among the split
// tags; nullopt when there is none. For a look at a field or two of many
// records, where splitting each would cost far more than the search.
std::optional<std::string_view> FindTagText(std::string_view text, int code);

// A value written as a plain decimal (an optional minus, digits, and a point
// with digits after it: "-12.375", "0.6000000238418579") as std::from_chars
// reads it; nullopt for every other text, which the caller reads the general
// way. Readers of many values call it first: nearly every number a drawing
// holds is such a decimal, and from_chars costs several times as much.
// Inline: a call hands the answer back through memory, which costs more
// than the reading.
inline std::optional<double> ReadPlainDecimal(std::string_view text) {
    // Up to 2^53 the digits are an exact double, and so is 10^k up to
    // k = 22: one division then rounds exactly as from_chars does.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    std::uint64_t digits = 0;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    const char* const point = p;
    if (point == first) return std::nullopt;
    std::ptrdiff_t decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        decimals = p - point - 1;
        if (decimals == 0) return std::nullopt;
    }
    // 19 digits cannot overflow the 64 bits.
    if (p != end || (point - first) + decimals > 19 || digits > kExact || decimals > 22) return std::nullopt;
    const double v = static_cast<double>(digits) / kPow10[decimals];
    return negative ? -v : v;
}

}  // namespace talvo::cad
