#include "common/leading_number.h"

#include <charconv>
#include <cstdint>
#include <optional>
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

// Walks `text`, skipping blanks, tabs and line feeds where `skipBlanks`
// says so; every step is bounded by the text's length.
class Cursor {
public:
    explicit Cursor(std::string_view text, bool skipBlanks = true) : text_(text), skip_(skipBlanks) { Skip(); }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Next() { ++pos_; Skip(); }

private:
    void Skip() { while (skip_ && pos_ < text_.size() && Skipped(text_[pos_])) ++pos_; }
    std::string_view text_;
    bool skip_;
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

// The decimal form at the cursor (optional sign, digits, at most one point,
// optional exponent with its digits) gathered into `num` without the
// skipped characters. False when it holds no digit; `exponentDigits` is
// false when an exponent letter was passed over without digits after it.
bool ScanDecimal(Cursor& c, std::string& num, bool& exponentDigits) {
    num.reserve(32);
    exponentDigits = true;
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
    if (!anyDigit) return false;
    if (c.Peek() == 'E' || c.Peek() == 'e') {
        std::string exp = "e";
        c.Next();
        if (c.Peek() == '+' || c.Peek() == '-') {
            if (c.Peek() == '-') exp.push_back('-');
            c.Next();
        }
        exponentDigits = false;
        while (c.Peek() >= '0' && c.Peek() <= '9') { exp.push_back(c.Peek()); exponentDigits = true; c.Next(); }
        if (exponentDigits) num += exp;
    }
    return true;
}

// Converts what ScanDecimal gathered with from_chars, which ignores the
// locale; nullopt beyond the double range (overflow or underflow).
std::optional<double> ConvertDecimal(const std::string& num) {
    double value = 0.0;
    const char* first = num.data();
    if (*first == '-') ++first;  // from_chars takes no '+' and we add the sign after
    const auto res = std::from_chars(first, num.data() + num.size(), value, std::chars_format::general);
    if (res.ec != std::errc()) return std::nullopt;
    if (value == 0.0) return 0.0;  // no negative zero
    return num[0] == '-' ? -value : value;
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
    std::string num;
    bool exponentDigits = false;
    if (!ScanDecimal(c, num, exponentDigits)) return 0.0;
    return ConvertDecimal(num).value_or(0.0);
}

std::optional<double> ReadWholeNumber(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && Skipped(text[first])) ++first;
    while (last > first && Skipped(text[last - 1])) --last;
    Cursor c(text.substr(first, last - first), false);
    std::string num;
    bool exponentDigits = false;
    if (!ScanDecimal(c, num, exponentDigits) || !exponentDigits || !c.AtEnd()) return std::nullopt;
    return ConvertDecimal(num);
}

}  // namespace talvo::common
