/*
 * Derives the few ratios a profile sheet prints of a line and returns an empty optional where the
 * design gives none. Both Froude functions only choose a denominator, passing 0 when there is no
 * usable water depth or surface; the shared helper then decides between a number, zero and none.
 */
#include "profile/plotter/line_hydraulics.h"

#include <cmath>
#include <string_view>

namespace talvo::profile::plotter {

namespace {

constexpr double kGravity = 9.81;

// Velocity over a denominator from the water surface: 0 for a line without
// velocity (nothing is divided then), none where the surface gives no
// denominator.
std::optional<double> Froude(const model::SewerLine& line, const model::LineResult& result, double denominator) {
    // Tested before the zero-flow case, so a line without a size gives none even when its velocity
    // is 0.
    if (!HasSize(line)) return std::nullopt;
    if (result.Qd == 0 || result.Vd == 0) return 0.0;
    if (!(denominator > 0) || !std::isfinite(denominator)) return std::nullopt;
    const double f = result.Vd / denominator;
    return std::isfinite(f) ? std::optional<double>(f) : std::nullopt;
}

}  // namespace

bool IsOpenCanal(const model::SewerLine& line) {
    const std::string_view c = line.Conduit.View();
    return !c.empty() && (c[0] == 'R' || c[0] == 'r');
}

bool HasSize(const model::SewerLine& line) { return line.Dia > 0 && std::isfinite(line.Dia); }

std::optional<double> DepthRatio(const model::SewerLine& line) {
    if (!HasSize(line)) return std::nullopt;
    const double wd = line.WaterDepth;
    return wd / (line.Dia / 1000.0);
}

std::optional<double> FroudeByDepth(const model::SewerLine& line, const model::LineResult& result) {
    const double wd = line.WaterDepth;
    return Froude(line, result, wd > 0 ? std::sqrt(wd * kGravity) : 0);
}

std::optional<double> FroudeBySurface(const model::SewerLine& line, const model::LineResult& result) {
    const double wd = line.WaterDepth;
    if (IsOpenCanal(line)) return Froude(line, result, wd > 0 ? std::sqrt(wd * kGravity) : 0);
    const double dia = line.Dia / 1000.0;
    // Chord of a circle at depth wd: a diameter of 0.4 and a depth of 0.1 give 2 * sqrt(0.03) =
    // 0.346. From wd = dia upwards the width is set to 0, which also keeps the root from going
    // negative.
    const double width = wd > 0 && wd < dia ? 2 * std::sqrt(wd * (dia - wd)) : 0;
    return Froude(line, result, std::sqrt(kGravity * width));
}

}  // namespace talvo::profile::plotter
