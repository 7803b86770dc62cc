/*
 * Cuts DXF text into tags in place: a cursor moves two lines at a time, parsing the code line into
 * an int and handing out the value line as a pointer and length into the caller's text. The
 * constructor skips a byte order mark and rejects binary drawings; after that Next is called until
 * it returns false. Along the way a tag may be marked plain, when its bytes already match the
 * writer's layout. Malformed input leaves through Fail, which throws with the source name and
 * line.
 */
#include "cad/dxf/tag_reader.h"

#include <cstdint>
#include <cstring>

#include "cad/dxf/dxf_io.h"

namespace talvo::cad {

namespace {
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Whether a code line reads exactly as the writer writes the code: right-
// aligned in three columns, wider codes and negative ones as they are.
// `number` is the code's text within the line (sign and digits).
bool PlainCodeLine(const char* line, const char* lineEnd, const char* number, const char* numberEnd) {
    if (numberEnd != lineEnd) return false;
    const std::size_t n = std::size_t(numberEnd - number);
    // Leading zeros parse to the same number but are not what the writer puts out, so "08" is not
    // plain; a lone "0" passes because n is 1.
    if (n > 1 && (number[0] == '0' || (number[0] == '-' && number[1] == '0'))) return false;
    // Code 8 needs two spaces before it, 62 needs one, and 100 or -1 needs none.
    const std::size_t pad = number[0] == '-' || n >= 3 ? 0 : 3 - n;
    if (std::size_t(number - line) != pad) return false;
    for (const char* c = line; c < number; ++c)
        if (*c != ' ') return false;
    return true;
}
}  // namespace

std::string Quoted(std::string_view text) {
    std::string out = "'";
    std::size_t n = 0;
    for (char c : text) {
        // The limit counts input characters, so an escaped control counts once though it adds four
        // characters to the output.
        if (++n > 40) {
            out += "...";
            break;
        }
        // Where char is signed, a byte from 0x80 up would compare below 0x20 and index hex out of
        // range; as unsigned it is copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "'";
}

TagReader::TagReader(std::string_view text, std::string_view source, bool notePlain)
    : pos_(text.data()), end_(text.data() + text.size()), source_(source), notePlain_(notePlain) {
    if (text.substr(0, kBom.size()) == kBom) pos_ += kBom.size();
    if (std::string_view(pos_, std::size_t(end_ - pos_)).substr(0, kBinarySentinel.size()) ==
        kBinarySentinel)
        Fail(0, "binary DXF is not supported; save the drawing as ASCII DXF");
    // One scan up front lets Next skip the search for a CR in every value that ends before the
    // first one.
    const void* cr = notePlain ? std::memchr(pos_, '\r', std::size_t(end_ - pos_)) : nullptr;
    firstCr_ = cr ? static_cast<const char*>(cr) : end_;
}

void TagReader::Fail(long line, const std::string& what) const {
    throw DxfError(std::string(source_), line, what);
}

bool TagReader::Next(Tag& tag) {
    if (pos_ >= end_) return false;
    const char* nl = static_cast<const char*>(std::memchr(pos_, '\n', std::size_t(end_ - pos_)));
    const char* lineEnd = nl ? nl : end_;
    const char* p = pos_;
    const char* q = lineEnd;
    while (p < q && Blank(*p)) ++p;
    while (q > p && Blank(q[-1])) --q;
    const long line = nextLine_;
    if (p == q) {
        // Blank lines are allowed only at the very end of the text.
        const char* r = lineEnd;
        while (r < end_ && (Blank(*r) || *r == '\n')) ++r;
        if (r == end_) {
            pos_ = end_;
            return false;
        }
    }
    const char* number = p;
    bool negative = false;
    if (p < q && *p == '-') {
        negative = true;
        ++p;
    }
    int code = 0;
    // At most six digits, the minus sign not counted, so the sum below stays within 999999 and
    // cannot overflow an int.
    bool ok = p < q && q - p <= 6;
    for (const char* c = p; ok && c < q; ++c) {
        if (*c < '0' || *c > '9') ok = false;
        else code = code * 10 + (*c - '0');
    }
    if (!ok) {
        const std::string found = Quoted(std::string_view(pos_, std::size_t(lineEnd - pos_)));
        if (line == 1) Fail(line, "not a DXF file: the first line is not a group code but " + found);
        Fail(line, "group code expected, found " + found);
    }
    // A value line must have at least one byte, if only its newline: "1\n\n" gives code 1 with an
    // empty value, while "1\n" fails here.
    if (!nl || nl + 1 >= end_)
        Fail(line, "the value of group code " + std::to_string(negative ? -code : code) +
                       " is missing at the end of the file (file cut short?)");
    const char* pos0 = pos_;
    const char* v = nl + 1;
    const char* vnl = static_cast<const char*>(std::memchr(v, '\n', std::size_t(end_ - v)));
    const char* vend = vnl ? vnl : end_;
    pos_ = vnl ? vnl + 1 : end_;
    if (vend > v && vend[-1] == '\r') --vend;
    // A tag keeps its length in 32 bits; this check is what makes the cast further down lossless.
    if (std::size_t(vend - v) > 0xFFFFFFFFu) Fail(line + 1, "value line too long");
    // Plain needs a value line closed by a bare LF: a CR stripped above makes vend differ from
    // vnl, and a CR inside the value also rules it out.
    plain_ = notePlain_ && vnl && vend == vnl && (vend <= firstCr_ || !std::memchr(v, '\r', std::size_t(vend - v))) &&
             PlainCodeLine(pos0, lineEnd, number, q);
    if (code == 0) {
        // A record's type carries no meaningful blanks.
        const char* v0 = v;
        const char* e0 = vend;
        while (v < vend && Blank(*v)) ++v;
        while (vend > v && Blank(vend[-1])) --vend;
        if (v != v0 || vend != e0) plain_ = false;
    }
    tag.len = static_cast<std::uint32_t>(vend - v);
    tag.ptr = v;
    tag.code = negative ? -code : code;
    tagStart_ = pos0;
    line_ = line;
    nextLine_ = line + 2;
    return true;
}

}  // namespace talvo::cad
