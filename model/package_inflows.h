#pragma once
// A construction package designed alone leaves out the flow of the lines of
// other packages that enter it: the load gives those lines no area or
// run-off. These are the lines that receive such a line, for the log to
// name, so that the engineer types the flow as the added inflow; and, once
// every line is loaded, the lines where such a typed inflow would count the
// entering flow a second time, for the log to name with both flows.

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
// 1030-1029, and take that out again before "All" is designed)"; where the
// receiving line carries an added inflow, that the flow is carried as it.
std::string PackageInflowText(const ProjectData& data, const PackageInflow& inflow);

// The lines that receive one, counted once each: those whose added inflow
// carries it, and those whose design leaves it out.
struct ReceivingLines {
    std::int32_t withInflow = 0;
    std::int32_t withoutInflow = 0;
};
ReceivingLines LinesReceivingOtherPackages(const ProjectData& data, const std::vector<PackageInflow>& inflows);

// A loaded line that carries an added inflow and receives a loaded line of
// another package (as after a load of "All"): an inflow typed for the flow
// of that line in a design of the package alone counts it twice.
struct InflowBesidePackage {
    std::int32_t line = 0;       // the receiving line
    std::int32_t entering = 0;   // the loaded line of another package

    friend bool operator==(const InflowBesidePackage&, const InflowBesidePackage&) = default;
};

// Every one, by line, then by entering line, along the downstream links.
std::vector<InflowBesidePackage> InflowsBesideOtherPackages(const ProjectData& data);

// The log line of one, with both flows: "line 1030-1029 receives 1031-1030
// of package 1, which brings 604.0 l/s, and carries an added inflow of
// 549.9 l/s: ...".
std::string InflowBesidePackageText(const ProjectData& data, const InflowBesidePackage& found);

// The number of lines among them, each counted once.
std::int32_t LinesWithInflowBesidePackages(const std::vector<InflowBesidePackage>& found);

}  // namespace talvo::model
