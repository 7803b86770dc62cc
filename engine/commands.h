#pragma once
// The engine's panel commands as plain functions: Solve, Qsolve and Latral.
// They work on the loaded records; the panel applies what they return to its
// buttons and boxes.

#include <optional>
#include <string>

#include "engine/services.h"
#include "model/project_data.h"

namespace talvo::engine {

struct SolveResult {
    // The network was designed and its inverts calculated: the panel enables
    // the result commands. False after a refused connection, a failed check,
    // Esc, or an unexpected error.
    bool completed = false;
    // New text of the base invert box beside " C INV" (the first line's
    // upstream invert, truncated); none when it keeps its text.
    std::optional<std::string> baseInvertText;
};

struct QsolveResult {
    bool completed = false;   // the panel enables its result commands
    // Where Esc stopped it ("in the connection of the lines at line 3 of
    // 65"); empty when no Esc did.
    std::string escStop;
};

struct LatralResult {
    bool completed = false;   // the panel shows the lateral table
};

struct EngineOptions {
    // Take a line's earlier design again when its inputs are unchanged
    // (same result, much faster); off only to check exactly that.
    bool reuseDesigns = true;
    // The command that runs Qsolve as a step of its own (the
    // synchronisation's check) and says an Esc stop in its own closing
    // line; empty: the run says it.
    std::string escStopSaidBy{};
};

SolveResult Solve(model::ProjectData& data, Services& services, const EngineOptions& options = {});
QsolveResult Qsolve(model::ProjectData& data, Services& services, const EngineOptions& options = {});
LatralResult Latral(model::ProjectData& data, Services& services, const EngineOptions& options = {});

}  // namespace talvo::engine
