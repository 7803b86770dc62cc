#pragma once
// Reuse of line designs. A full solve designs every line many times (each
// pass, and each path's walk, goes on down to the outlet), mostly with
// inputs that have not changed since the line's last design. A line's design
// is a function of its own records, the records of the lines entering its
// upstream junction, the minimum depth of the line below, the intensity
// break times, the stop flag, the walk's ground slope and the walk's
// iteration counter (through its comparisons only). When all of these equal
// those of the line's last design, that design's result is taken as it is:
// the same values, flag, Manning n and counter steps as designing again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/line_steps.h"

namespace talvo::engine {

struct UpstreamView {
    std::int32_t line = 0;
    model::SewerLine record;
    model::LineResult result;
    std::int32_t up2 = 0, up3 = 0;

    friend bool operator==(const UpstreamView&, const UpstreamView&) = default;
};

struct DesignInput {
    model::SewerLine line;
    model::LineResult result;
    model::LineLink link;
    std::array<UpstreamView, 3> upstream;
    std::int32_t down = 0;
    float downMindep = 0;
    double intTc1 = 0, intTc2 = 0;
    std::string stopFlag;
    double groundSlope = 0;

    friend bool operator==(const DesignInput&, const DesignInput&) = default;
};

struct DesignOutput {
    model::SewerLine line;
    model::LineResult result;
    model::LineLink link;
    double intTc1 = 0, intTc2 = 0;
    std::string stopFlag;
    double currentN = 0;
    double canalSideSlope = 0;
    double groundSlope = 0;
    int counterSteps = 0;
};

struct DesignMemo {
    bool valid = false;
    DesignInput input;
    int counterLow = 0, counterHigh = 0;
    DesignOutput output;
};

struct DesignMemos {
    std::vector<DesignMemo> byLine;
};

DesignInput CaptureInput(Engine& e, const LineWalk& w);
DesignOutput CaptureOutput(Engine& e, const LineWalk& w, int counterSteps);
void ApplyOutput(Engine& e, LineWalk& w, const DesignOutput& out);

// The memo of line w.line when it holds a design for exactly the inputs the
// line has now.
const DesignMemo* FindDesign(Engine& e, const LineWalk& w);
void KeepDesign(Engine& e, const LineWalk& w, DesignInput input, DesignOutput output);

}  // namespace talvo::engine
