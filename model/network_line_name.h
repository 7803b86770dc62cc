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

// "line 12 (A12-A13)" from line record 12, "?" for a missing name.
std::string NameOfLineRecord(const SewerLine& s, std::int64_t line);

// "(1234.56, 789.01)": plan coordinates to the centimetre.
std::string PlanPointText(const cad::Point3& p);

}  // namespace talvo::model
