#pragma once
// Design routines of the engine that the field catalogue calls for its
// computed columns. The engine sits above the model, so it installs them here
// (engine's InstallDesignHooks); an empty hook makes its field write nothing.
// Line numbers are indexes of ProjectData::SewerLines.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace talvo::model {

struct ProjectData;

// Lengths of one line in the eight depth classes, and its end depths.
struct DepthSplit {
    std::array<double, 8> Len{};
    double DMin = 0;
    double DMax = 0;
};

struct DesignHooks {
    // CalcLineHydraulics(Q, V, line, S, D, yD): Q, V, S, D, yD by reference;
    // the caller passes the record's own Qd, Vd, Slope, Dia and writes them back.
    std::function<void(ProjectData&, double& q, double& v, std::int32_t line,
                       double& s, double& d, double& yd)> CalcLineHydraulics;
    // CalcPartialFlowAngle(Q, nratio, line): theta in radians, or no value.
    std::function<std::optional<double>(ProjectData&, double q, double& nratio,
                                        std::int32_t line)> CalcPartialFlowAngle;
    // CalcFullFlowRatio(Q, line): Q / full-bore capacity, or no value (canal, no row, ...).
    std::function<std::optional<double>(ProjectData&, double q, std::int32_t line)> CalcFullFlowRatio;
    // CalcSelfCleansingSlope(line): slope m/m, or no value.
    std::function<std::optional<double>(ProjectData&, std::int32_t line)> CalcSelfCleansingSlope;
    // SplitPipeLengthByDepth(line, len1..len8, dmin, dmax); no value for a
    // line without size, which no table row serves.
    std::function<std::optional<DepthSplit>(ProjectData&, std::int32_t line)> SplitPipeLengthByDepth;
    // CalcLineCost(line): whole cost; 0 after its "Cost Error" message; no
    // value when it cannot be formed (a line without size, of no length, ...).
    std::function<std::optional<std::int32_t>(ProjectData&, std::int32_t line)> CalcLineCost;
};

}  // namespace talvo::model
