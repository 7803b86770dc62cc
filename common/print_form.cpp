#include "common/print_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);   // a is positive, finite and normal here
    const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int s = 1075 - biased;   // a = m / 2^s
    if (s <= 0 || s > 120) return nullptr;
    using U128 = unsigned __int128;
    // log10(2) * the binary exponent: off by at most one, mended below.
    int e = static_cast<int>(std::floor((biased - 1023) * 0.30102999566398120));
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
    // Trailing zeros dropped first: plotted values have few decimals.
    int used = digits;
    while (used > 1 && n % 100 == 0) {
        n /= 100;
        used -= 2;
    }
    if (used > 1 && n % 10 == 0) {
        n /= 10;
        --used;
    }
    char d[20];
    for (int i = used - 1; i >= 0; --i) {
        d[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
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

char* WritePrintNumber(char* out, double value) {
    char buf[48];
    const std::size_t n = WriteGeneralForm(buf, value, 15);
    const char* s = buf;
    const char* end = buf + n;
    if (s != end && *s == '-') {
        *out++ = '-';
        ++s;
    } else {
        *out++ = ' ';
    }
    if (end - s > 1 && s[0] == '0' && s[1] == '.') ++s;   // no 0 before the point
    std::memcpy(out, s, static_cast<std::size_t>(end - s));
    out += end - s;
    *out++ = ' ';
    return out;
}

void AppendPrintNumber(std::string& out, double value) {
    char buf[48];
    out.append(buf, WritePrintNumber(buf, value));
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
