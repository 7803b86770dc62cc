/*
 * Builds the sentences that explain a design error to the engineer. Each one opens with the line's
 * manhole names from LineByManholes, then gives the cause and the place to correct it. The
 * functions only read the records and return text; the line design hands RunoffDataText and
 * DesignDataFaultText to LineMessage.
 */
#include "engine/line_fault_text.h"

#include "common/format.h"
#include "engine/intensity.h"
#include "model/network_line_name.h"

namespace talvo::engine {

namespace {

std::string Level(double v) { return common::FixedText(v, 2); }

}  // namespace

std::string LineByManholes(const model::SewerLine& s) {
    return "line " + model::LineNamesText(s);
}

std::string GroundLevelsDifferText(const model::SewerLine& line, bool atStart, const model::SewerLine& other) {
    // The manhole, ground level and invert must all come from the same end of the line, so atStart
    // picks each of them. An invert of 0 counts as not given, and no comparison with it is
    // written.
    const std::string manhole = model::ManholeNameText(atStart ? line.St1.Content() : line.St2.Content());
    const double level = atStart ? line.GrUp : line.GrDown;
    const double invert = atStart ? line.InvUp : line.InvDown;
    std::string text = LineByManholes(line) + ": the ground level at manhole " + manhole + " is " + Level(level) +
                       " where this line " + (atStart ? "starts" : "ends");
    // A level below the line's own invert is the one typed amiss.
    if (invert > 0 && level < invert) text += ", below its invert " + Level(invert) + ",";
    return text + " and " + Level(other.GrDown) + " where " + LineByManholes(other) +
           " ends: a manhole has one ground level; type it for both lines in the Sewer table's Gr.Elv. columns";
}

std::string RunoffDataText(const model::ProjectSettings& p, const model::SewerLine& s) {
    // RunoffDataError gets here after SetLineIntensity returned false, which takes a matched
    // period, so the storm is 1 or 2 there and not 0.
    const int storm = RainOfPeriod(p, s);
    return LineByManholes(s) + ": its rainfall intensity cannot be read off the intensity curve of storm " +
           std::to_string(storm) +
           ", whose times must rise and intensities fall from point to point: correct the curve in the project "
           "window";
}

std::string LoopText(const model::SewerLine& s) {
    return LineByManholes(s) +
           ": following the lines downstream from it leads back to it, so it has no outlet: check the directions "
           "of the lines around it and run Match again";
}

std::string DesignDataFaultText(const model::SewerLine& s) {
    return LineByManholes(s) +
           ": its design met a value it cannot compute with in the rain data or the canal table: check the "
           "intensity formula in the project window and the Canal table";
}

// The limits in the text are typed out and match the -0.1 and 0.4 tested in RepairMissingSlopes;
// change them together. Slopes show three decimals, the whole per mille that GroundSlopePerMille
// rounds to, so 0.45 reads 0.450.
std::string GroundSlopeText(const model::SewerLine& s, double g, double taken) {
    return LineByManholes(s) + ": its ground slope " + common::FixedText(g, 3) + " (ground levels " + Level(s.GrUp) +
           " and " + Level(s.GrDown) + " over " + Level(s.Len) +
           " m) lies outside -0.100 to 0.400, and the design takes the slope " + common::FixedText(taken, 3) +
           ": check its ground levels and length in the Sewer table";
}

}  // namespace talvo::engine
