/*
 * Turns a picked plan point into a sheet base in hundreds: PickSheetBase runs the dialogue and
 * passes the point to SheetBaseFromPoint, whose overflow throw the handlers around the loop turn
 * into a message and an empty result.
 */
#include "project/sheet_pick.h"

#include <exception>

#include "cad/cad_errors.h"
#include "common/rounding.h"

namespace talvo::project {
namespace {

// Hundreds of a coordinate; a product beyond 32 bits is an overflow, not a
// wrapped number.
std::int32_t ToHundreds(double v) {
    // Multiplies in 64 bits, so that 30000000 * 100 reaches the range check as 3000000000 instead
    // of wrapping.
    const std::int64_t product = static_cast<std::int64_t>(common::RoundToInt32(v / 100)) * 100;
    if (product < INT32_MIN || product > INT32_MAX) throw common::OverflowError("Overflow");
    return static_cast<std::int32_t>(product);
}

}  // namespace

SheetBase SheetBaseFromPoint(double px, double py) {
    return {ToHundreds(px - 8.7), ToHundreds(py)};
}

std::optional<SheetBase> PickSheetBase(cad::Prompter& prompter, const std::function<void()>& zoomExtents) {
    try {
        if (zoomExtents) zoomExtents();
        for (int attempt = 0; attempt < kMaxPickTries; ++attempt) {
            const std::optional<cad::Point3> p = prompter.PickPoint(kPickPrompt);
            if (p) return SheetBaseFromPoint(p->x, p->y);
            prompter.Message(cad::PickCancelled().description());
            if (prompter.Message(kPickAgainText, cad::Buttons::OkCancel) != cad::Answer::Ok) return std::nullopt;
        }
    } catch (const common::OverflowError& e) {
        prompter.Message(e.what());
    } catch (const cad::CadError& e) {
        prompter.Message(e.description());
    } catch (const std::exception& e) {
        prompter.Message(e.what());
    }
    // Reached after a reported failure, or when the last allowed try was cancelled and answered
    // OK.
    return std::nullopt;
}

}  // namespace talvo::project
