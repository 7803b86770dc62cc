#include "common/leading_number.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace talvo::common {
namespace {

bool Skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int DigitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

// Walks `text` skipping blanks, tabs and line feeds; every step is bounded
// by the text's length.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) { Skip(); }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Next() { ++pos_; Skip(); }

private:
    void Skip() { while (pos_ < text_.size() && Skipped(text_[pos_])) ++pos_; }
    std::string_view text_;
    std::size_t pos_ = 0;
};

double ReadRadix(Cursor& c, int base) {
    std::uint64_t value = 0;
    int digits = 0;
    for (int d = DigitValue(c.Peek(), base); d >= 0; d = DigitValue(c.Peek(), base)) {
        const std::uint64_t next = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (next > 0xFFFFFFFFull) break;
        value = next;
        ++digits;
        c.Next();
    }
    if (digits == 0) return 0.0;
    // Short literals are 16-bit: &HFFFF is -1.
    if (value <= 0xFFFF && (base != 16 || digits <= 4))
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

double ReadLeadingNumber(std::string_view text) {
    Cursor c(text);
    if (c.Peek() == '&') {
        c.Next();
        const char k = c.Peek();
        if (k == 'H' || k == 'h') { c.Next(); return ReadRadix(c, 16); }
        if (k == 'O' || k == 'o') { c.Next(); return ReadRadix(c, 8); }
        return 0.0;
    }

    // Gather the number's characters without the skipped ones, then convert
    // with from_chars, which ignores the locale.
    std::string num;
    num.reserve(32);
    if (c.Peek() == '+' || c.Peek() == '-') {
        if (c.Peek() == '-') num.push_back('-');
        c.Next();
    }
    bool anyDigit = false;
    while (c.Peek() >= '0' && c.Peek() <= '9') { num.push_back(c.Peek()); anyDigit = true; c.Next(); }
    if (c.Peek() == '.') {
        num.push_back('.');
        c.Next();
        while (c.Peek() >= '0' && c.Peek() <= '9') { num.push_back(c.Peek()); anyDigit = true; c.Next(); }
    }
    if (!anyDigit) return 0.0;
    if (c.Peek() == 'E' || c.Peek() == 'e') {
        std::string exp = "e";
        c.Next();
        if (c.Peek() == '+' || c.Peek() == '-') {
            if (c.Peek() == '-') exp.push_back('-');
            c.Next();
        }
        bool expDigit = false;
        while (c.Peek() >= '0' && c.Peek() <= '9') { exp.push_back(c.Peek()); expDigit = true; c.Next(); }
        if (expDigit) num += exp;
    }

    double value = 0.0;
    const char* first = num.data();
    if (*first == '-') ++first;  // from_chars takes no '+' and we add the sign after
    const auto res = std::from_chars(first, num.data() + num.size(), value, std::chars_format::general);
    // Out of the double range either way (overflow or underflow): 0.
    if (res.ec != std::errc()) return 0.0;
    if (value == 0.0) return 0.0;  // no negative zero
    return num[0] == '-' ? -value : value;
}

}  // namespace talvo::common
