#include "common/record_value.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::common {

namespace {

constexpr double kHalfMillimetre = 0.0005;
// Enough significant digits to tell any two doubles apart.
constexpr int kMostDigits = 17;

std::string GeneralForm(double v, int digits) {
    char buf[48];
    return std::string(buf, WriteGeneralForm(buf, v, digits));
}

}  // namespace

bool SameRecordValue(double a, double b) {
    if (a == b) return true;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= std::pow(10.0, std::floor(std::log10(larger)) - (kRecordDigits - 1)) / 2;
}

bool SameDistance(double a, double b) {
    if (a == b) return true;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    // One step of a single-precision number of that size: a sheet's value
    // rounded to the millimetre lies that much further off once it is one.
    const auto larger = static_cast<float>(std::max(std::fabs(a), std::fabs(b)));
    const double step = static_cast<double>(std::nextafter(larger, INFINITY)) - static_cast<double>(larger);
    return std::fabs(a - b) <= kHalfMillimetre + (std::isfinite(step) ? step : 0);
}

std::pair<std::string, std::string> DistinctPlainForms(double a, double b) {
    std::pair<std::string, std::string> shown{PlainForm(a, Precision::Single), PlainForm(b, Precision::Single)};
    for (int digits = 8; shown.first == shown.second && a != b && digits <= kMostDigits; ++digits)
        shown = {GeneralForm(a, digits), GeneralForm(b, digits)};
    return shown;
}

std::pair<std::string, std::string> DistinctFixedForms(double a, double b, int decimals) {
    const auto fixed = [](double v, int d) { return std::string(Trim(FormatNumber(v, d))); };
    // Decimals down to the difference's first digit, so that a change of
    // a few tenths of a millimetre never reads as one of a centimetre.
    int first = std::max(decimals, 0);
    const double difference = std::fabs(a - b);
    if (difference > 0 && std::isfinite(difference))
        first = std::max(first, static_cast<int>(std::ceil(-std::log10(difference) - 1e-9)));
    try {
        for (int d = std::min(first, 9); d <= 9; ++d) {
            std::pair<std::string, std::string> shown{fixed(a, d), fixed(b, d)};
            if (shown.first != shown.second || a == b) return shown;
        }
    } catch (const OverflowError&) {
        // Too large for fixed decimals: the plain forms show it.
    }
    return DistinctPlainForms(a, b);
}

}  // namespace talvo::common
