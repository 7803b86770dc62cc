#pragma once
// Design of one line and the walk downstream: time of concentration,
// rainfall intensity, design flow, then the pipe or canal step, repeated
// until the velocity settles; the walk goes on while every other line
// entering the next junction is designed.

#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "engine/option_code.h"

namespace talvo::engine {

// Designs `line` and walks on. On return `line` holds the last line
// designed when the walk stopped at a junction that waits for another line,
// 0 when it passed an outlet, or the line being designed when the call
// ended on an error.
void SolveLine(Engine& e, std::int32_t& line);

// Gives a line without return period, inlet time or run-off coefficient
// those of the project; true when it lacked any.
bool FillLineDefaults(const model::ProjectSettings& p, model::SewerLine& s);

// Time of concentration at a line's upstream junction: the one value a
// design reads of the times of the lines entering it. `in` tells of those
// lines, k = 0 the main one, 1 and 2 its sides: Line(k) (0: none), Time(k),
// and MainArea(), the main one's total area.
template <class Entering>
double JunctionTime(const model::SewerLine& s, const Entering& in) {
    const std::int32_t u = in.Line(0);
    double start = in.Time(0);
    if (u == 0 || in.MainArea() == 0) start = s.InletTime;
    double given = 0;
    if (NumberAfter(s, 'T', given)) start = given;
    if (u > 0) {
        for (int k : {1, 2})
            if (in.Line(k) > 0 && in.Time(k) > start) start = in.Time(k);
    }
    return start;
}

// JunctionTime from the records of line i's junction.
double StartTime(Engine& e, std::int32_t i);

// The flow a design raises its line's own flow to, for the lines entering
// its junction (`in` as for JunctionTime, with Flow(k)). The design takes
// each one in turn that is above the flow so far, the main one's first
// (DesignLine): without a flow that is not a number among them, that comes
// to taking their largest, the first of equal ones, when it is above. False
// when a flow is not a number: then each one counts.
template <class Entering>
bool JunctionFlow(const Entering& in, float& flow) {
    float largest = in.Flow(0);
    if (std::isnan(largest)) return false;
    if (in.Line(0) > 0) {
        for (int k : {1, 2}) {
            if (in.Line(k) <= 0) continue;
            const float f = in.Flow(k);
            if (std::isnan(f)) return false;
            if (f > largest) largest = f;
        }
    }
    flow = largest;
    return true;
}

// JunctionFlow from the records of line i's junction.
bool JunctionFlowOf(Engine& e, std::int32_t i, float& flow);

// The box (and log line) of a line whose storm's intensity curve is out of
// order, with the plain sentence that names it by its manholes.
void RunoffDataError(Engine& e, std::int32_t i);

struct DesignPasses;

// A design that sets its line's time (design mode, or a check working out
// a time no design left) reads the junction time only for each pass's
// time of concentration, and that time only for the pass's intensity. So
// where a design's passes, replayed from `start` with the velocities they
// took, find each the intensity it found, designing again gives the same
// values but the time: `time`, the last pass's. False, with the records
// and settings as they were, where an intensity differs or a pass would
// fail (the design then says why).
bool RetimedDesign(Engine& e, std::int32_t i, double start, const DesignPasses& passes, float& time);

// SolveLine on a copy of the line number.
void SolveFrom(Engine& e, std::int32_t line);

}  // namespace talvo::engine
