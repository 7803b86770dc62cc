#pragma once
// What one sheet plot works on: the records, the profile window's state,
// the targets by plot mode, the services, the hooks of the profile output,
// and the band-plot values that the element steps share.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/report/esc_poll.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "profile/plotter/profile_view.h"
#include "profile/plotter/plot_target.h"

namespace talvo::profile::plotter {

// One target per plot mode; a null entry draws nothing. Modes 3 and 4
// usually share one paper-space target. Calls that always go to one mode
// (the window-only texts to 1, the key plan's lateral names to 3) reach
// that mode's target whatever the sheet's mode is.
struct PlotTargets {
    std::array<PlotTarget*, 5> byMode{};
    PlotTarget* For(int mode) const {
        return mode >= 0 && mode < static_cast<int>(byMode.size()) ? byMode[static_cast<std::size_t>(mode)] : nullptr;
    }
};

struct PlotContext;

// What the profile output lends the plot.
struct PlotHooks {
    // Defines the layers, text style and profile format blocks in the
    // drawing; called when a block insertion finds its block undefined, after
    // which the insertion is made once more.
    std::function<void()> defineFormatBlocks;
    // Draws the plan strip of a band (positions last .. first) and, in the
    // drawing, its viewport; may raise view.BandBase.
    std::function<void(PlotContext&, std::int32_t last, std::int32_t first)> drawPlanStrip;
    // Shows an unexpected failure (a message box in the window); when unset
    // the failure goes to the log.
    std::function<void(std::string_view)> showError;
};

// Band-plot values shared by the element steps of one plot. Sheet x and y
// are in sheet units.
struct PlotState {
    int NoteColour = 0;
    double BaseTextHeight = 0.3;
    std::int32_t BandFirst = 0, BandLast = 0;
    double RowTop = 0;
    int Direction = 1;             // 1 left to right, 2 right to left
    double BandX0 = 8.4;
    double RunX = 0, RunXEnd = 0;
    std::int32_t PlotPos = 0;
    std::int32_t PlotLine = 0;
    double GroundY = 0, LevelBase = 0;
    double GroundYEnd = 0, InvertY = 0, InvertYEnd = 0, CrownY = 0, CrownYEnd = 0, NextInvertY = 0;
    double SlopeAngle = 0;
    double WallOffset = 0.1;
    double FrameLeft = 0, FrameRight = 0;
    // What the band's lines and path frames span in x so far.
    double BandLeft = 0, BandRight = 0;
    double AxisX = 0;
    std::string SlopeSuffix;
    std::string MhNameText, GroundText, InvertText, NextInvertText;
    double SlopeTextAngle = 0;
    double FirstDrop = 0;          // first-drop distance of a canal line, m
    int SheetLabelCount = 0;
    double RowShiftX = 0;
    // Per diameter row (0..DiaCount): the band's length (whole metres) and
    // manhole count. Kept here, not in the diameter table, whose working
    // slots belong to the depth report.
    std::vector<double> BandDiaLength;
    std::vector<int> BandDiaCount;
    // Where the first Esc of the plot was seen ("at the start of the band of
    // profile positions 12 to 1"); empty: none was.
    std::string EscStop;
};

struct PlotContext {
    PlotContext(model::ProjectData& d, ProfileView& v, cad::Reporter& r, cad::EscPoll& e)
        : data(d), view(v), reporter(r), esc(e) {}

    model::ProjectData& data;
    ProfileView& view;
    cad::Reporter& reporter;
    cad::EscPoll& esc;
    PlotTargets targets;
    PlotHooks hooks;
    PlotState state;
};

}  // namespace talvo::profile::plotter
