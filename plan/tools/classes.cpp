/*
 * Sorts plan values into colour numbers, and converts lengths, sheet positions and typed numbers
 * to or from text. Each function works from its arguments alone; the one sequence is that
 * ReadLengthRule makes the rule which LengthMarked then applies. In the colour functions the order
 * of the tests decides the result.
 */
#include "plan/tools/classes.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::plan {

int VelocityColour(float vd) {
    // NaN fails every < test and would fall through to 7, so it is caught here.
    if (std::isnan(vd) || vd < 0.3f) return 1;
    if (vd < 0.6f) return 2;
    if (vd < 1.0f) return 3;
    if (vd < 1.5f) return 4;
    if (vd < 2.0f) return 5;
    if (vd < 3.0f) return 6;
    return 7;
}

int DepthColour(float depth) {
    if (std::isnan(depth) || depth < 2.0f) return 1;
    // Depth 4.5 first passes at k = 5 and gets colour 4.
    for (int k = 3; k <= 7; ++k)
        if (depth < static_cast<float>(k)) return k - 1;
    return 7;
}

int InvertBandColour(double x, double b) {
    if (x <= b) return 21;
    static constexpr int kBands[] = {151, 6, 5, 4, 3, 2};
    // Bands are 5 wide and include their upper bound: with b = 10, 20 gets colour 6 and 20.1 gets
    // 5.
    for (int k = 1; k <= 6; ++k)
        if (x <= b + 5.0 * k) return kBands[k - 1];
    return 1;
}

int ZoneColour(std::int64_t zone) {
    static constexpr int kColours[] = {1, 2, 3, 4, 5, 6, 7, 141, 151};
    int colour = 1;
    // The largest divisor up to 9 wins: zone 12 ends at k = 6, and zone 0 at k = 9.
    for (int k = 1; k <= 9; ++k)
        if (zone % k == 0) colour = kColours[k - 1];
    return colour;
}

int AsBuiltDiaColour(bool hasAsBuilt, double asBuilt, double design) {
    if (!hasAsBuilt) return 6;
    if (asBuilt > design) return kAsBuiltLarger;
    // Zero is kept out of this class, so an as-built 0 against a design of 200 falls to colour 6.
    if (asBuilt > 0 && asBuilt < design) return kAsBuiltSmaller;
    if (asBuilt == 0) return 6;
    return 1;
}

std::string ColumnLabel(std::int64_t k) {
    // Adding 1 before negating stays in range even for the smallest integer; -1 gives "-A".
    if (k < 0) return "-" + ColumnLabel(-(k + 1));
    // Letters as spreadsheet columns count them: 0 "A", 26 "AA", 676 "ZA".
    std::string s;
    std::uint64_t n = static_cast<std::uint64_t>(k) + 1;
    while (n > 0) {
        // No letter stands for zero, so each round first takes 1 off: k = 26 starts at n = 27,
        // gives A and leaves 1, which gives A again.
        --n;
        s.insert(s.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return s;
}

std::string SheetRowPrefix(std::int64_t row, double sheetsPerRow) {
    // Letters up to "~" stay printable and distinct; rows beyond take numbers.
    if (sheetsPerRow < 26 && row >= 1 && row <= 126 - 64) return std::string("*") + static_cast<char>(64 + row);
    return "*" + std::to_string(row) + "-";
}

std::string LengthText(double length) {
    const double hundredths = common::RoundHalfEven(length * 100.0);
    return common::PlainForm(hundredths / 100.0, common::Precision::Double);
}

bool IsLengthText(std::string_view text) {
    int digits = 0, points = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

double LeadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    text.remove_prefix(i);
    // from_chars accepts no leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

std::optional<double> WholeTextNumber(std::string_view text) {
    text = common::Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Text left over after the number is refused, so "12.5 m" gives nothing here but 12.5 in
    // LeadingDecimal; isfinite turns away "inf", which from_chars reads.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

LengthRule ReadLengthRule(std::string_view valueText) {
    LengthRule r;
    if (valueText.empty()) return r;
    // ">25" gives rule '>', rest "25" and limit 25.
    r.rest = std::string(valueText.substr(1));
    r.limit = LeadingDecimal(r.rest);
    if (valueText.front() == '>' || valueText.front() == '<') r.rule = valueText.front();
    return r;
}

bool LengthMarked(const LengthRule& rule, double length) {
    // The limit itself is marked in both directions.
    if (rule.rule == '>') return length >= rule.limit;
    if (rule.rule == '<') return length <= rule.limit;
    return false;
}

std::string GeneralNumber(double value, bool single) {
    return common::PlainForm(value, single ? common::Precision::Single : common::Precision::Double);
}

}  // namespace talvo::plan
