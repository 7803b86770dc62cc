/*
 * Walks a line's depth range from the deep end to the shallow one, giving each class crossed its
 * share of the length. The pipe and canal entries differ only in base depth and step; both pass
 * through Split, which takes the end depths in single precision.
 */
#include "engine/depth_classes.h"

#include "common/rounding.h"
#include "engine/arithmetic.h"

namespace talvo::engine {

model::DepthSplit SplitLengthByDepth(double len, double up, double down, double base, double step) {
    model::DepthSplit out;
    out.DMin = up;
    out.DMax = down;
    if (out.DMin > out.DMax) std::swap(out.DMin, out.DMax);
    const double dmin = out.DMin;
    const double dmax = out.DMax;
    // Both ends at one depth need no rate: no bound lies strictly between.
    const double rate = dmax == dmin ? 0.0 : Div(dmax - dmin, len);
    // The deepest depth not yet given to a class. With len 100, depths 1.5 and 3.5, base 1 and
    // step 1, the rate is 0.02: class 3 gets 0.5 / 0.02 = 25, class 2 gets 50, class 1 the
    // remaining 25.
    double cur = dmax;
    // Subtracts only the classes above cls, so the loop must fill them first, deepest to
    // shallowest.
    auto remainder = [&](int cls) {
        double v = len;
        for (int c = 7; c > cls; --c) v -= out.Len[static_cast<std::size_t>(c)];
        return v;
    };
    bool below = false;
    for (int k = 1; k <= 7; ++k) {
        const double bound = base + (7 - k) * step;
        const int cls = 8 - k;   // index of class 9 - k
        double& slot = out.Len[static_cast<std::size_t>(cls)];
        if (below) {
            slot = 0;
        } else if (cur > bound && dmin <= bound) {
            slot = common::RoundHalfEven((cur - bound) / rate * 100) / 100;
            cur = bound;
        } else if (dmin > bound) {
            slot = remainder(cls);
            below = true;
        }
    }
    // A line wholly shallower than the base arrives here with its full length.
    if (dmin < base) out.Len[0] = remainder(0);
    return out;
}

namespace {

model::DepthSplit Split(Engine& e, std::int32_t line, double base, double step) {
    const model::SewerLine& s = e.Line(line);
    const double up = static_cast<float>(s.GrUp - s.InvUp);
    const double down = static_cast<float>(s.GrDown - s.InvDown);
    return SplitLengthByDepth(s.Len, up, down, base, step);
}

}  // namespace

std::optional<model::DepthSplit> SplitPipeLengthByDepth(Engine& e, std::int32_t line) {
    const model::DiaRow* row = e.SizeRow(e.Line(line).Dia);
    if (!row) return std::nullopt;
    return Split(e, line, row->BaseDepth, 1.0);
}

model::DepthSplit SplitCanalLengthByDepth(Engine& e, std::int32_t line) {
    return Split(e, line, e.CanalRowFor(e.Line(line).Dia).BaseDepth, 0.5);
}

}  // namespace talvo::engine
