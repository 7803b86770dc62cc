#pragma once
// Writing the project settings into the drawing's project marker: the
// closing pass of the project window (`update1`) and the full rewrite of the
// marker (`setacad`, also run by "Set Data").

#include <string>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "model/xdata_formats.h"

namespace talvo::project {

inline constexpr double kMarkerHeight = 100;

// The seven groups of the marker as `setacad` writes them, each of items 0 to
// 12, in writing order: "Criteria", "talvo", "talvo2", "curve1", "curve2",
// "Title", "Sheetindex". They are the groups of a new drawing's marker, with
// the panel's choices in the fillers where they are read back: "Title" 10
// and "Sheetindex" 10 `DiaSelect`, "Title" 11 `SystemType`, so a rewrite
// never loses them.
std::vector<cad::XDataList> ProjectMarkerGroups(const model::ProjectSettings& s);

// The drawing pass of `update1` (the window stores its shown set first).
// Every project marker (model/project_marker.h) gets the settings written
// in place into items 1..n of "Criteria", "talvo", "talvo2", "curve1",
// "curve2" and "Title", item codes and further items kept; "Sheetindex" is
// not touched. `BasePoint` takes the position of the last marker met: the
// alignment point by which `setacad` placed it (the insertion point of a
// left-aligned text), so that the rewrite that follows puts the marker back
// where it was. A marker lacking one of the groups or items is reported by
// its place and left unchanged; the others are still written. Other texts
// on the marker's layer are left alone. Esc ends the pass at once
// ("Ready"), keeping what was written before it, and the log says so once:
// "Cancel: Project stopped in its marker pass at marker 2 of 2: ...", with
// where the marker written next (setacad, which follows the pass wherever
// the window runs it) stands. False when Esc ended it.
bool update1(cad::CadDoc& doc, model::ProjectData& data, cad::Reporter& reporter, cad::EscPoll& esc,
             cad::Prompter& prompter);

// Replaces every project marker by one new marker at `BasePoint` (height
// 100, middle alignment, alignment point at `BasePoint`) carrying all seven
// groups, and the data of other applications that the first old marker
// held; an engineer's other texts on the layer stay. The new marker is
// complete before the old ones go, so a failure shows its description and
// leaves the drawing as it was.
// Returns whether the marker was written.
bool setacad(cad::CadDoc& doc, const model::ProjectData& data, cad::Prompter& prompter);

}  // namespace talvo::project
