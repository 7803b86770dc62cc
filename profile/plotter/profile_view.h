#pragma once
// State of the profile window that lives from the first View until the
// window closes: the shown sheet, the picture's pan and zoom, the selection,
// the display toggles, the key plan, the plot target and the drawing and DXF
// output settings. The viewer and editor set most of it; the sheet plotter
// reads it and writes back the few values noted below; the output commands
// set the target, insertion point and DXF offsets before a plot.
//
// Plain data: no Qt, no drawing. Names are the ones the profile commands
// share; add fields, never rename them. Some values have a second name in
// older notes: ViewLeft/ViewTop = PanX/PanY, BandBase = BandHeight, BandRef =
// BandY, ProfileHeightStep = HeightStep, PathShift = PathDatum,
// SheetRefLabels = ReferFlag, ShowPathNumbers = LateralFlag, KeyPlanX/Y =
// KeyPlanOffsetX/Y, KeyPlanTracking = KeyPlanTrack.

#include <array>
#include <cstdint>
#include <string>

namespace talvo::profile {

// Where a sheet plot draws (ProfileView::PlotMode).
enum PlotModeCode : int {
    kPlotNone = 0,         // positions only (LineResult.ProfX), nothing drawn
    kPlotPicture = 1,      // the profile window's picture
    kPlotDxf = 2,          // the profile DXF file
    kPlotLineText = 3,     // the drawing's paper space, lines and texts
    kPlotBlockAttrib = 4,  // the drawing's paper space, format blocks and attributes
};

struct ProfileView {
    // ---- plot target -------------------------------------------------------
    int PlotMode = kPlotPicture;

    // ---- picture mapping: sheet (x, y) shows at (x - ViewLeft, ViewTop - y) -
    double ViewLeft = 0;
    double ViewTop = 0;
    // The picture's scale in sheet units (its zoom): texts scale with
    // ScaleHeight; ScaleWidth is the visible sheet width.
    double ScaleHeight = 180;
    double ScaleWidth = 488.1076;
    // The picture's height in device pixels (0: not known yet); texts that
    // keep one size on the screen at every zoom are sized from it.
    double PicturePixelHeight = 0;

    // ---- shown sheet and selection -----------------------------------------
    std::int32_t CurrentSheet = 0;   // index into SheetList
    std::int32_t SelStart = 0;       // selected positions; SelEnd is the current one
    std::int32_t SelEnd = 0;

    // ---- display options -----------------------------------------------------
    int ProfileType = 1;             // 1 annotated profile, 2 table profile (Alt+T)
    int ProfileHeightStep = 0;       // -1..4, height step of the level window (Alt+H)
    bool SheetRefLabels = true;      // sheet reference labels (Alt+R)
    int ShowPathNumbers = 0;         // path numbers in continuing names (L key)
    int HydraulicInfo = 0;           // hydraulic notes (Alt+I)
    int FirstSheetNo = 0;            // the project's first sheet number
    double PlanHeight = 16;          // height of the plan strip

    // ---- key plan ------------------------------------------------------------
    double KeyPlanScale = 100;       // reduction factor (never 0)
    double ExtMinX = 0, ExtMinY = 0; // plan extents of all lines with a margin
    double ExtMaxX = 0, ExtMaxY = 0;
    double KeyPlanX = 0, KeyPlanY = 0;   // shifts of the reduced plan on the sheet
    bool KeyPlanTracking = false;    // the engineer is picking in the key plan

    // ---- band placement ------------------------------------------------------
    // Sheet y of the band's reference line. The viewer sets it when it
    // chooses the sheet (kept by the plot for a mono sheet); the plot sets it
    // for each band it draws.
    double BandBase = 0;
    // The viewer's band reference: BandBase of the band holding the selection,
    // left by the plot for placing the view on the selection.
    double BandRef = 0;
    // Level offset of the path being drawn (whole units; the path table's
    // column 6 is its default).
    std::int32_t PathShift = 0;

    // ---- drawing and DXF output ----------------------------------------------
    std::array<double, 3> InsertPoint{};   // paper-space point of sheet (0, 0)
    double DxfOffsetX = 0;                 // added to 10 x sheet x in the DXF file
    double DxfOffsetY = 0;

    // ---- check boxes ---------------------------------------------------------
    bool PlanDraw = false;        // "Plan Draw"
    bool MonoSheet = false;       // "Mono sheet"
    bool ExplodeAttrib = true;    // "Explode Attrib" (read only in Block-Attrib output)
    bool LineTextDraw = false;    // "Line-Text" chosen in the Draw frame (else "Block-Attrib")

    // ---- edit boxes of the selected line (filled by every plot) --------------
    std::string Text2;            // "Slope :" per mille
    std::string Text3;            // "Cover :"
    std::string Text8d;           // "Drop:"
    std::string Label10;          // drop count of a canal
    bool DropControlsEnabled = false;   // Text8d, VScroll6, VScroll7

    // ---- values the plot keeps between calls ---------------------------------
    std::string DiaPrefix;        // diameter prefix of the last plot in a drawing mode
    std::string PathEndChainage;  // chainage text of the last path end passed
};

// The number a sheet goes by wherever the program names it (the DWG#
// chooser, the sheet labels, the log): its index from FirstSheetNo on.
inline std::int32_t SheetNumber(const ProfileView& view, std::int32_t index) { return index + view.FirstSheetNo; }

}  // namespace talvo::profile
