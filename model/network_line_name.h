#pragma once
// How a log line names a network line of the drawing and a point on it, so
// that the engineer finds the line a message is about.

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/entities/line.h"
#include "model/records.h"

namespace talvo::model {

// "line 12 (A12-A13)" from the line's design data, "?" for a missing name;
// "network line 12" when it carries no names yet. `position` is the line's
// place among the network lines.
std::string NameOfNetworkLine(const cad::Line& l, std::int64_t position);

// A manhole name as a message gives it: trimmed, "?" when blank.
std::string ManholeNameText(std::string_view name);

// "A12-A13": a line's two manhole names joined as every message joins them,
// each as ManholeNameText gives it.
std::string ManholePairText(std::string_view up, std::string_view down);

// "A12-A13" from a line record.
std::string LineNamesText(const SewerLine& s);

// "line 12 (A12-A13)" from line record 12, "?" for a missing name.
std::string NameOfLineRecord(const SewerLine& s, std::int64_t line);

// "(1234.56, 789.01)": plan coordinates to the centimetre.
std::string PlanPointText(const cad::Point3& p);

// "line A12-A13 from (10.00, 0.00) to (20.00, 0.00)", or "the line from
// (10.00, 0.00) to (20.00, 0.00)" where its design data names no manhole:
// a line of the drawing as a fault message names it, by what the engineer
// finds in the plan. The names are read as the data holds them, so data
// that a load refuses still names its line.
std::string DrawnLineText(const cad::Line& l);

}  // namespace talvo::model
