#pragma once
// The sheet plot: draws one profile sheet of up to two bands through the
// plot primitives into the target of view.PlotMode. The profile window's
// redraw calls it with the shown sheet's band limits (PlotMode 1, or 0 to
// place the lines only); the DXF and Draw commands call it after choosing
// their target (2, 3 or 4).
//
// However it ends (done, Esc, a failure) a PlotMode above 1 is set back to
// 1, so a later redraw never writes into a file or a drawing by accident.
// The plot writes LineResult.ProfX of every line it places and the view's
// BandBase, BandRef, edit-box texts, DiaPrefix and PathEndChainage; nothing
// else of the records or the configuration changes.

#include <cstdint>
#include <string>
#include <vector>

#include "profile/plotter/plot_context.h"

namespace talvo::profile::plotter {

// What a line's drawing spans in level, m: from the higher ground of its
// two ends to the lower invert.
double LevelSpan(const model::SewerLine& line);

// A band the range check ended: the line whose levels span more than the
// band's level window gets "Out of Range", and neither it nor any line
// after it in the band is drawn; nor is anything of it that the lines
// before it would draw at their manholes (a drop into it, the stub and
// label of a band's end or start, a junction label at its level).
struct BandCut {
    std::int32_t line = 0;               // the line of the note
    std::vector<std::int32_t> after;     // the lines after it in the band, in drawing order
    double depth = 0;                    // its level span (LevelSpan), m
    double window = 0;                   // the depth the band shows, m
};

// A band whose lines reach past the sheet frame block ("kadr") inserted
// for it: a sheet length longer than the frame holds, or a frame of the
// drawing's own that is narrower. Sheet x.
struct BandPastFrame {
    int band = 1;                          // 1 the upper band, 2 the lower
    double reachLeft = 0, reachRight = 0;  // what the band's lines and path frames span
    double frameLeft = 0, frameRight = 0;  // what the frame block spans
};

struct PlotOutcome {
    bool completed = false;      // the sheet was plotted to its end
    bool cancelled = false;      // Esc ended the plot: what is drawn stays, the rest is left out
    // Where Esc was first seen: where it ended the plot, or a part it left
    // out while the plot went on ("at the plan strip of profile positions 12
    // to 1, which is not drawn"). The plot logs nothing of it: whoever ran
    // the plot says the stop, once.
    std::string escStop;
    bool stopped = false;        // a failure that ends the sheet (type mismatch)
    bool outputFailed = false;   // the target could not write; nothing may count as written
    std::string failure;         // the message of a stop or an output failure
    int errors = 0;              // failures shown and skipped
    std::vector<BandCut> cuts;   // lines left off the sheet, band by band
    std::vector<BandPastFrame> pastFrame;
};

// Upper band firstA..lastA (when firstA > 0), lower band firstB..lastB
// (when firstB > 0); profile positions.
PlotOutcome PlotSheet(PlotContext& ctx, std::int32_t firstA, std::int32_t lastA, std::int32_t firstB,
                      std::int32_t lastB);

// The sheet of SheetList index `sheet` (out of range: nothing drawn).
PlotOutcome PlotSheetAt(PlotContext& ctx, std::int32_t sheet);

// Every line type that a sheet's lines can carry with these profile rows,
// as the targets are given it (NormaliseLineType): the styles of the rows
// whose lines the plot draws in their style (17 to 20), each in the forms
// the plot passes it (trimmed, as stored); none empty, none twice.
std::vector<std::string> SheetLineTypes(const model::ProjectData& data);

// The edit boxes of the selected line (position view.SelEnd): slope, cover,
// drop and the drop controls of a canal.
void FillEditorBoxes(const model::ProjectData& data, ProfileView& view);

}  // namespace talvo::profile::plotter
