#include "profile/output/profile_dxf.h"

#include <cmath>
#include <cstdio>

#include "common/print_form.h"
#include "common/text.h"

namespace talvo::profile::output {

namespace {

// Sheet coordinates come from single-precision arithmetic: four decimals of
// a DXF unit keep every digit they carry and none of the float noise.
std::string Number(double v) {
    v = std::round(v * 1e4) / 1e4;
    if (v == 0) v = 0;   // never "-0"
    return common::PrintNumberText(v, common::Precision::Double);
}
std::string Code(int code) { return common::PrintNumberText(code, common::Precision::Single); }
std::string NoBlanks(double v) { return common::PlainForm(v, common::Precision::Single); }

void Pair(std::string& out, int code, std::string_view value) {
    out += Code(code);
    out += "\r\n";
    out += value;
    out += "\r\n";
}

}  // namespace

std::string DxfSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') { out += "^J"; ++i; continue; }
        if (c == '\r') { out += "^M"; ++i; continue; }
        if (c < 32) { out += ' '; ++i; continue; }
        if (c < 0x80) { out += static_cast<char>(c); ++i; continue; }
        // A UTF-8 sequence: decoded; bytes that are not one are kept as
        // they are (they are already in the single-byte code page).
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) { out += static_cast<char>(c); ++i; continue; }
        i += static_cast<std::size_t>(len);
        if (cp >= 0xA0 && cp <= 0xFF) {
            out += static_cast<char>(cp);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(cp));
            out += buf;
        }
    }
    return out;
}

std::string DxfLineEntity(double x1, double y1, double x2, double y2, double& colour, std::string& linetype,
                          const DxfOffsets& o) {
    linetype = common::ToUpper(common::TrimRight(linetype));
    std::string out;
    out.reserve(160);
    Pair(out, 0, "LINE");
    Pair(out, 8, linetype == "DOT" ? std::string("S") : DxfSafeText(NoBlanks(colour)));
    if (colour != 0) {
        if (colour == 4) colour = 30;
        Pair(out, 62, common::StrForm(colour, common::Precision::Single));
    }
    if (!linetype.empty() && linetype.find('\0') == std::string::npos) Pair(out, 6, DxfSafeText(linetype));
    Pair(out, 10, Number(10 * x1 + o.x));
    Pair(out, 20, Number(10 * y1 + o.y));
    Pair(out, 30, Number(0));
    Pair(out, 11, Number(10 * x2 + o.x));
    Pair(out, 21, Number(10 * y2 + o.y));
    Pair(out, 31, Number(0));
    return out;
}

std::string DxfTextEntity(double x, double y, double colour, double height, double rotation, std::string_view text,
                          const DxfOffsets& o) {
    std::string out;
    out.reserve(160 + text.size());
    Pair(out, 0, "TEXT");
    Pair(out, 8, DxfSafeText(NoBlanks(colour)));
    if (colour != 0) Pair(out, 62, common::PrintNumberText(colour, common::Precision::Single));
    Pair(out, 10, Number(10 * x + o.x));
    Pair(out, 20, Number(10 * y + o.y));
    Pair(out, 30, Number(0));
    Pair(out, 50, Number(rotation));
    Pair(out, 7, "STANDARD");
    Pair(out, 40, Number(10 * height));
    Pair(out, 1, DxfSafeText(common::TrimLeft(text)));
    return out;
}

ProfileDxfFile::ProfileDxfFile(const std::filesystem::path& target) : file_(target) { file_.Write(kDxfHeader); }

void ProfileDxfFile::Put(const std::string& entity) {
    if (file_.Failed()) return;
    file_.Write(entity);
    ++entities_;
}

void ProfileDxfFile::Line(double x1, double y1, double x2, double y2, double& colour, std::string& linetype) {
    Put(DxfLineEntity(x1, y1, x2, y2, colour, linetype, offsets));
}

void ProfileDxfFile::Text(double x, double y, double colour, double height, double rotation, std::string_view text) {
    Put(DxfTextEntity(x, y, colour, height, rotation, text, offsets));
}

void ProfileDxfFile::Close() {
    file_.Write(kDxfFooter);
    file_.Commit();
}

}  // namespace talvo::profile::output
