#include "common/print_form.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace talvo::common {
namespace {

// Shortest general form with the precision's significant digits; E notation
// as printf's %G writes it, the form that texts in existing drawings carry.
std::string GeneralForm(double value, Precision precision) {
    int digits = 15;
    if (precision == Precision::Single) {
        value = static_cast<double>(static_cast<float>(value));
        digits = 7;
    }
    if (value == 0.0) value = 0.0;  // no "-0"
    // to_chars with a precision writes what printf's %g writes, several
    // times faster; printf stays for what it cannot take.
    char buf[40];
    if (std::isfinite(value)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
        if (r.ec == std::errc()) {
            for (char* p = buf; p != r.ptr; ++p)
                if (*p == 'e') *p = 'E';
            return std::string(buf, r.ptr);
        }
    }
    const int n = std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::string StrForm(double value, Precision precision) {
    std::string s = GeneralForm(value, precision);
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t digitsAt = negative ? 1 : 0;
    if (s.size() > digitsAt + 1 && s[digitsAt] == '0' && s[digitsAt + 1] == '.') s.erase(digitsAt, 1);
    if (!negative) s.insert(s.begin(), ' ');
    return s;
}

std::string PlainForm(double value, Precision precision) { return GeneralForm(value, precision); }

std::string PrintNumberText(double value, Precision precision) {
    std::string s = StrForm(value, precision);
    s.push_back(' ');
    return s;
}

std::string FitFixed(std::string_view text, std::size_t length) {
    std::string s(text.substr(0, length));
    s.resize(length, ' ');
    return s;
}

}  // namespace talvo::common
