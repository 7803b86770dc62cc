#pragma once
// The leading-number reading of text: how the program turns table edits,
// attribute values, option numbers and package codes into numbers.

#include <optional>
#include <string_view>

namespace talvo::common {

// Reads the number at the start of `text`; never fails.
// - Blanks, tabs and line feeds are skipped wherever they stand ("1 2.5" is 12.5).
// - Decimal form: optional sign, digits, at most one point (always "."),
//   optional exponent "E" or "e" with optional sign and digits.
// - "&H" / "&O" (either case) read hexadecimal / octal digits. Up to four
//   hex digits (six octal, below 0x10000) give a 16-bit signed value
//   ("&HFFFF" is -1), longer ones a 32-bit signed value; digits past 32
//   bits are not read.
// - Reading stops at the first character that cannot continue the number;
//   text without a leading number gives 0, and so does a number beyond the
//   range of a double.
double ReadLeadingNumber(std::string_view text);

// The number when the whole text is one decimal number as ReadLeadingNumber
// reads it (sign, digits, at most one point, an exponent with its digits),
// with blanks, tabs and line feeds only at its ends; ReadLeadingNumber then
// gives the same value. nullopt for an empty text, for anything left after
// the number ("1.2m", "1,5", "1 2"), for the "&H" and "&O" forms and for a
// number beyond the range of a double.
std::optional<double> ReadWholeNumber(std::string_view text);

}  // namespace talvo::common
