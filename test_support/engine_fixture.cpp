/*
 * Fills the project with small tables and settings, to which tests then add lines one by one. The
 * constructor sizes the line arrays first, as Add only takes the next number and writes into that
 * slot. Table rows and lines count from 1, and measures given as double are stored as float.
 */
#include "test_support/engine_fixture.h"

#include <cmath>

namespace talvo::engine::testing {

Project::Project(std::int32_t capacity) {
    // Add does not enlarge these arrays, so a test must ask here for as many lines as it will add.
    data.AllocateLines(capacity, capacity);
    data.SolveMode = "D";
    data.DiaCount = 4;
    SetDiaRow(1, 200, 0.004);
    SetDiaRow(2, 250, 0.003);
    SetDiaRow(3, 300, 0.0025);
    SetDiaRow(4, 400, 0.002);
    data.CanalCount = 2;
    data.CanalTable[1] = {};
    data.CanalTable[1].BedWidth = 0.5f;
    data.CanalTable[1].MinSlope = 0.0005f;
    data.CanalTable[1].MaxVel = 3;
    data.CanalTable[1].N = 0.02f;
    data.CanalTable[1].MaxHB = 1.5f;
    data.CanalTable[1].FreeBoard = 0.2f;
    data.CanalTable[1].MinDepth = 1.0f;
    data.CanalTable[1].BaseDepth = 1.0f;
    // Copied once row 1 is complete: the second canal differs only in being 1.0 wide instead of
    // 0.5.
    data.CanalTable[2] = data.CanalTable[1];
    data.CanalTable[2].BedWidth = 1.0f;
    model::ProjectSettings& p = data.Settings;
    p.CValue = 0.5;
    p.AreaCoef = 1;
    p.InletTime = 10;
    p.IntensityFormula = 0;
    p.Rain1 = {2, 5, 0, 0, 100, 60, 0, 0, 100};
    p.Rain2 = {10, 5, 0, 0, 150, 60, 0, 0, 150};
    p.NVariable = "N";
    for (int k = 1; k <= 5; ++k) p.DepthFactors[static_cast<std::size_t>(k)] = 1;
    p.WaterFactor = 1;
}

void Project::SetDiaRow(std::int32_t k, double dia, double minSlope, double n, double maxHD, double maxVel) {
    model::DiaRow& r = data.DiaTable[static_cast<std::size_t>(k)];
    // Cleared first, so a row set again keeps nothing of its former values. DiaCount is left
    // alone; whoever adds a row beyond it must raise it too.
    r = {};
    r.Dia = static_cast<float>(dia);
    r.MinSlope = static_cast<float>(minSlope);
    r.N = static_cast<float>(n);
    r.MaxHD = static_cast<float>(maxHD);
    r.MaxVel = static_cast<float>(maxVel);
    r.BaseDepth = 2;
}

std::int32_t Project::Add(const LineSpec& spec) {
    const std::int32_t i = ++data.LineCount;
    model::SewerLine& s = Line(i);
    s.X1 = static_cast<float>(spec.x1);
    s.Y1 = static_cast<float>(spec.y1);
    s.X2 = static_cast<float>(spec.x2);
    s.Y2 = static_cast<float>(spec.y2);
    // The plan length rounded to a whole number, ground levels not counted: from 0,0 to 30,40.4 is
    // 50.32 and becomes 50.
    s.Len = static_cast<float>(std::nearbyint(std::hypot(spec.x2 - spec.x1, spec.y2 - spec.y1)));
    s.GrUp = static_cast<float>(spec.grUp);
    s.GrDown = static_cast<float>(spec.grDown);
    s.AreaSub = static_cast<float>(spec.area);
    s.Status = spec.status;
    s.Conduit = spec.conduit;
    // An upstream station without a name is called after the line's number, "M3" for the third.
    // The downstream name stays empty when none is given.
    s.St1 = spec.st1.empty() ? "M" + std::to_string(i) : spec.st1;
    s.St2 = spec.st2;
    s.LatName = spec.lat;
    s.Mindep = 1.2f;
    return i;
}

std::string Project::Log() const {
    std::string all;
    for (const std::string& l : mem.reporter.logLines) all += l + "\n";
    return all;
}

bool Project::Logged(const std::string& part) const {
    // Searched line by line, so a part that runs across two lines is not found, though Log would
    // show it.
    for (const std::string& l : mem.reporter.logLines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace talvo::engine::testing
