#include "engine/commands.h"

#include <cmath>
#include <exception>
#include <string>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/connection.h"
#include "engine/inverts.h"
#include "engine/line_design.h"
#include "engine/partial_flow.h"
#include "engine/paths.h"
#include "engine/solve_network.h"
#include "profile/editor/sheeting.h"

namespace talvo::engine {

namespace {

// Runs a command on an engine of its own. Any unexpected failure ends the
// command with its description; what was computed before stays in the
// records.
template <class R, class F>
R Guarded(model::ProjectData& data, Services& sv, const EngineOptions& options, F&& body) {
    try {
        Engine e(data, sv);
        e.reuseDesigns = options.reuseDesigns;
        return body(e);
    } catch (const std::exception& ex) {
        sv.Message(ex.what());
        sv.report.ClearProgress();
        return R{};
    }
}

}  // namespace

SolveResult Solve(model::ProjectData& data, Services& services, const EngineOptions& options) {
    return Guarded<SolveResult>(data, services, options, [&](Engine& e) {
        SolveResult result;
        data.SolveMode = "D";
        services.Log("Solve");
        services.marks.ClearErrorMarkers();
        const ConnectOutcome first = ConnectNetwork(e);
        if (first == ConnectOutcome::Cancelled) {
            services.Log("Cancel");
            return result;
        }
        const NetworkOutcome network = SolveNetwork(e);
        if (first != ConnectOutcome::Completed || network.connection != ConnectOutcome::Completed ||
            !network.completed)
            return result;
        if (CalcInverts(e) != InvertOutcome::Completed) return result;
        result.completed = true;
        if (data.LineCount >= 1) {
            const double inv = std::trunc(static_cast<double>(data.SewerLines[1].InvUp));
            result.baseInvertText = std::to_string(static_cast<long long>(inv));
        }
        return result;
    });
}

QsolveResult Qsolve(model::ProjectData& data, Services& services, const EngineOptions& options) {
    return Guarded<QsolveResult>(data, services, options, [&](Engine& e) {
        QsolveResult result;
        services.Log("Qsolve");
        data.SolveMode = "S";
        const NetworkOutcome network = SolveNetwork(e);
        if (!network.completed) {
            data.SolveMode = "D";
            return result;
        }
        const std::int32_t n = data.LineCount;
        int shown = -1;
        for (std::int32_t i = 1; i <= n; ++i) {
            model::SewerLine& s = e.Line(i);
            if (s.CT > 0) {
                std::int32_t copy = i;
                SolveLine(e, copy);
            }
            s.InvDown = common::ToSingle(s.InvUp - s.Slope * static_cast<double>(s.Len));
            const int progress = static_cast<int>(std::trunc(100.0 * i / n));
            if (progress != shown) {
                services.report.SetProgress(progress);
                shown = progress;
            }
            const double r = CalcFullFlowRatio(e, e.Result(i).Qd, i).value_or(0.0);
            if (r < 1) {
                if (s.Slope > 0) {
                    double yD = 0;
                    CalcLineHydraulics(e, i, yD);
                }
                if (data.StopFlag == "esc") {
                    data.StopFlag = "err";
                    // Later edits must not run in check mode, and the stop
                    // must not pass unseen.
                    data.SolveMode = "D";
                    services.Log("Qsolve stopped: no pipe size carries line " + std::to_string(i));
                    return result;
                }
            }
        }
        for (std::int32_t i = 1; i <= n; ++i) {
            const model::SewerLine& s = e.Line(i);
            const std::int32_t u = e.Up(i);
            const float step = static_cast<float>(static_cast<double>(s.InvUp) - e.Line(u).InvDown);
            const char* failure = nullptr;
            if (step > 0.03f && u > 0)
                failure = "Invert Error";
            else if (s.Dia == 0 || s.Slope == 0)
                failure = "Calculation Error , Please Solve ";
            if (failure) {
                services.Message(failure);
                data.SolveMode = "D";
                return result;
            }
        }
        profile::editor::AssignSheets(data, 0, [&](std::string_view text) { services.Message(text); });
        services.report.SetProgress(0);
        data.SolveMode = "D";
        services.Log("Qsolve...");
        result.completed = true;
        return result;
    });
}

LatralResult Latral(model::ProjectData& data, Services& services, const EngineOptions& options) {
    return Guarded<LatralResult>(data, services, options, [&](Engine& e) {
        LatralResult result;
        const NetworkOutcome network = SolveNetwork(e);
        // The path table of a stopped pass may be stale: no invert
        // calculation and no table on it.
        if (!network.completed || network.connection != ConnectOutcome::Completed) return result;
        if (CalcInverts(e) != InvertOutcome::Completed) return result;
        NumberBranches(e);
        result.completed = true;
        return result;
    });
}

}  // namespace talvo::engine
