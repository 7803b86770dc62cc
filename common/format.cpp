#include "common/format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/rounding.h"

namespace talvo::common {

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint32_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// `a` / 10^D with exactly D decimals at `out`; returns the end. D is a
// constant so that the divisions by 10^D become multiplications; the
// digits go two at a time from the table of 00..99.
template <int D>
char* PutScaled(char* out, std::uint32_t a) {
    std::uint32_t whole = a / kPow10[D];
    std::uint32_t frac = a % kPow10[D];
    // Digits of the whole part from its bit length: log10(2) ~ 1233 / 4096
    // gives the count or one more; `| 1` lets 0 count one digit.
    const int t = ((32 - std::countl_zero(whole | 1)) * 1233) >> 12;
    const int len = t + 1 - ((whole | 1) < kPow10[t] ? 1 : 0);
    char* p = out + len;
    for (; whole >= 100; whole /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + (whole % 100) * 2, 2);
    }
    if (whole >= 10)
        std::memcpy(p - 2, kPairs + whole * 2, 2);
    else
        p[-1] = static_cast<char>('0' + whole);
    out += len;
    if constexpr (D > 0) {
        *out = '.';
        p = out + 1 + D;
        for (int left = D; left >= 2; left -= 2) {
            p -= 2;
            std::memcpy(p, kPairs + (frac % 100) * 2, 2);
            frac /= 100;
        }
        if constexpr (D % 2 == 1) p[-1] = static_cast<char>('0' + frac);
        out += 1 + D;
    }
    return out;
}

}  // namespace

