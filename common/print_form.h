#pragma once
// How numbers are written into drawing texts and text files, in the forms
// that stored drawings and reports already carry: the Str form
// (a sign position, then the shortest form, no zero before the point), the
// plain form of its text conversion, print zones of 14 columns, and
// fixed-length text fields.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo::common {

// Single-precision values print with up to 7 significant digits, doubles
// with up to 15; beyond that, or below 0.0001, in E notation ("1E+15",
// "1.5E-05", "1.234568E+07").
enum class Precision { Single, Double };

// The Str form: a blank before a non-negative number, "-" otherwise, no zero
// before the point: 12 -> " 12", 0.57 -> " .57", -2.5 -> "-2.5", 0 -> " 0".
std::string StrForm(double value, Precision precision = Precision::Single);
// The same written at `out` (room for 48 chars); returns the end.
char* WriteStrForm(char* out, double value, Precision precision = Precision::Single);

// The plain text conversion: no blank, a zero before the point:
// 0.25 -> "0.25", -0.5 -> "-0.5", 15 -> "15".
std::string PlainForm(double value, Precision precision = Precision::Double);

// A number as a Print statement writes it into a text file: the Str form
// followed by one blank (0.5 -> " .5 ", -3 -> "-3 ").
std::string PrintNumberText(double value, Precision precision = Precision::Single);

// The general form of `value` with `digits` (1..17) significant digits,
// as printf's %.*G writes it, into `buf` (at least 40 chars); returns the
// length. Values from 0.0001 up to the E-notation limit take an exact
// integer path; the rest, and exact ties, go through std::to_chars.
std::size_t WriteGeneralForm(char* buf, double value, int digits);

// The print form of a double (PrintNumberText with Precision::Double)
// appended to `out`, without a temporary string.
void AppendPrintNumber(std::string& out, double value);
// The same written at `out` (room for 48 chars); returns the end.
char* WritePrintNumber(char* out, double value);

inline constexpr std::size_t kPrintZoneWidth = 14;

// Column (counted from 0) where the next print zone starts for an item
// printed at `column`: the start of the zone after the one holding it.
inline constexpr std::size_t NextPrintZone(std::size_t column) {
    return (column / kPrintZoneWidth + 1) * kPrintZoneWidth;
}

// One line of a report file built as a Print statement builds it:
// items joined without separators, Zone() for the "," separator.
class PrintLine {
public:
    PrintLine& Text(std::string_view text) { line_.append(text); return *this; }
    PrintLine& Number(double value, Precision precision = Precision::Single) {
        line_.append(PrintNumberText(value, precision));
        return *this;
    }
    // Pads with blanks to the start of the next print zone.
    PrintLine& Zone() { line_.resize(NextPrintZone(line_.size()), ' '); return *this; }
    const std::string& str() const { return line_; }

private:
    std::string line_;
};

// A fixed-length text field of `length` characters assigned `text`:
// left-aligned, cut on the right, padded with blanks.
std::string FitFixed(std::string_view text, std::size_t length);

// A fixed-length field never assigned: `length` NUL characters.
inline std::string FreshFixed(std::size_t length) { return std::string(length, '\0'); }

}  // namespace talvo::common
