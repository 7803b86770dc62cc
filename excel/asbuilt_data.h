#pragma once
// The as-built record of a network line in the drawing: XData of application
// "ASBILT", 20 items after the name, the values the line was laid with.

#include "cad/xdata.h"
#include "model/records.h"

namespace talvo::excel {

inline constexpr const char* kAsBuiltApp = "ASBILT";

// The group as the synchronisation writes it from a line record: the
// manhole names (8 characters), length, diameter, slope, ground levels and
// upstream invert; every spare item 0.
cad::XDataList AsBuiltXData(const model::SewerLine& line);

}  // namespace talvo::excel
