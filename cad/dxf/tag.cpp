#include "cad/dxf/tag.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talvo::cad {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Bit i set where p[i] is a newline, for the 16 bytes at p.
std::uint32_t NewlineMask(const char* p) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
#else
    std::uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) mask |= std::uint32_t(p[i] == '\n') << i;
    return mask;
#endif
}

// The code of a code line [line, nl): blanks, an optional minus, digits,
// perhaps blanks after them.
int CodeOfLine(const char* line, const char* nl, const char* text) {
    // Nearly every code line is up to four digits with blanks before them
    // ("  0", " 10", "1001"): those are read from the four bytes before the
    // newline at once, without loops whose ends the processor must guess.
    const auto length = static_cast<std::uint32_t>(nl - line);
    if (length - 1 < 4 && nl - text >= 4) {
        std::uint32_t word;   // nl[-4] in the low byte
        std::memcpy(&word, nl - 4, 4);
        if constexpr (std::endian::native == std::endian::little) {
            word &= ~0u << (32 - 8 * length);   // the bytes of this line only
            // Digits have the high nibble 3; a blank or a left-out byte has a
            // low nibble of 0, so with a digit last the low nibbles are the
            // digits.
            const std::uint32_t low = word & 0x0F0F0F0Fu;
            const std::uint32_t high = ((word & 0xF0F0F0F0u) ^ 0x30303030u) >> 4;   // 0 for a digit
            const std::uint32_t notDigit = (((high + 0x0F0F0F0Fu) & 0x10101010u) >> 4) * 0x0F;
            if ((low & notDigit) == 0 && notDigit >> 24 == 0) {
                const std::uint32_t pairs = (low * 10 + (low >> 8)) & 0x00FF00FFu;   // two 2-digit numbers
                return static_cast<int>((pairs & 0xFF) * 100 + (pairs >> 16));
            }
        }
    }
    const char* p = line;
    while (Blank(*p)) ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    int code = 0;
    while (*p >= '0' && *p <= '9') code = code * 10 + (*p++ - '0');
    return negative ? -code : code;
}

// A record's type carries no meaningful blanks.
void TrimType(const char*& v, const char*& vend) {
    while (v < vend && Blank(*v)) ++v;
    while (vend > v && Blank(vend[-1])) --vend;
}

// The tag of a value line [v, vend) under `code`.
inline Tag TagOf(int code, const char* v, const char* vend) {
    if (vend > v && vend[-1] == '\r') --vend;
    if (code == 0) TrimType(v, vend);
    return Tag(code, std::string_view(v, static_cast<std::size_t>(vend - v)));
}

// Calls take(code, v, vend) for each tag of the text in turn, [v, vend) its
// value line without the newline, until it returns false.
template <class Take>
void ForEachTag(std::string_view text, Take take) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // The newlines are found sixteen bytes at a time; every second one ends
    // a value line.
    const char* line = begin;   // the line the next newline ends
    bool codeLine = true;
    int code = 0;
    for (const char* chunk = begin; chunk < end; chunk += 16) {
        std::uint32_t mask;
        if (end - chunk >= 16) {
            mask = NewlineMask(chunk);
        } else if (end - begin >= 16) {
            // The tail: the last sixteen bytes, less those already seen.
            mask = NewlineMask(end - 16) >> (16 - (end - chunk));
        } else {
            mask = 0;
            for (int i = 0; chunk + i < end; ++i) mask |= std::uint32_t(chunk[i] == '\n') << i;
        }
        for (; mask != 0; mask &= mask - 1) {
            const char* nl = chunk + std::countr_zero(mask);
            if (codeLine) code = CodeOfLine(line, nl, begin);
            else if (!take(code, line, nl)) return;
            codeLine = !codeLine;
            line = nl + 1;
        }
    }
    if (!codeLine) take(code, line, end);   // the last value line, without its newline
}

}  // namespace

void SplitTagText(std::string_view text, std::vector<Tag>& out) {
    out.clear();
    ForEachTag(text, [&out](int code, const char* v, const char* vend) {
        out.push_back(TagOf(code, v, vend));
        return true;
    });
}

Tag FirstTagOfText(std::string_view text) {
    Tag first;
    ForEachTag(text, [&first](int code, const char* v, const char* vend) {
        first = TagOf(code, v, vend);
        return false;
    });
    return first;
}

std::optional<std::string_view> FindTagText(std::string_view text, int code) {
    std::optional<std::string_view> found;
    ForEachTag(text, [&found, code](int c, const char* v, const char* vend) {
        if (c >= 1000) return false;
        if (c != code) return true;
        found = TagOf(c, v, vend).value();
        return false;
    });
    return found;
}

TagKind KindOfCode(int code) {
    if (code == 5 || code == 105) return TagKind::Handle;
    if (code >= 0 && code <= 9) return TagKind::String;
    if (code >= 10 && code <= 59) return TagKind::Double;
    if (code >= 60 && code <= 79) return TagKind::Int;
    if (code >= 90 && code <= 99) return TagKind::Int;
    if (code >= 100 && code <= 102) return TagKind::String;
    if (code >= 110 && code <= 149) return TagKind::Double;
    if (code >= 160 && code <= 179) return TagKind::Int;
    if (code >= 210 && code <= 239) return TagKind::Double;
    if (code >= 270 && code <= 299) return TagKind::Int;
    if (code >= 300 && code <= 309) return TagKind::String;
    if (code >= 310 && code <= 319) return TagKind::Binary;
    if (code >= 320 && code <= 369) return TagKind::Handle;
    if (code >= 370 && code <= 389) return TagKind::Int;
    if (code >= 390 && code <= 399) return TagKind::Handle;
    if (code >= 400 && code <= 409) return TagKind::Int;
    if (code >= 410 && code <= 419) return TagKind::String;
    if (code >= 420 && code <= 429) return TagKind::Int;
    if (code >= 430 && code <= 439) return TagKind::String;
    if (code >= 440 && code <= 459) return TagKind::Int;
    if (code >= 460 && code <= 469) return TagKind::Double;
    if (code >= 470 && code <= 479) return TagKind::String;
    if (code >= 480 && code <= 481) return TagKind::Handle;
    if (code == 1004) return TagKind::Binary;
    if (code == 1005) return TagKind::Handle;
    if (code >= 1000 && code <= 1009) return TagKind::String;
    if (code >= 1010 && code <= 1059) return TagKind::Double;
    if (code >= 1060 && code <= 1071) return TagKind::Int;
    // 999 comments and the few unassigned ranges are kept as text.
    return TagKind::String;
}

}  // namespace talvo::cad
