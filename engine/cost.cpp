/*
 * Prices one line from its split by depth, the table row of its size and the project's depth and
 * water factors. CalcLineCost adds up the pipe construction band by band from the deepest, the
 * trench share below ground water, the manholes through ManholeCost and last the pipe price. A
 * division by zero or an overflow on the way is caught and becomes an empty result, so a caller
 * gets a whole number or nothing.
 */
#include "engine/cost.h"

#include <array>

#include "common/rounding.h"
#include "engine/arithmetic.h"
#include "engine/depth_classes.h"

namespace talvo::engine {

// The ground water share joins `v` before the depth factors, so they compound it too. Dry example:
// h 2.5 at 100 a metre with f[2] 1.1 and f[1] 1.2 gives 250 + 250 * 1.1 * 1.5 * 1.2 = 745.
double ManholeCost(const model::ProjectSettings& p, double h, double invert, double perMetre, bool wet) {
    const auto& f = p.DepthFactors;
    const double gwl = p.GroundWaterLevel;
    double v = perMetre * h;
    if (wet) v = perMetre * h + (gwl - invert) * (p.MhWaterFactor - 1) * perMetre;
    if (h > 5) return v + v * f[5] * (1 + (h - 5)) * f[4] * f[3] * f[2];
    if (h > 4) return v + v * f[4] * (1 + (h - 4)) * f[3] * f[2];
    if (h > 3) return v + v * f[3] * (1 + (h - 3)) * f[2];
    if (h > 2) return v + v * f[2] * (1 + (h - 2)) * f[1];
    if (h >= 1.5) return v + v * f[1] * (1 + (h - 1.5));
    return v;
}

std::optional<std::int32_t> CalcLineCost(Engine& e, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    const model::ProjectSettings& p = e.d.Settings;
    const auto& f = p.DepthFactors;
    try {
        const std::optional<model::DepthSplit> depths = SplitPipeLengthByDepth(e, line);
        // A line without size has no row to price it.
        if (!depths || s.Len == 0) return std::nullopt;
        const model::DepthSplit& split = *depths;
        const model::DiaRow& row = *e.SizeRow(s.Dia);
        const double pipe = row.PipeCons;
        double d = split.DMax;
        const double dmin = split.DMin;
        double c = 0;
        struct Band {
            double start;
            double len;
            double factor;
            double shallower;
        };
        const std::array<Band, 4> bands{{{5, split.Len[4], f[5], f[4] * f[3] * f[2] * f[1]},
                                         {4, split.Len[3], f[4], f[3] * f[2] * f[1]},
                                         {3, split.Len[2], f[3], f[2] * f[1]},
                                         {2, split.Len[1], f[2], f[1]}}};
        // `d` is the deepest level not yet priced and rises to each band's start, so the order
        // must stay deepest first. Depths from 3.4 to 5.6 m give means beyond the band starts of
        // 0.3, 0.5 and 0.7.
        for (const Band& b : bands) {
            if (!(b.len > 0)) continue;
            const double mean = dmin > b.start ? (dmin + d) / 2 - b.start : (d + b.start) / 2 - b.start;
            c += pipe * b.len * (1 + mean * (b.factor - 1)) * b.shallower;
            d = b.start;
        }
        if (split.Len[0] > 0 && d > 1.5) {
            const double mean = dmin > 1.5 ? (dmin + d) / 2 - 1.5 : (d + 1.5) / 2 - 1.5;
            c += pipe * split.Len[0] * (1 + mean * (f[1] - 1));
        } else if (d < 1.5) {
            c += pipe * split.Len[0];
        }

        const double gwl = p.GroundWaterLevel;
        double wet = 0;
        bool water = false;
        if (s.InvDown < gwl && gwl < s.GrDown) {
            if (s.InvUp < gwl) {
                wet = gwl - (static_cast<double>(s.InvUp) + s.InvDown) / 2;
                water = true;
            } else if (gwl < s.GrUp && s.InvUp > gwl) {
                // Only the lower stretch is wet, a triangle averaged over the whole length: 1 m of
                // water at the downstream invert, slope 0.02 and 100 m give 50 wet metres at a
                // mean of 0.5 m, so 0.25 m.
                wet = Div(Div((gwl - s.InvDown) * (gwl - s.InvDown), s.Slope), s.Len) / 2;
                water = true;
            }
        } else if (gwl >= s.GrDown) {
            wet = (static_cast<double>(s.GrUp) + s.GrDown) / 2 - (static_cast<double>(s.InvUp) + s.InvDown) / 2;
            water = true;
        }
        if (water) c += wet * (p.WaterFactor - 1) * pipe * s.Len;

        const double mh = row.MhCons;
        double manholes = ManholeCost(p, static_cast<double>(s.GrUp) - s.InvUp + 0.3, s.InvUp, mh,
                                      s.InvUp < std::min<double>(s.GrUp, gwl));
        // The next line prices the shared manhole as its own upstream one; adding it here as well
        // would count it twice.
        if (e.Down(line) == 0)
            manholes += ManholeCost(p, static_cast<double>(s.GrDown) - s.InvDown + 0.3, s.InvDown, mh,
                                    s.InvDown < gwl);
        const double total = manholes + c;
        if (total > 1e9) {
            e.LineMessage(line, "Cost Error");
            return 0;
        }
        const double price = static_cast<float>(static_cast<double>(row.PipePrice) * s.Len);
        return common::RoundToInt32(total + price);
    } catch (const DivideByZero&) {
        return std::nullopt;
    } catch (const common::OverflowError&) {
        return std::nullopt;
    }
}

}  // namespace talvo::engine
