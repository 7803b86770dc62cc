/*
 * Fills the project's table of design hooks with lambdas that run the engine's routines on one
 * line. Each lambda keeps only a pointer to the services and builds a new Engine on the project it
 * is called with, so no engine state passes from one call to the next. A number that is not a line
 * is turned away before an Engine is built.
 */
#include "engine/design_hooks.h"

#include <exception>

#include "common/rounding.h"
#include "engine/cost.h"
#include "engine/depth_classes.h"
#include "engine/partial_flow.h"
#include "engine/self_cleansing.h"

namespace talvo::engine {

namespace {

// Showing a column must never end the program: a value that cannot be
// formed shows as `blank`.
template <class R, class F>
R OrBlank(R blank, F&& compute) {
    try {
        return compute();
    } catch (const std::exception&) {
        return blank;
    }
}

}  // namespace

void InstallDesignHooks(model::ProjectData& data, Services& services) {
    Services* sv = &services;
    model::DesignHooks& h = data.Design;
    h.CalcLineHydraulics = [sv](model::ProjectData& d, double& q, double& v, std::int32_t line, double& s,
                                double& dia, double& yd) {
        if (!d.IsLine(line)) return;
        Engine e(d, *sv);
        // The routine gets only the line and yd as arguments, so the caller's other values go into
        // the line's records first, narrowed to single precision. The records keep what is written
        // here and by the routine after the hook returns.
        model::SewerLine& rec = e.Line(line);
        model::LineResult& res = e.Result(line);
        res.Qd = common::ToSingle(q);
        res.Vd = common::ToSingle(v);
        rec.Slope = common::ToSingle(s);
        rec.Dia = common::ToSingle(dia);
        try {
            CalcLineHydraulics(e, line, yd);
        } catch (const std::exception&) {
            // Shown as far as it was computed.
        }
        // Runs after a failure too: a value the routine had not reached comes back as the caller's
        // own, rounded to single.
        q = res.Qd;
        v = res.Vd;
        s = rec.Slope;
        dia = rec.Dia;
    };
    h.CalcPartialFlowAngle = [sv](model::ProjectData& d, double q, double& nratio,
                                  std::int32_t line) -> std::optional<double> {
        if (!d.IsLine(line)) return std::nullopt;
        Engine e(d, *sv);
        // R is spelled out because std::nullopt alone would deduce std::nullopt_t, which cannot
        // hold the computed value.
        return OrBlank<std::optional<double>>(std::nullopt, [&] { return CalcPartialFlowAngle(e, q, nratio, line); });
    };
    h.CalcFullFlowRatio = [sv](model::ProjectData& d, double q, std::int32_t line) -> std::optional<double> {
        if (!d.IsLine(line)) return std::nullopt;
        Engine e(d, *sv);
        return OrBlank<std::optional<double>>(std::nullopt, [&] { return CalcFullFlowRatio(e, q, line); });
    };
    h.CalcSelfCleansingSlope = [sv](model::ProjectData& d, std::int32_t line) -> std::optional<double> {
        if (!d.IsLine(line)) return std::nullopt;
        Engine e(d, *sv);
        return OrBlank<std::optional<double>>(std::nullopt, [&] { return CalcSelfCleansingSlope(e, line); });
    };
    h.SplitPipeLengthByDepth = [sv](model::ProjectData& d, std::int32_t line) -> std::optional<model::DepthSplit> {
        if (!d.IsLine(line)) return model::DepthSplit{};
        Engine e(d, *sv);
        // The blank is a split of default values, not an empty optional; an empty one comes only
        // from SplitPipeLengthByDepth itself, for a line whose diameter has no table row.
        return OrBlank<std::optional<model::DepthSplit>>(model::DepthSplit{},
                                                         [&] { return SplitPipeLengthByDepth(e, line); });
    };
    h.CalcLineCost = [sv](model::ProjectData& d, std::int32_t line) -> std::optional<std::int32_t> {
        if (!d.IsLine(line)) return 0;
        Engine e(d, *sv);
        return CalcLineCost(e, line);
    };
}

}  // namespace talvo::engine
