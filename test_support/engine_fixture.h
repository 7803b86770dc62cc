#pragma once
// Small projects built directly as records for the engine's tests.

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/services.h"
#include "model/project_data.h"

namespace talvo::engine::testing {

struct LineSpec {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double grUp = 100, grDown = 99;
    double area = 0;          // ha
    std::string status = "";
    std::string conduit = "";
    std::string st1 = "", st2 = "", lat = "";
};

// A project of up to `capacity` lines with the diameter table 200, 250, 300
// and 400 mm (n 0.013, minimum slopes 0.004, 0.003, 0.0025, 0.002, depth
// limit 0.8, velocity limit 3), one canal row set, run-off coefficient 0.5,
// area factor 1 and a constant intensity of 100 mm/h.
class Project {
public:
    explicit Project(std::int32_t capacity = 16);

    // Appends a line; returns its number.
    std::int32_t Add(const LineSpec& spec);
    model::SewerLine& Line(std::int32_t i) { return data.SewerLines[static_cast<std::size_t>(i)]; }
    model::LineResult& Result(std::int32_t i) { return data.LineResults[static_cast<std::size_t>(i)]; }
    model::LineLink& Link(std::int32_t i) { return data.LineLinks[static_cast<std::size_t>(i)]; }
    void SetDiaRow(std::int32_t k, double dia, double minSlope, double n = 0.013, double maxHD = 0.8,
                   double maxVel = 3);
    // The log of the commands run on the project, a line each, and whether
    // a line of it holds `part`.
    std::string Log() const;
    bool Logged(const std::string& part) const;

    model::ProjectData data;
    MemoryServices mem;
    Engine engine{data, mem.services};
};

}  // namespace talvo::engine::testing
