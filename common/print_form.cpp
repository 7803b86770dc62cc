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
    // floor(log10(2) * the binary exponent), in integers: off by at most
    // one from the decimal exponent, mended below.
    int e = ((biased - 1023) * 78913) >> 18;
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
    // Trailing zeros dropped first: plotted values have few decimals. The
    // leading digit is never 0, so a power of ten dividing n leaves it.
    int used = digits;
    while (n % kPow10[8] == 0) {
        n /= kPow10[8];
        used -= 8;
    }
    for (const int k : {4, 2, 1})
        if (n % kPow10[k] == 0) {
            n /= kPow10[k];
            used -= k;
        }
    // Two digits at a time from the table of 00..99, the upper and lower
    // eight digits apart so that the two chains of divisions overlap.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const auto put = [](char* to, std::uint32_t v, int count) {
        while (count >= 2) {
            count -= 2;
            std::memcpy(to + count, kPairs + (v % 100) * 2, 2);
            v /= 100;
        }
        if (count == 1) to[0] = static_cast<char>('0' + v);
    };
    char d[20];
    if (used > 8) {
        put(d, static_cast<std::uint32_t>(n / kPow10[8]), used - 8);
        put(d + used - 8, static_cast<std::uint32_t>(n % kPow10[8]), 8);
    } else {
        put(d, static_cast<std::uint32_t>(n), used);
    }
    char* p = out;
    if (negative) *p++ = '-';
    const auto copy = [&p](const char* from, int count) {
        std::memcpy(p, from, static_cast<std::size_t>(count));
        p += count;
    };
    if (e >= 0) {
        const int whole = e + 1;
        if (used <= whole) {
            copy(d, used);
            std::memset(p, '0', static_cast<std::size_t>(whole - used));
            p += whole - used;
        } else {
            copy(d, whole);
            *p++ = '.';
            copy(d + whole, used - whole);
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-e - 1));
        p += -e - 1;
        copy(d, used);
    }
    return p;
}

// The digits of `n` written at `out`; returns the end.
char* WriteWhole(char* out, std::uint64_t n) {
    char d[20];
    char* p = d + sizeof d;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    const auto count = static_cast<std::size_t>(d + sizeof d - p);
    std::memcpy(out, p, count);
    return out + count;
}

// The commonest plotted cases, before the general integer path: whole
// values below 10^digits, which %G writes as they are; doubles that are
// the nearest double to a decimal of at most three decimals and `digits`
// (at most 15) significant digits, which %G gives back unchanged, as every
// decimal of up to 15 digits survives the trip through a double; and
// single-precision values whose 7 digits are such a decimal. Returns
// nullptr for anything else.
char* ShortDecimal(char* out, double value, int digits) {
    if (digits < 1 || digits > 17) return nullptr;
    const double a = value < 0 ? -value : value;
    if (!(a < static_cast<double>(kPow10[digits]))) return nullptr;
    const auto whole = static_cast<std::uint64_t>(a);   // a < 10^17 here
    if (static_cast<double>(whole) == a) {
        if (value < 0) *out++ = '-';
        return WriteWhole(out, whole);
    }
    if (digits > 15 || !(a < static_cast<double>(kPow10[digits]) / 1000)) return nullptr;
    const auto m = static_cast<std::uint64_t>(a * 1000 + 0.5);
    if (m == 0) return nullptr;
    if (static_cast<double>(m) / 1000 != a) {
        // Not the double nearest m / 1000 (m / 1000 is correctly rounded).
        // A single-precision value with 7 digits still rounds to it when
        // it lies within half a unit of the 7th digit: a * 1000 is exact for
        // it (24 + 10 bits), and so is the remainder.
        if (digits != 7 || !(a >= 0.001) || static_cast<double>(static_cast<float>(a)) != a) return nullptr;
        const double r = std::fabs(a * 1000 - static_cast<double>(m));
        // Half the 7th digit's unit, times 1000, by the decade a is at least
        // in; the bounds are not binary fractions but 0.5, so never a tie.
        const double bound = a >= 1000 ? 0.5 : a >= 100 ? 0.05 : a >= 10 ? 0.005 : a >= 1 ? 5e-4 : a >= 0.1 ? 5e-5 : a >= 0.01 ? 5e-6 : 5e-7;
        if (!(r < bound)) return nullptr;
    }
    if (value < 0) *out++ = '-';
    out = WriteWhole(out, m / 1000);
    std::uint32_t frac = static_cast<std::uint32_t>(m % 1000);
    if (frac == 0) return out;   // a single-precision value rounding to a whole
    int places = 3;
    while (frac % 10 == 0) {
        frac /= 10;
        --places;
    }
    *out++ = '.';
    for (int i = places - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return out + places;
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
    if (char* end = ShortDecimal(buf, value, digits)) return static_cast<std::size_t>(end - buf);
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
    out = WriteStrForm(out, value, Precision::Double);
    *out++ = ' ';
    return out;
}

void AppendPrintNumber(std::string& out, double value) {
    char buf[48];
    out.append(buf, WritePrintNumber(buf, value));
}

char* WriteStrForm(char* out, double value, Precision precision) {
    int digits = 15;
    if (precision == Precision::Single) {
        value = static_cast<double>(static_cast<float>(value));
        digits = 7;
    }
    char buf[48];
    const std::size_t n = WriteGeneralForm(buf, value, digits);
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
    return out + (end - s);
}

std::string StrForm(double value, Precision precision) {
    char buf[48];
    return std::string(buf, WriteStrForm(buf, value, precision));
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
