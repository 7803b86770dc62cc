#include "project/curve_table.h"

#include <cmath>

#include "common/print_form.h"
#include "engine/arithmetic.h"
#include "engine/intensity.h"

namespace talvo::project {

// The design's own curve evaluation, so the view shows what Solve will use.
std::optional<double> CurveIntensity(const model::IntensityCurve& curve, double t) {
    // A segment of two equal durations has no slope; the design never meets
    // one (it refuses curves out of order), the view must not show 0 for it.
    if (t <= curve.T2 ? curve.T1 == curve.T2 : curve.T2 == curve.T3) return std::nullopt;
    try {
        const double i = engine::CurveIntensity(curve, t);
        if (std::isfinite(i) && i > 0) return i;
    } catch (const engine::ArithmeticFault&) {
    } catch (const engine::DivideByZero&) {
    }
    return std::nullopt;
}

std::array<CurveTableRow, kCurveTableRows> CurveTable(const model::IntensityCurve& curve) {
    std::array<CurveTableRow, kCurveTableRows> rows;
    for (int k = 0; k < kCurveTableRows; ++k) {
        CurveTableRow& row = rows[k];
        row.duration = curve.T1 + kCurveTableStep * k;
        row.intensity = CurveIntensity(curve, row.duration);
        row.label = common::StrForm(row.duration, common::Precision::Double);
        if (row.intensity) row.value = common::PlainForm(*row.intensity, common::Precision::Double);
    }
    return rows;
}

}  // namespace talvo::project
