#pragma once
// The rules that turn a value into a colour class, a label or a text in the
// plan tools: velocity and depth classes, invert bands, zone divisors, the
// as-built diameter comparison, grid column labels, sheet names, length
// texts and the threshold of the length check. No drawing here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvo::plan {

// Colour of the velocity class of Vd (m/s): 1 below 0.3, then 2..7 at 0.3,
// 0.6, 1, 1.5, 2 and 3. A value that is not a number gives 1.
int VelocityColour(float vd);
// Colour of the depth class of d (m): 1 below 2, 2..7 at 2, 3, 4, 5, 6, 7.
int DepthColour(float depth);
// Colour of the invert band of x above the base level b: 21 at or below b,
// then 151, 6, 5, 4, 3, 2 for each 5 m up to b + 30, 1 above.
int InvertBandColour(double x, double b);
// Colour of a zone number: the largest divisor k of 1..9 picks 1..7, 141, 151.
int ZoneColour(std::int64_t zone);
// Colour of the as-built comparison: 6 without as-built data or for an
// as-built diameter of 0, 21 when larger than the design, 151 when smaller
// (and above 0), else 1.
inline constexpr int kAsBuiltLarger = 21;
inline constexpr int kAsBuiltSmaller = 151;
int AsBuiltDiaColour(bool hasAsBuilt, double asBuilt, double design);

// Grid column label of index k, as spreadsheet columns are lettered: "A"
// to "Z" for 0..25, "AA" (26), "AZ" (51), "BA" (52), "ZA" (676), "ZZ" (701),
// then "AAA"; a negative index gives "-" and the label of its magnitude less
// one, so no label repeats.
std::string ColumnLabel(std::int64_t k);
// Name prefix of generated row i: "*A", "*B", ... while the sheets per row
// are fewer than 26, else "*3-". Rows whose letter would leave printable
// ASCII take the numbered form too.
std::string SheetRowPrefix(std::int64_t row, double sheetsPerRow);

// A plan length rounded to hundredths (halves to even) with at most two
// decimals and no trailing zeros: 7.456 -> "7.46", 12.3 -> "12.3", 20.001 -> "20".
std::string LengthText(double length);
// Whether a text has that form (digits with at most one point): what Set
// Length wrote, as against other texts on its layer.
bool IsLengthText(std::string_view text);

// The decimal number at the start of a text: leading blanks skipped, "."
// as the point, reading stops where the number cannot go on; 0 when the
// text does not start with a number.
double LeadingDecimal(std::string_view text);
// The number a whole text holds (blanks around it and a leading '+'
// allowed); nothing for any other text, an empty one or one past the
// range of a double.
std::optional<double> WholeTextNumber(std::string_view text);

// The Value box of the length check: ">n" marks lines of n and longer,
// "<n" lines of n and shorter; any other first character marks nothing.
struct LengthRule {
    char rule = 0;        // '>', '<' or 0
    double limit = 0;     // n, read from the text after its first character
    std::string rest;     // the text after its first character, as typed
};
LengthRule ReadLengthRule(std::string_view valueText);
// Whether a line of plan length L is marked under the rule.
bool LengthMarked(const LengthRule& rule, double length);

// A number in its general decimal form with up to 7 (single) or 15
// significant digits, no leading blank: 7.5, 12, -3.25.
std::string GeneralNumber(double value, bool single);

}  // namespace talvo::plan
