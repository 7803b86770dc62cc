#pragma once
// Choice of a pipe size from the diameter table for a line's design flow.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/engine.h"
#include "engine/option_code.h"

namespace talvo::engine {

// Gives pipe line `line` the smallest table diameter (never smaller than a
// pipe entering its upstream manhole) that carries LineResult.Qd within the
// size's depth limit, at no less than the size's minimum slope, then its
// velocity and depth. Honours the codes "E", "D", "F" and "N". Leaves
// StopFlag "esc" when no size serves, "err" when "esc" was still set after
// the hydraulics. Canal lines are left alone.
void ChoosePipe(Engine& e, std::int32_t line);

// The sizes of the pipes entering the line's upstream manhole that the
// choice counts: existing pipes and canals count as 0, as does a missing one.
struct IncomingSizes {
    float up = 0;   // the main upstream pipe
    float sides[2] = {0, 0};
};
IncomingSizes IncomingOf(Engine& e, std::int32_t line);
// The same for the lines entering it as Engine::Incoming gives them. In
// line: a struct of three sizes handed back in registers is put together
// in memory, each size stored apart and read back two at once, which waits
// until the stores have landed.
inline IncomingSizes IncomingOf(Engine& e, const std::array<std::int32_t, 3>& lines) {
    auto counted = [&](std::int32_t w) {
        if (w <= 0) return 0.0f;
        const model::SewerLine& p = e.Line(w);
        return IsCanal(p) || HasOption(p, 'E') ? 0.0f : p.Dia;
    };
    if (lines[0] <= 0) return {};
    return {counted(lines[0]), {counted(lines[1]), counted(lines[2])}};
}
// The same with the incoming sizes as they stand, for a design that
// chooses again and again while they stay.
void ChoosePipe(Engine& e, std::int32_t line, const IncomingSizes& incoming);

// A table of the choices of one command, for Engine::choices.
std::shared_ptr<PipeChoices> MakePipeChoices();
void PrefetchChoices(Engine& e, std::int32_t line);

}  // namespace talvo::engine
