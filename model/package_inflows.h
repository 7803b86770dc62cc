#pragma once
// A construction package designed alone leaves out the flow of the lines of
// other packages that enter it: the load gives those lines no area or
// run-off. These are the lines that receive such a line, for the log to
// name, so that the engineer types the flow as the added inflow.

#include <cstdint>
#include <string>
#include <vector>

#include "model/project_data.h"

namespace talvo::model {

struct PackageInflow {
    std::int32_t line = 0;      // the loaded line that receives it
    std::int32_t outside = 0;   // the line of another package: its OutsideLines index

    friend bool operator==(const PackageInflow&, const PackageInflow&) = default;
};

// Every loaded line whose upstream end meets the downstream end of an
// outside line (within 0.1 in x and in y, as the network connection joins
// ends), by line, then by outside line. None after a load of "All".
std::vector<PackageInflow> InflowsFromOtherPackages(const ProjectData& data);

// The log line of one: "line 1030-1029 receives 1031-1030 of package 1: its
// flow is not part of this package's design (type it as the added inflow of
// 1030-1029)".
std::string PackageInflowText(const ProjectData& data, const PackageInflow& inflow);

// The number of lines that receive one.
std::int32_t LinesReceivingOtherPackages(const std::vector<PackageInflow>& inflows);

}  // namespace talvo::model
