#pragma once
// The design checked against its own criteria after Solve and Qsolve: every
// line whose result breaks one is logged by its manhole names with the value
// and the limit, and marked in the drawing. The design values are not
// touched: an engineer decides what to change.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "model/package_inflows.h"

namespace talvo::engine {

// Error marker colours of the criteria.
inline constexpr int kMarkOverCapacity = 1;
inline constexpr int kMarkDepthRatio = 6;
inline constexpr int kMarkVelocity = 30;
inline constexpr int kMarkCover = 4;
inline constexpr int kMarkNoSize = 1;
inline constexpr int kMarkNoGround = 5;
inline constexpr int kMarkSlope = 2;
inline constexpr int kMarkUphill = 3;
inline constexpr int kMarkPeriod = 140;
inline constexpr int kMarkNoOutlet = 1;   // as Edit marks a line no outlet reaches

enum class Criterion {
    OverCapacity,
    DepthRatio,
    Velocity,
    SlopeBelowMinimum,
    Cover,
    CrownAboveGround,
    NoSize,
    NoGround,
    ZeroLength,
    DivisionFailed,
    UphillJunction,
    PeriodWithoutRain,
    NoRainfall,   // catchment drains to the line, but its rain figures give no intensity
    NoFall   // an existing line laid flat or rising: no flow by gravity
};

struct CriterionBreak {
    std::int32_t line = 0;
    Criterion criterion = Criterion::NoSize;
    LineEnd end = LineEnd::Start;
    double value = 0;
    double limit = 0;
    std::string text;   // the log line: "Criteria: " and the named break
    // The break named by its line, as the log line has it after "Criteria: ".
    std::string Named() const;
};

struct CriteriaReport {
    std::vector<CriterionBreak> breaks;
    std::int32_t linesBroken = 0;
    // The breaks of the lines over their full-bore capacity and of those
    // without a size, in line order (indices into breaks), for a refusal to
    // count and name them.
    std::vector<std::size_t> overloadedAt, withoutSizeAt;
    // Lines whose minimum depth is 0: the method lets their crowns lie at
    // ground level, which breaks nothing but is seldom meant.
    std::vector<std::int32_t> withoutCover;
    // Lines of a package designed alone that receive a line of another
    // package: the design leaves that flow out, or carries it as the added
    // inflow typed for it.
    model::ReceivingLines receivingOtherPackages;
    // Lines that carry an added inflow and receive a loaded line of another
    // package: an inflow typed for that line's flow counts it twice.
    std::int32_t inflowBesidePackages = 0;
    // Lines that end where no line continues and no outlet block stands:
    // their flow leaves the network there (outlet_reach.h).
    std::vector<std::int32_t> reachingNoOutlet;
    // The project's intensity formula is none the design knows: no line's
    // intensity was worked out, and every line counts as broken.
    bool formulaUnknown = false;
};

// A break of a pipe or canal line's criteria, without its text.
struct PipeBreak {
    Criterion criterion = Criterion::NoSize;
    LineEnd end = LineEnd::Start;
    double value = 0;
    double limit = 0;
};

struct PipeBreaks {
    std::array<PipeBreak, 5> at{};
    int count = 0;
    const PipeBreak* begin() const { return at.data(); }
    const PipeBreak* end() const { return at.data() + count; }
    // A bit for each break's criterion and end.
    std::uint32_t Bits() const;
};

// The criteria of a pipe line (not a canal) as its records stand, none
// where no table row serves its size (the check names that apart): its
// size, slope and flow decide capacity, y/D, velocity and an existing
// line's minimum slope; its levels decide the cover at each end. The check
// names these; the design makes no pipe flatter into one it did not break.
// Both leave the records and the current n as they were. `withinDepth`:
// the hydraulics that placed the line's flow have just found it below its
// size's depth limit, which it then holds, and its capacity with it.
PipeBreaks PipeHydraulicBreaks(Engine& e, std::int32_t i, bool withinDepth = false);
void AddPipeCoverBreaks(Engine& e, std::int32_t i, PipeBreaks& out);

// The criteria of a canal line as its records stand, none where no table
// row serves its width: its depth ratio y/b and velocity against its row's
// limits, and the cover over its top (bed and canal height) against its
// own minimum depth at both ends, the downstream end only where no drops
// take the ground's fall.
PipeBreaks CanalBreaks(Engine& e, std::int32_t i);

// A line without a size of its table (none, or one beyond the table's
// last row), and the check's words for it.
bool WithoutSize(Engine& e, std::int32_t i);
std::string WithoutSizeText(Engine& e, std::int32_t i);

// Checks every loaded line; with `report` on, logs each break, marks it,
// names the lines without minimum cover, the lines that receive a line of
// another package and the lines whose flow reaches no outlet, and ends with
// the summary line, which never says that all lines hold over the last. A
// line of zero length, or one whose design divided by zero in this command
// (Engine::divisionFailed), breaks the criteria. A pipe at its full-bore
// capacity runs full (y/D 1); an existing pipe laid below its size's
// minimum slope breaks that minimum; a canal is judged by CanalBreaks; a
// line leaving its upstream manhole above the downstream invert of a line
// entering it (water would flow uphill) breaks the junction, unless it is a
// lift ("L"). An existing line laid flat (typed without a slope) or rising
// carries no flow by gravity: named once, as over its capacity where it has
// a size and a flow, and judged on nothing else of its hydraulics. A line whose
// return period is neither of the project's keeps an intensity the design
// did not work out, and breaks the criteria; so does every line when the
// project's intensity formula is unknown (named once).
CriteriaReport CheckDesignCriteria(Engine& e, bool report = true);

// Logs what line `from` and each line below it to the outlet break, as the
// check after Solve names it, after a re-design from that line; without
// marks or summary. Returns how many of those lines break a criterion.
std::int32_t NameBreaksFrom(Engine& e, std::int32_t from);

// The summary line of a report.
std::string CriteriaSummary(const CriteriaReport& r);

// Logs each line that carries an added inflow besides the flow of a loaded
// line of another package, with both flows, for a run that stops before its
// check: such a flow counted twice may be why it stopped. Returns the clause
// that counts them ("" for none), as the check's summary words it.
std::string NameInflowsBesidePackages(Engine& e);

}  // namespace talvo::engine
