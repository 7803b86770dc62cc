#pragma once
// The plan strip of a profile band: the band's lines in groups, each group
// a paper-space viewport onto the plan at 1:10, turned so that the group
// runs along the band, with its lateral name above and a north arrow; and
// the band layout values the plotter goes on with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cad/cad_app.h"
#include "cad/cad_doc.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "profile/output/output_marks.h"

namespace talvo::profile::output {

// Direction from p1 to p2 in degrees (-90 .. 270), atan taken as
// atan x 180 / 3.14.
double CalcAng(double x1, double y1, double x2, double y2);

// The band values of the profile view that a pass reads and leaves.
struct PlanBand {
    int plotMode = 1;
    bool planDraw = false;            // "Plan Draw"
    cad::Point3 insert{};             // paper-space point of the sheet
    double planHeight = 16;           // "PlanH"
    double bandY = 0;                 // base y of the band
    int direction = 1;                // 1 towards +x, 2 towards -x
    double startX = 8.4;
    double x = 0;
    double xNext = 0;
    int profileType = 1;
    double tableDepth = 0;
    double rowTextHeight = 0.5;
    std::int32_t selectedPosition = 0;
    std::int32_t selectionStart = 0;
    double selectionBandY = 0;
};

// What the strips of one command share: the layer's spelling, the mark
// made ready and the batch that builds labels, arrows and viewports whole.
// Without it each strip makes its first label and arrow the long way, which
// readies the mark. Keep one for one drawing and no longer than one
// command; meanwhile nothing may rename or remove layers or blocks.
struct PlanStripMemo {
    std::string pview;
    Marker mark{kMarkPlan};
    std::optional<cad::EntityBatch> batch;
};

struct PlanStripServices {
    cad::CadDoc* doc = nullptr;       // none: nothing is drawn
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
    // Defines the format blocks when "North" is missing (cfgplot).
    std::function<void()> defineFormats;
    // Shared with the command's other strips; none: this strip's own.
    PlanStripMemo* memo = nullptr;
    // Shows a failure of the strip (the plot's failure box, said once by
    // Draw All); none: a message box of its own.
    std::function<void(std::string_view)> showFailure;
};

struct PlanStripResult {
    int viewports = 0;
    bool cancelled = false;
    bool failed = false;
};

// scrplan(plno, plno1): the band from position plno (its last) down to
// plno1. Draws only in plot mode 4 with a drawing; every mode leaves the
// band values. Esc at its start ends it with nothing drawn ("Ready"); the
// plot that called it says the stop.
PlanStripResult ScrPlan(const model::ProjectData& data, PlanBand& band, std::int32_t plno, std::int32_t plno1,
                        PlanStripServices& services);

// "Plan": the plan window zoomed to the line at the selected position.
// False when the position names no line.
bool ZoomPlanToPosition(cad::CadApp& app, const model::ProjectData& data, std::int32_t position);

}  // namespace talvo::profile::output
