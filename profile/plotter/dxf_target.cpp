#include "profile/plotter/dxf_target.h"

#include <charconv>
#include <cstring>

#include "common/print_form.h"

namespace talvo::profile::plotter {

namespace {

// Room a number takes at most in an entity block: its form (a fixed-size
// copy) and the line end.
constexpr std::size_t kNumberRoom = 64;

// The same double to the bit (the form of -0 is not that of 0).
bool SameBits(double a, double b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

std::vector<DxfTarget::NumberForm>& DxfTarget::Forms() {
    thread_local std::vector<NumberForm> forms(kNumberSlots);
    return forms;
}

DxfTarget::DxfTarget(std::ostream& out, const ProfileView& view, std::string lineEnd)
    : out_(out), view_(view), eol_(std::move(lineEnd)), numbers_(Forms()) {
    if (eol_.size() <= sizeof eolText_) std::memcpy(eolText_, eol_.data(), eol_.size());
}

void DxfTarget::DeclaredLineTypes(std::vector<std::string> names) { declared_ = std::move(names); }

bool DxfTarget::Declared(std::string_view lineType) const {
    if (!declared_) return true;
    // A sheet names a few line types at most.
    for (const std::string& name : *declared_)
        if (name == lineType) return true;
    return false;
}

std::string DxfSafeValue(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return s;
}

const DxfTarget::NumberForm& DxfTarget::FormOf(double value) {
    // Coordinates repeat within a sheet (row lines, band edges, the end of
    // one line is the start of the next) and across sheets (the same band
    // x): the forms of recent values are kept by the value's bits.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    NumberForm& f = numbers_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kNumberSlotBits)];
    if (f.length == 0 || f.bits != bits) {
        f.bits = bits;
        char* end = nullptr;
        if (value > -1e15 && value < 1e15 && static_cast<double>(static_cast<std::int64_t>(value)) == value) {
            // A whole number below 15 digits: the print form is its digits.
            const auto whole = static_cast<std::int64_t>(value);
            end = f.text;
            if (whole >= 0) *end++ = ' ';
            end = std::to_chars(end, f.text + sizeof f.text, whole).ptr;
            *end++ = ' ';
        } else {
            end = common::WritePrintNumber(f.text, value);
        }
        f.length = static_cast<std::uint8_t>(end - f.text);
    }
    return f;
}

// An entity's lines written straight into the target's block, which
// Begin sized for the entity.
class DxfTarget::Writer {
public:
    Writer(DxfTarget& t, std::size_t room) : t_(t) {
        if (t.block_.size() < room) t.block_.resize(room);
        p_ = t.block_.data();
    }

    void Put(std::string_view s) {
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    void Eol() {
        if (t_.eol_.size() <= sizeof t_.eolText_) {
            std::memcpy(p_, t_.eolText_, sizeof t_.eolText_);   // a fixed size copies fastest
            p_ += t_.eol_.size();
        } else {
            Put(t_.eol_);
        }
    }
    // A group code line such as " 10 ", or any fixed line.
    void Code(std::string_view code) {
        Put(code);
        Eol();
    }
    void Integer(int v) { p_ = std::to_chars(p_, p_ + 12, v).ptr; }
    // A name or text: control characters become blanks, so a value can
    // never split into group lines.
    void Safe(std::string_view s) {
        char* at = p_;
        Put(s);
        for (; at != p_; ++at) {
            const auto u = static_cast<unsigned char>(*at);
            if (u < 0x20 || u == 0x7F) *at = ' ';
        }
        Eol();
    }
    // A number in the print form: a blank or the sign, the digits, a blank.
    // Returns where its form went, for a value that comes again.
    std::string_view Number(double v) {
        const NumberForm& f = t_.FormOf(v);
        char* at = p_;
        std::memcpy(p_, f.text, sizeof f.text);   // a fixed size copies fastest
        p_ += f.length;
        Eol();
        return {at, f.length};
    }
    // The same value once more: the form written before is copied.
    void Again(std::string_view form) {
        Put(form);
        Eol();
    }
    // The print form of a whole number: " 7 ", "-1 ".
    void WholeNumber(int v) {
        if (v >= 0) Put(" ");
        Integer(v);
        Put(" ");
        Eol();
    }
    // One write per entity: the entity reaches the stream whole or the
    // failure is noted. Straight into the stream's buffer, as write does,
    // without write's per-call sentry.
    void Send() {
        const auto size = static_cast<std::streamsize>(p_ - t_.block_.data());
        if (!t_.out_.good() || t_.out_.rdbuf()->sputn(t_.block_.data(), size) != size) {
            t_.out_.setstate(std::ios::badbit);
            t_.failed_ = true;
        }
    }

private:
    DxfTarget& t_;
    char* p_ = nullptr;
};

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
    Writer w(*this, 20 * eol_.size() + sizeof eolText_ + 6 * kNumberRoom + lineType.size() + 96);
    w.Code(" 0 ");
    w.Put("LINE");
    w.Eol();
    w.Code(" 8 ");
    // The layer is named by the colour before colour 4 is written as 30.
    if (lineType == "DOT") w.Put("S");
    else w.Integer(colour);
    w.Eol();
    if (colour != 0) {
        w.Code(" 62 ");
        const int shown = colour == 4 ? 30 : colour;
        if (shown >= 0) w.Put(" ");
        w.Integer(shown);
        w.Eol();
    }
    if (!lineType.empty() && lineType.find('\0') == std::string_view::npos && Declared(lineType)) {
        w.Code(" 6 ");
        w.Safe(lineType);
    }
    // Most lines of a sheet run straight across or up: an end shares a
    // coordinate with the start.
    const double sx = 10 * x1 + view_.DxfOffsetX, sy = 10 * y1 + view_.DxfOffsetY;
    const double ex = 10 * x2 + view_.DxfOffsetX, ey = 10 * y2 + view_.DxfOffsetY;
    w.Code(" 10 ");
    const std::string_view fx = w.Number(sx);
    w.Code(" 20 ");
    const std::string_view fy = w.Number(sy);
    w.Code(" 30 ");
    w.Code(" 0 ");   // z is always 0: its print form as a line
    w.Code(" 11 ");
    if (SameBits(ex, sx)) w.Again(fx);
    else w.Number(ex);
    w.Code(" 21 ");
    if (SameBits(ey, sy)) w.Again(fy);
    else w.Number(ey);
    w.Code(" 31 ");
    w.Code(" 0 ");   // z is always 0: its print form as a line
    w.Send();
}

void DxfTarget::Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view,
                     std::string_view text) {
    if (failed_) return;
    std::size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    text.remove_prefix(lead);
    Writer w(*this, 20 * eol_.size() + sizeof eolText_ + 6 * kNumberRoom + text.size() + 96);
    w.Code(" 0 ");
    w.Put("TEXT");
    w.Eol();
    w.Code(" 8 ");
    w.Integer(colour);
    w.Eol();
    if (colour != 0) {
        w.Code(" 62 ");
        w.WholeNumber(colour);
    }
    w.Code(" 10 ");
    w.Number(10 * x + view_.DxfOffsetX);
    w.Code(" 20 ");
    w.Number(10 * y + view_.DxfOffsetY);
    w.Code(" 30 ");
    w.Code(" 0 ");   // z is always 0: its print form as a line
    w.Code(" 50 ");
    w.Number(rotationDegrees);
    w.Code(" 7 ");
    w.Put("STANDARD");
    w.Eol();
    w.Code(" 40 ");
    w.Number(10 * height);
    w.Code(" 1 ");
    w.Safe(text);
    w.Send();
}

}  // namespace talvo::profile::plotter
