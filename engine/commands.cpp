#include "engine/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/counted.h"
#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/connection.h"
#include "engine/criteria_check.h"
#include "engine/given_slopes.h"
#include "engine/inverts.h"
#include "engine/line_design.h"
#include "engine/option_code.h"
#include "engine/partial_flow.h"
#include "engine/paths.h"
#include "engine/pipe_choice.h"
#include "engine/solve_network.h"
#include "model/design_since_load.h"
#include "model/sheeting.h"

namespace talvo::engine {

namespace {

// Runs a command on an engine of its own, as a design run that gives the
// lines a design only where the body completes it. Any unexpected failure
// ends the command with its description; what was computed before stays in
// the records, and they hold no design.
template <class R, class F>
R Guarded(model::ProjectData& data, Services& sv, const EngineOptions& options, const char* command, F&& body) {
    Engine e(data, sv);
    e.reuseDesigns = options.reuseDesigns;
    model::DesignRun run(data, sv.report, command);
    NoteGivenSlopes(e);
    try {
        R result = body(e, run);
        // Esc in any of its passes: the closing line says where.
        if (!e.escStop.empty()) {
            run.StoppedByEsc(e.escStop, options.escStopSaidBy);
            if constexpr (requires { result.escStop; }) result.escStop = e.escStop;
        }
        // A given size dropped, or a given slope raised, on a road that reported no design.
        ReportDroppedGivenSizes(e);
        ReportChangedGivenSlopes(e);
        sv.report.ClearProgress();
        return result;
    } catch (const std::exception& ex) {
        ReportDroppedGivenSizes(e);
        ReportChangedGivenSlopes(e);
        // A value beyond the records' range names the line it arose in.
        std::string what = ex.what();
        const bool overflow = dynamic_cast<const ArithmeticFault*>(&ex) || dynamic_cast<const common::OverflowError*>(&ex);
        if (overflow && e.Valid(e.currentLine) > 0) what += " (in the design of " + LineNames(e, e.currentLine) + ")";
        sv.Message(what);
        sv.Log("Stopped by an unexpected error: " + what);
        sv.report.ClearProgress();
        return R{};
    }
}

// Marks the lines with no time of concentration from a design (none, or
// one an earlier check worked out): the check works theirs out as the
// design does. Returns how many there are.
std::int32_t MarkLinesWithoutTime(model::ProjectData& d) {
    std::vector<char>& marks = d.TimeWorkedOut;
    marks.resize(static_cast<std::size_t>(std::max(d.LineCount, 0)) + 1, 0);
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        char& mark = marks[static_cast<std::size_t>(i)];
        if (d.SewerLines[static_cast<std::size_t>(i)].CT == 0) mark = 1;
        count += mark;
    }
    return count;
}

constexpr std::string_view kHowTimesAreWorkedOut =
    " from the inlet time and the travel time down the path, at the sizes and slopes as they stand";

// Qsolve's log line for `count` lines that have `what` (said of one line):
// their times are worked out as where there is none.
std::string WorkedOutTimes(std::int32_t count, const std::string& what) {
    return "Qsolve: " + std::to_string(count) + (count == 1 ? " line has " : " lines have ") + what +
           (count == 1 ? ": its time is" : ": their times are") + " worked out" + std::string(kHowTimesAreWorkedOut);
}

// The criteria report of a finished design, and a word when the drawing
// gives the network nothing to carry.
CriteriaReport ReportDesign(Engine& e, const char* command) {
    bool anyFlow = false, anyArea = false;
    for (std::int32_t i = 1; i <= e.d.LineCount && !anyFlow; ++i) {
        anyFlow = e.Result(i).Qd != 0;
        anyArea = anyArea || e.Result(i).AreaTotal > 0;
    }
    // Catchment without flow is rain figures that give no intensity: the
    // check names each such line.
    if (!anyFlow && e.d.LineCount > 0)
        e.sv.Log(std::string(command) + ": no line carries a design flow: " +
                 (anyArea ? "the rain figures give no rainfall intensity (see the lines named below)"
                          : "the drawing has no catchment areas or inflows"));
    ReportDroppedGivenSizes(e);
    ReportChangedGivenSlopes(e);
    return CheckDesignCriteria(e);
}

// How a design run whose network pass stopped ends: with a word on an
// over-full junction, which the pass's box and marker name.
void NetworkStopped(model::DesignRun& run, bool overfullJunction) {
    if (overfullJunction) run.EndsAs("stopped: a junction has more than three incoming lines (Error#44)");
}

std::string Metres(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Why Qsolve refuses line i, the failure's words followed by the line's
// names and the reason; empty when the line passes. A line may start at
// most 0.03 m above the line entering it; a lift ("L") starts at its
// minimum depth whatever enters it, and so lies above it.
std::string QsolveFailure(Engine& e, std::int32_t i) {
    const model::SewerLine& s = e.Line(i);
    const std::int32_t u = e.Up(i);
    const float step = static_cast<float>(static_cast<double>(s.InvUp) - e.Line(u).InvDown);
    if (step > 0.03f && u > 0 && !HasOption(s, 'L'))
        return "Invert Error: " + LineNames(e, i) + ": its upstream invert " + Metres(s.InvUp) + " lies " +
               Metres(step) + " m above the downstream invert " + Metres(e.Line(u).InvDown) + " of " +
               LineNames(e, u) + " entering it (at most 0.030 m; a lifted line carries \"L\" in its code)";
    if (s.Dia != 0 && s.Slope != 0) return {};
    // An existing line's slope is its own: Solve gives it none either.
    std::string why = s.Dia == 0          ? WithoutSizeText(e, i)
                      : HasOption(s, 'E') ? std::string("no slope: type its slope or both of its levels")
                                          : std::string("no slope");
    // A full-flow line keeps the diameter it is given: Solve gives it none.
    if (e.fullFlowWithoutSize.count(i) > 0) why += ": type its diameter, or take \"F\" out of its code";
    return "Calculation Error , Please Solve : " + LineNames(e, i) + ": " + why;
}

// The lines of a Qsolve refusal, counted, and the first named with its
// break: "1 line over the full-bore capacity (line 17 (559-558): flow ...)".
std::string FailedLines(const CriteriaReport& criteria, const std::vector<std::size_t>& at, const char* what) {
    const auto k = static_cast<std::int32_t>(at.size());
    std::string text = common::Counted(k, "line", "lines") + what;
    if (k == 0) return text;
    text += " (" + std::string(k > 1 ? "the first, " : "") + criteria.breaks[at.front()].Named();
    return text + (k > 1 ? "; the others named above)" : ")");
}

}  // namespace

SolveResult Solve(model::ProjectData& data, Services& services, const EngineOptions& options) {
    return Guarded<SolveResult>(data, services, options, "Solve", [&](Engine& e, model::DesignRun& run) {
        SolveResult result;
        data.SolveMode = "D";
        services.Log("Solve");
        // Input the design cannot take leaves the drawing, the links, the
        // paths and the sheets as they were.
        if (!NetworkInputsPass(e)) return result;
        services.marks.ClearErrorMarkers();
        // The sheets find their lines through the links the connection joins anew.
        model::DropSheets(data);
        const ConnectOutcome first = ConnectNetwork(e);
        if (first == ConnectOutcome::Cancelled) return result;
        const NetworkOutcome network = SolveNetwork(e);
        if (first != ConnectOutcome::Completed || network.connection != ConnectOutcome::Completed ||
            !network.completed) {
            NetworkStopped(run, first == ConnectOutcome::OverfullJunction ||
                                    network.connection == ConnectOutcome::OverfullJunction);
            services.report.ClearProgress();
            return result;
        }
        if (CalcInverts(e) != InvertOutcome::Completed) return result;
        ReportDesign(e, "Solve");
        run.Completed(true);
        result.completed = true;
        if (data.LineCount >= 1) {
            const double inv = std::trunc(static_cast<double>(data.SewerLines[1].InvUp));
            result.baseInvertText = std::to_string(static_cast<long long>(inv));
        }
        return result;
    });
}

QsolveResult Qsolve(model::ProjectData& data, Services& services, const EngineOptions& options) {
    return Guarded<QsolveResult>(data, services, options, "Qsolve", [&](Engine& e, model::DesignRun& run) {
        QsolveResult result;
        services.Log("Qsolve");
        const std::int32_t untimed = MarkLinesWithoutTime(data);
        if (untimed > 0)
            services.Log(untimed == data.LineCount
                             ? "Qsolve: no design before it: every line's time of concentration is worked out" +
                                   std::string(kHowTimesAreWorkedOut)
                             : WorkedOutTimes(untimed, "no time of concentration from a design"));
        data.SolveMode = "S";
        const NetworkOutcome network = SolveNetwork(e);
        const UnconfirmedTimes& unconfirmed = network.unconfirmedTimes;
        if (unconfirmed.otherNetwork > 0)
            services.Log(WorkedOutTimes(unconfirmed.otherNetwork,
                                        "a time of concentration from a design of another network upstream (lines "
                                        "erased, added or joined otherwise since)"));
        if (unconfirmed.unrecorded > 0)
            services.Log(WorkedOutTimes(unconfirmed.unrecorded,
                                        "a time of concentration stored without the network upstream that it was "
                                        "worked out for"));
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
            if (!KeepsOwnLevels(s)) s.InvDown = model::InvDownAlongSlope(s);
            const int progress = static_cast<int>(std::trunc(100.0 * i / n));
            if (progress != shown) {
                services.report.SetProgress(progress);
                shown = progress;
            }
            if (RunsFullAsLaid(e, i)) {
                RunFull(e, i);
            } else {
                // A canal's depth and velocity are its section's, which its
                // design worked out: the pipe formula knows no bed width.
                if (s.Slope > 0 && !IsCanal(s)) {
                    double yD = 0;
                    CalcLineHydraulics(e, i, yD);
                }
                if (data.StopFlag == "esc") {
                    data.StopFlag = "err";
                    // Later edits must not run in check mode, and the stop
                    // must not pass unseen.
                    data.SolveMode = "D";
                    // The line whose computation gave up, not the one whose
                    // walk reached it.
                    const std::int32_t at = e.Valid(data.StopLine) > 0 ? data.StopLine : i;
                    const std::string twice = NameInflowsBesidePackages(e);
                    run.EndsAs("stopped at " + LineNames(e, at) + ": " +
                               (data.StopCause.empty() ? std::string("a computation gave up") : data.StopCause) +
                               (twice.empty() ? "" : "; " + twice));
                    services.report.ClearProgress();
                    return result;
                }
            }
        }
        const CriteriaReport criteria = ReportDesign(e, "Qsolve");
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::string failure = QsolveFailure(e, i);
            if (!failure.empty()) {
                services.Log(failure);
                services.Message(failure);
                services.report.ClearProgress();
                data.SolveMode = "D";
                run.EndsAs("failed");
                return result;
            }
        }
        // Sizes that do not carry their flow, or a junction the network
        // pass could not link, are not a checked design.
        if (!criteria.overloadedAt.empty() || !criteria.withoutSizeAt.empty() ||
            network.connection == ConnectOutcome::OverfullJunction) {
            std::string why;
            if (!criteria.overloadedAt.empty())
                why += FailedLines(criteria, criteria.overloadedAt, " over the full-bore capacity");
            if (!criteria.withoutSizeAt.empty())
                why += (why.empty() ? "" : ", ") + FailedLines(criteria, criteria.withoutSizeAt, " without a size");
            if (network.connection == ConnectOutcome::OverfullJunction)
                why += (why.empty() ? "" : ", ") + std::string("a junction with more than three incoming lines (Error#44)");
            // Named in a box, as the level and size refusals are.
            if (!criteria.overloadedAt.empty() || !criteria.withoutSizeAt.empty())
                services.Message("Qsolve failed: " + why);
            run.EndsAs("failed: " + why);
            services.report.ClearProgress();
            data.SolveMode = "D";
            return result;
        }
        model::AssignSheets(data, 0, [&](std::string_view text) { services.Message(text); });
        services.report.SetProgress(0);
        data.SolveMode = "D";
        services.Log("Qsolve...");
        run.Completed(false);
        result.completed = true;
        return result;
    });
}

LatralResult Latral(model::ProjectData& data, Services& services, const EngineOptions& options) {
    return Guarded<LatralResult>(data, services, options, "Latral", [&](Engine& e, model::DesignRun& run) {
        LatralResult result;
        // Its log names the breaks of its design: they follow its name.
        services.Log("Latral");
        const NetworkOutcome network = SolveNetwork(e);
        // The path table of a stopped pass may be stale: no invert
        // calculation and no table on it.
        if (!network.completed || network.connection != ConnectOutcome::Completed) {
            NetworkStopped(run, network.connection == ConnectOutcome::OverfullJunction);
            return result;
        }
        if (CalcInverts(e) != InvertOutcome::Completed) return result;
        // Its design is the one Out To file and Set Data write next: its
        // breaks are named as Solve names them.
        ReportDesign(e, "Latral");
        NumberBranches(e);
        run.Completed(true);
        result.completed = true;
        return result;
    });
}

}  // namespace talvo::engine
