#pragma once
// The "Pick" of the sheet index: the base point of the plan sheet grid
// picked in the plan window, reduced and rounded to hundreds.

#include <cstdint>
#include <functional>
#include <optional>

#include "cad/report/prompter.h"

namespace talvo::project {

inline constexpr const char* kPickPrompt = "Enter Insertion point: ";
inline constexpr const char* kPickAgainText = "Please Enter Insertion Point";
// The engineer is asked again after a cancelled pick at most this often.
inline constexpr int kMaxPickTries = 20;

struct SheetBase {
    std::int32_t x = 0;   // left
    std::int32_t y = 0;   // top
};

// X = round((px - 8.7) / 100) * 100 and Y = round(py / 100) * 100, halves
// to the even neighbour, as 32-bit integers. Throws common::OverflowError
// when a value does not fit.
SheetBase SheetBaseFromPoint(double px, double py);

// Runs the pick: zooms to the drawing's extents (when `zoomExtents` is
// given), asks for the point, and answers the rounded base point. A
// cancelled pick shows the pick error and "Please Enter Insertion Point"
// (OK asks again, Cancel gives up); a point too far out shows the overflow
// and gives up; a failure of the drawing host shows its description and
// gives up. None whenever the boxes are to stay as they are.
std::optional<SheetBase> PickSheetBase(cad::Prompter& prompter,
                                       const std::function<void()>& zoomExtents = {});

}  // namespace talvo::project