char* WriteFixed(char* out, double value, int decimals) {
    static constexpr double kScale[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const int d = decimals < 0 ? 0 : decimals;
    if (d > 9) throw std::invalid_argument("WriteFixed: more than 9 decimals");
    const std::int32_t n = RoundToInt32(value * kScale[d]);  // OverflowError past 32 bits
    *out++ = n < 0 ? '-' : ' ';   // "-0.25" keeps its sign
    // The whole part has at most 10 digits and the decimals are below 10^d.
    const auto a = static_cast<std::uint32_t>(n < 0 ? -static_cast<std::int64_t>(n) : n);
    switch (d) {
        case 0: return PutScaled<0>(out, a);
        case 1: return PutScaled<1>(out, a);
        case 2: return PutScaled<2>(out, a);
        case 3: return PutScaled<3>(out, a);
        case 4: return PutScaled<4>(out, a);
        case 5: return PutScaled<5>(out, a);
        case 6: return PutScaled<6>(out, a);
        case 7: return PutScaled<7>(out, a);
        case 8: return PutScaled<8>(out, a);
        default: return PutScaled<9>(out, a);
    }
}

std::string FormatNumber(double value, int decimals) {
    const int d = decimals < 0 ? 0 : decimals;
    if (d <= 9) {
        char buf[24];
        return std::string(buf, WriteFixed(buf, value, d));
    }
    // More decimals than 32 bits hold: |n| / 10^d as a whole part and
    // decimals through the quotient.
    const double scale = PowerOfTen(d);
    const std::int32_t n = RoundToInt32(value * scale);  // OverflowError past 32 bits
    const double v = static_cast<double>(n) / scale;
    const double t = std::trunc(v);
    const auto w = static_cast<std::uint64_t>(std::fabs(t));
    const auto k = static_cast<std::uint64_t>(RoundHalfEven(std::fabs(v - t) * scale));

    char whole[24];
    char frac[24];
    const auto wEnd = std::to_chars(whole, whole + sizeof whole, w).ptr;
    const auto kEnd = std::to_chars(frac, frac + sizeof frac, k).ptr;
    const auto wLen = static_cast<std::size_t>(wEnd - whole);
    const auto kLen = static_cast<std::size_t>(kEnd - frac);
    const auto dLen = static_cast<std::size_t>(d);

    std::string out;
    out.reserve(1 + wLen + (d > 0 ? 1 + std::max(dLen, kLen) : 0));
    out.push_back(n < 0 ? '-' : ' ');   // "-0.25" keeps its sign
    out.append(whole, wLen);
    if (d > 0) {
        out.push_back('.');
        if (kLen < dLen) out.append(dLen - kLen, '0');
        out.append(frac, kLen);
    }
    return out;
}

std::string FormatStation(double distance) {
    std::string s = FormatNumber(distance / 100.0, 2);
    for (char& c : s)
        if (c == '.') c = '+';
    return s;
}

namespace {

// The 24 hues of indices 10..249 in steps of 15 degrees; each channel a
// fraction in quarters of the full level.
struct HueFractions { double r, g, b; };

HueFractions Hue(int h) {
    const double p = (h % 4) / 4.0;
    switch (h / 4) {
        case 0: return {1, p, 0};        // red to yellow
        case 1: return {1 - p, 1, 0};    // yellow to green
        case 2: return {0, 1, p};        // green to cyan
        case 3: return {0, 1 - p, 1};    // cyan to blue
        case 4: return {p, 0, 1};        // blue to magenta
        default: return {1, 0, 1 - p};   // magenta to red
    }
}

std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

}  // namespace

std::uint32_t ConvertAciToRgb(int aci) {
    static constexpr int kBasic[10][3] = {{0, 0, 0},     {255, 0, 0},     {255, 255, 0}, {0, 255, 0},
                                          {0, 255, 255}, {0, 0, 255},     {255, 0, 255}, {255, 255, 255},
                                          {128, 128, 128}, {192, 192, 192}};
    static constexpr int kGreys[6] = {51, 91, 132, 173, 214, 255};
    static constexpr int kLevels[5] = {255, 204, 153, 127, 76};

    if (aci == 256 || aci == 257) return 0xFFFFFF;
    if (aci < 1 || aci > 255) return 0;
    if (aci < 10) return Rgb(kBasic[aci][0], kBasic[aci][1], kBasic[aci][2]);
    if (aci >= 250) {
        const int g = kGreys[aci - 250];
        return Rgb(g, g, g);
    }
    const HueFractions f = Hue((aci - 10) / 10);
    const int offset = aci % 10;
    const double level = kLevels[offset / 2];
    // Odd offsets are the paler tint: each channel halfway towards full.
    const bool tint = (offset % 2) == 1;
    auto channel = [&](double x) { return static_cast<int>(std::floor(level * (tint ? (1 + x) / 2 : x))); };
    return Rgb(channel(f.r), channel(f.g), channel(f.b));
}

SegmentAngle CalcSegmentAngle(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    SegmentAngle a;
    if (dx == 0.0) {
        a.tangent = 0;
        if (dy < 0.0) {
            a.radians = 3 * kPi / 2;
            a.degrees = 270;
        } else {
            a.radians = kPi / 2;
            a.degrees = 90;
        }
        return a;
    }
    a.tangent = dy / dx;
    if (dy < 0.0 && a.tangent > 0.0)
        a.radians = std::atan(a.tangent) + kPi;
    else if (dy < 0.0 && a.tangent < 0.0)
        a.radians = std::atan(a.tangent);
    else if (dy > 0.0 && a.tangent < 0.0)
        a.radians = std::atan(a.tangent) + kPi;
    else if (dx < 0.0 && a.tangent == 0.0)
        a.radians = kPi;
    else
        a.radians = std::atan(a.tangent);
    a.degrees = 180 * a.radians / kPi;
    return a;
}

double CalcPlanDistance(const Point3& p, const Point3& q) {
    const double dx = q[0] - p[0];
    const double dy = q[1] - p[1];
    return std::sqrt(dx * dx + dy * dy);
}

std::string FixedText(double value, int decimals) {
    char text[400];  // room for any double's integer digits
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace talvo::common
