#include "profile/plotter/dxf_target.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "common/print_form.h"

namespace talvo::profile::plotter {

DxfTarget::DxfTarget(std::ostream& out, const ProfileView& view, std::string lineEnd)
    : out_(out), view_(view), eol_(std::move(lineEnd)) {}

std::string DxfSafeValue(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return s;
}


void DxfTarget::Code(int code) {
    // Group codes are small: their digits without a temporary string.
    char buf[16];
    char* p = buf;
    *p++ = ' ';
    p = std::to_chars(p, buf + 12, code).ptr;
    *p++ = ' ';
    buffer_.append(buf, p);
    buffer_ += eol_;
}

void DxfTarget::Number(double value) {
    common::AppendPrintNumber(buffer_, value);
    buffer_ += eol_;
}

void DxfTarget::Value(std::string_view text) {
    const std::size_t at = buffer_.size();
    buffer_ += text;
    for (std::size_t i = at; i < buffer_.size(); ++i) {
        const auto u = static_cast<unsigned char>(buffer_[i]);
        if (u < 0x20 || u == 0x7F) buffer_[i] = ' ';
    }
    buffer_ += eol_;
}

void DxfTarget::Check() {
    // One write per entity: the entity reaches the stream whole or the
    // failure is noted.
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    if (!out_.good()) failed_ = true;
}

bool DxfTarget::Flush() {
    if (!failed_) out_.flush();
    if (!out_.good()) failed_ = true;
    return !failed_;
}

std::string DxfTarget::FailureText() const {
    return failed_ ? "The profile DXF file could not be written (disk full or file closed)." : std::string();
}

void DxfTarget::Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) {
    if (failed_) return;
    // Lines are most of a sheet: written straight into one block on the
    // stack and sent in one write; long line types take the general path.
    if (lineType.size() <= 64 && eol_.size() <= 4 && colour > -100000 && colour < 100000) {
        char buf[768];
        char* p = buf;
        const auto put = [&p](std::string_view s) {
            std::memcpy(p, s.data(), s.size());
            p += s.size();
        };
        const auto eol = [&] { put(eol_); };
        const auto integer = [&p](int v) { p = std::to_chars(p, p + 12, v).ptr; };
        const auto number = [&](double v) {
            p = common::WritePrintNumber(p, v);
            eol();
        };
        put(" 0 ");
        eol();
        put("LINE");
        eol();
        put(" 8 ");
        eol();
        // The layer is named by the colour before colour 4 is written as 30.
        if (lineType == "DOT") put("S");
        else integer(colour);
        eol();
        if (colour != 0) {
            put(" 62 ");
            eol();
            const int shown = colour == 4 ? 30 : colour;
            if (shown >= 0) *p++ = ' ';
            integer(shown);
            eol();
        }
        if (!lineType.empty() && lineType.find('\0') == std::string_view::npos) {
            put(" 6 ");
            eol();
            char* at = p;
            put(lineType);
            for (; at != p; ++at) {
                const auto u = static_cast<unsigned char>(*at);
                if (u < 0x20 || u == 0x7F) *at = ' ';
            }
            eol();
        }
        put(" 10 ");
        eol();
        number(10 * x1 + view_.DxfOffsetX);
        put(" 20 ");
        eol();
        number(10 * y1 + view_.DxfOffsetY);
        put(" 30 ");
        eol();
        number(0);
        put(" 11 ");
        eol();
        number(10 * x2 + view_.DxfOffsetX);
        put(" 21 ");
        eol();
        number(10 * y2 + view_.DxfOffsetY);
        put(" 31 ");
        eol();
        number(0);
        out_.write(buf, static_cast<std::streamsize>(p - buf));
        if (!out_.good()) failed_ = true;
        return;
    }
    Code(0);
    Value("LINE");
    Code(8);
    // The layer is named by the colour before colour 4 is written as 30.
    Value(lineType == "DOT" ? std::string("S") : std::to_string(colour));
    if (colour != 0) {
        Code(62);
        Value(common::StrForm(colour == 4 ? 30 : colour));
    }
    if (!lineType.empty() && lineType.find('\0') == std::string_view::npos) {
        Code(6);
        Value(lineType);
    }
    Code(10);
    Number(10 * x1 + view_.DxfOffsetX);
    Code(20);
    Number(10 * y1 + view_.DxfOffsetY);
    Code(30);
    Number(0);
    Code(11);
    Number(10 * x2 + view_.DxfOffsetX);
    Code(21);
    Number(10 * y2 + view_.DxfOffsetY);
    Code(31);
    Number(0);
    Check();
}

void DxfTarget::Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view,
                     std::string_view text) {
    if (failed_) return;
    std::size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    Code(0);
    Value("TEXT");
    Code(8);
    Value(std::to_string(colour));
    if (colour != 0) {
        Code(62);
        Number(colour);
    }
    Code(10);
    Number(10 * x + view_.DxfOffsetX);
    Code(20);
    Number(10 * y + view_.DxfOffsetY);
    Code(30);
    Number(0);
    Code(50);
    Number(rotationDegrees);
    Code(7);
    Value("STANDARD");
    Code(40);
    Number(10 * height);
    Code(1);
    Value(text.substr(lead));
    Check();
}

}  // namespace talvo::profile::plotter
