#pragma once
// Whether a value given for a single-precision record is the record's own,
// and how a log shows two values that differ.

#include <string>
#include <utility>

namespace talvo::common {

// The significant digits a single-precision record holds through any
// decimal text (FLT_DIG): digits below them are the noise of a value worked
// out in single or double precision.
inline constexpr int kRecordDigits = 6;

// Whether `a` and `b` are one value at a record's precision: within half a
// unit of their sixth significant digit ("0.0021333" and "0.00213330004",
// "300" and "300.0004").
bool SameRecordValue(double a, double b);

// The same for a distance in metres (a level, a length, a coordinate),
// which a survey gives to the millimetre: within half a millimetre, and a
// step of a single-precision number of their size, which a value rounded to
// the millimetre may lie further off once it is one. "0.9299996" (a level
// worked out in single precision) and "0.93", 118.175003 and 118.174995 are
// one level; 1234.567 and 1234.568 are two.
bool SameDistance(double a, double b);

// `a` and `b` as a log shows a change from one to the other: their
// single-precision plain forms, with more significant digits where those
// read alike, so that the two texts differ whenever the values do.
std::pair<std::string, std::string> DistinctPlainForms(double a, double b);

// The same with at least `decimals` decimals, and down to the first digit
// of their difference ("118.17" to "118.20"; 118.1747 and 118.1753 as
// "118.1747" to "118.1753", never "118.17" to "118.18"), no blank before
// them.
std::pair<std::string, std::string> DistinctFixedForms(double a, double b, int decimals);

}  // namespace talvo::common
