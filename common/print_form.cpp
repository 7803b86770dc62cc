#include "common/print_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace talvo::common {
namespace {

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// The fixed-notation case of %G, done exactly in integers: a positive
// double is m * 2^-s, so its first `digits` digits are
// round(m * 10^p / 2^s) with no rounding error. Returns the end of the
// text, or nullptr when the value needs E notation, lies outside the range
// handled here, or sits exactly on a rounding tie.
char* FastGeneral(char* out, double value, int digits) {
    if (digits < 1 || digits > 17) return nullptr;
    const bool negative = value < 0;
    const double a = negative ? -value : value;
    if (!(a >= 1e-4 && a < 1e17)) return nullptr;
    int exp2 = 0;
    const double fraction = std::frexp(a, &exp2);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int s = 53 - exp2;   // a = m / 2^s
    if (s <= 0 || s > 120) return nullptr;
    using U128 = unsigned __int128;
    int e = static_cast<int>(std::floor(std::log10(a)));
    const std::uint64_t lo = kPow10[digits - 1];
    const std::uint64_t hi = kPow10[digits];
    std::uint64_t n = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 3) return nullptr;
        if (e >= digits) return nullptr;   // E notation
        const int p = digits - 1 - e;
        if (p < 0 || p > 19) return nullptr;
        const U128 product = static_cast<U128>(m) * kPow10[p];
        if (s < 128 && (product >> 127) != 0) return nullptr;
        const U128 whole = product >> s;
        if (whole >= hi) {
            ++e;
            continue;
        }
        if (whole < lo) {
            --e;
            continue;
        }
        const U128 rest = product - (whole << s);
        const U128 half = static_cast<U128>(1) << (s - 1);
        if (rest == half) return nullptr;   // a tie: rounding rules differ
        n = static_cast<std::uint64_t>(whole) + (rest > half ? 1 : 0);
        if (n == hi) {
            n = lo;
            ++e;
            if (e >= digits) return nullptr;
        }
        break;
    }
    if (e < -4) return nullptr;
    char d[20];
    for (int i = digits - 1; i >= 0; --i) {
        d[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int used = digits;
    while (used > 1 && d[used - 1] == '0') --used;
    char* p = out;
    if (negative) *p++ = '-';
    if (e >= 0) {
        const int whole = e + 1;
        for (int i = 0; i < whole; ++i) *p++ = i < used ? d[i] : '0';
        if (used > whole) {
            *p++ = '.';
            for (int i = whole; i < used; ++i) *p++ = d[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -e - 1; ++i) *p++ = '0';
        for (int i = 0; i < used; ++i) *p++ = d[i];
    }
    return p;
}

// Shortest general form with the precision's significant digits; E notation
// as printf's %G writes it, the form that texts in existing drawings carry.
std::string GeneralForm(double value, Precision precision) {
    int digits = 15;
    if (precision == Precision::Single) {
        value = static_cast<double>(static_cast<float>(value));
        digits = 7;
    }
    char buf[48];
    return std::string(buf, WriteGeneralForm(buf, value, digits));
}

}  // namespace

std::size_t WriteGeneralForm(char* buf, double value, int digits) {
    if (value == 0.0) {
        buf[0] = '0';   // no "-0"
        return 1;
    }
    if (std::isfinite(value))
        if (char* end = FastGeneral(buf, value, digits)) return static_cast<std::size_t>(end - buf);
    // to_chars with a precision writes what printf's %g writes, several
    // times faster; printf stays for what it cannot take.
    if (std::isfinite(value)) {
        const auto r = std::to_chars(buf, buf + 40, value, std::chars_format::general, digits);
        if (r.ec == std::errc()) {
            for (char* p = buf; p != r.ptr; ++p)
                if (*p == 'e') *p = 'E';
            return static_cast<std::size_t>(r.ptr - buf);
        }
    }
    const int n = std::snprintf(buf, 40, "%.*G", digits, value);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void AppendPrintNumber(std::string& out, double value) {
    char buf[48];
    const std::size_t n = WriteGeneralForm(buf + 1, value, 15);
    char* s = buf + 1;
    std::size_t len = n;
    const bool negative = len > 0 && s[0] == '-';
    if (negative) {
        ++s;
        --len;
    }
    if (len > 1 && s[0] == '0' && s[1] == '.') {
        ++s;
        --len;
    }
    *--s = negative ? '-' : ' ';
    ++len;
    s[len++] = ' ';
    out.append(s, len);
}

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
