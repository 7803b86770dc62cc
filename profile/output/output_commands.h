#pragma once
// The profile window's output commands: DXF of the shown sheet or of every
// sheet, Draw and Draw All into the drawing's paper space, and the Draw
// frame's Close. They choose the target and the sheets; the profile view
// draws each sheet through the plotter (SheetDriver).

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "model/command_context.h"
#include "model/command_helpers.h"
#include "model/lines_on_no_sheet.h"
#include "profile/output/left_off_lines.h"
#include "profile/output/profile_dxf.h"

namespace talvo::profile::output {

// How one sheet plot ended, as the profile output needs to know it.
struct SheetPlotReport {
    bool completed = true;
    bool outputFailed = false;     // the target could not write
    std::string failure;
    bool cancelled = false;        // Esc ended the sheet
    // Where Esc was first seen in the sheet: where it ended it, or a part it
    // left out while the plot went on (plotter::PlotOutcome::escStop).
    std::string escStop;
    // Steps that failed and were skipped: the sheet is not whole. The plot
    // shows none of them; the command says the first once.
    int stepFailures = 0;
    std::string firstStepFailure;
    // What the drawing itself refused (no free handle, a block it cannot
    // get): no later sheet can be drawn either.
    std::string drawingRefused;
    // Bands that "Out of Range" ended: lines the sheet leaves off.
    std::vector<LeftOffBand> leftOff;
    // Bands drawn past the frame block of their sheet (block output).
    std::vector<plotter::BandPastFrame> pastFrame;
};

// What the commands need of the profile view and its plotter.
struct SheetDriver {
    std::function<std::int32_t()> sheetCount;
    // Makes a sheet the shown one, as a choice in the sheet chooser does
    // (it is drawn in the window).
    std::function<void(std::int32_t)> chooseSheet;
    // Switches to the table profile (type 2, height step -1) when another is
    // shown; true when it did. The window keeps showing it afterwards.
    std::function<bool()> useTableProfile;
    // The line types the sheets' lines can name, for the file to declare
    // (optional: none).
    std::function<std::vector<DxfLineType>()> dxfLineTypes;
    // The shown sheet as DXF entities into `out`, at the offsets (plot mode
    // 2); its lines name only the line types in `lineTypes`.
    std::function<SheetPlotReport(std::ostream& out, const DxfOffsets& offsets,
                                  const std::vector<std::string>& lineTypes)>
        plotDxf;
    // The shown sheet into paper space at `insert`: mode 3 lines and texts,
    // 4 format blocks and attributes.
    std::function<SheetPlotReport(int mode, const cad::Point3& insert)> plotDrawing;
    // While held (optional), the sheets plotted into the drawing share one
    // drawing target, which keeps what it looked up in the drawing from
    // sheet to sheet. Between those sheets nothing may rename or remove
    // layers, styles or blocks, nor change the current layer or style.
    std::function<void(bool hold)> holdDrawingTarget;
    // While held (optional), choosing a sheet does not paint the window's
    // picture, which nobody looks at during a loop over every sheet; the
    // release paints it once.
    std::function<void(bool hold)> holdPicture;
    // The profile window minimised while Draw picks and draws (optional).
    std::function<void(bool minimised)> minimiseWindow;
    // The caption of the Draw frame's "To" label, part of the default name.
    std::function<std::string()> sheetLabel;
    // The number sheet `index` goes by in the DWG# chooser and on the
    // sheets, which the log names it by too (optional: the index).
    std::function<std::int32_t(std::int32_t index)> sheetNumber;
    // The lines the listed sheets leave out (optional: none). DXF All and
    // Draw All name them once, as their output lacks them.
    std::function<model::LinesOnNoSheet()> linesOnNoSheet;
};

// The Draw frame's state that lives with the profile window.
struct DrawFrameState {
    bool lineText = false;             // "Line-Text" (else "Block-Attrib")
    bool getInsertionPoint = true;     // "Get Insertion point"
    std::optional<cad::Point3> insertPoint;
};

struct DxfExportResult {
    bool written = false;
    std::string path;
    std::int32_t sheets = 0;
    std::size_t bytes = 0;
};

// DXF of the shown sheet (allSheets false) or of every sheet, one above the
// other, 800 units apart from offset 0. Asks for the file ("Save DXF"),
// " Overwrite ?" for an existing one; the file appears only when complete
// (after Esc none does, and the log's "Cancel: ..." line says where).
// It needs no drawing: only the services.
struct DxfServices {
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
};
DxfExportResult ExportProfileDxf(DxfServices ctx, SheetDriver& driver, bool allSheets);

// Draw: the shown sheet into paper space at a picked point (or 80 above the
// last one). Draw All: every sheet from a picked point, 90 apart. Return
// the number of sheets drawn whole. Failing steps are shown once per
// command, with the first failure; a sheet with one is not drawn whole, and
// the log names it. A sheet the drawing refuses (out of handles, a block it
// cannot get) or Esc ends the command. Like DXF and DXF All, they name in
// the log every line a sheet leaves off ("Out of Range") and count them in
// their closing line; after Esc that line is the stop's "Cancel: ..." line,
// with where it stopped and what it drew. DXF All and Draw All that run to
// their end name the lines on no sheet before that line, and it counts them.
std::int32_t DrawSheet(model::CommandContext& ctx, SheetDriver& driver, DrawFrameState& frame);
std::int32_t DrawAllSheets(model::CommandContext& ctx, SheetDriver& driver, DrawFrameState& frame);
// Close: the drawing back to model space.
void CloseDrawFrame(cad::CadDoc& doc);

}  // namespace talvo::profile::output
