/*
 * Compares slopes across a design. NoteGivenSlopes has to run before any slope changes and
 * ReportChangedGivenSlopes afterwards; they share Engine::givenSlopes, which the first rebuilds
 * and the second empties. The design leaves no reason for a raise here, so it is inferred by
 * matching the final slope against the known minimums.
 */
#include "engine/given_slopes.h"

#include <cstdio>
#include <string>

#include "common/print_form.h"
#include "engine/option_code.h"
#include "engine/pipe_choice.h"

namespace talvo::engine {

namespace {

std::string Slope(float v) { return common::PlainForm(v, common::Precision::Single); }

// What made the slope `taken`: the minimum of the line's size, or the
// least slope of every pipe; empty when neither is it.
std::string WhyRaised(Engine& e, const model::SewerLine& s, float taken) {
    char text[96];
    if (IsCanal(s)) {
        // CanalRowFor falls back to the last row for a width it cannot find, so FindCanalRow is
        // asked first; otherwise another width's minimum could be named as this one's.
        if (s.Dia > 0 && model::FindCanalRow(e.d, s.Dia) > 0 && taken == e.CanalRowFor(s.Dia).MinSlope) {
            std::snprintf(text, sizeof text, "the minimum slope %s of its %.2f m bed width", Slope(taken).c_str(),
                          static_cast<double>(s.Dia));
            return text;
        }
        return {};
    }
    if (const model::DiaRow* row = e.SizeRow(s.Dia); row && e.DiaRowIndex(s.Dia) > 0 && taken == row->MinSlope) {
        std::snprintf(text, sizeof text, "the minimum slope %s of its %.0f mm size", Slope(taken).c_str(),
                          static_cast<double>(s.Dia));
        return text;
    }
    // Tested last, so a size whose own minimum equals this value is named instead.
    if (taken == kLeastPipeSlope) return "the least slope " + Slope(taken) + " of every pipe";
    return {};
}

}  // namespace

void NoteGivenSlopes(Engine& e) {
    e.givenSlopes.clear();
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i) {
        const model::SewerLine& s = e.Line(i);
        if (HasOption(s, 'S') && !HasOption(s, 'E') && s.Slope > 0) e.givenSlopes.emplace(i, s.Slope);
    }
}

void ReportChangedGivenSlopes(Engine& e) {
    for (const auto& [line, typed] : e.givenSlopes) {
        const model::SewerLine& s = e.Line(line);
        if (s.Slope == typed) continue;
        // Only a raise gets a reason: with a minimum of 0.003, 0.002 typed is explained, but 0.004
        // lowered to 0.003 is logged without one.
        const std::string why = s.Slope > typed ? WhyRaised(e, s, s.Slope) : std::string();
        e.sv.Log("Given slope not kept: " + LineNames(e, line) + ": " + Slope(typed) + " typed, " +
                 (why.empty() ? std::string() : "under " + why + ": ") + Slope(s.Slope) + " taken");
    }
    e.givenSlopes.clear();
}

}  // namespace talvo::engine
