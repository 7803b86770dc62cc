#pragma once
// The profile window's output buttons (DXF, Draw, SetDWG, the format
// commands) call the profile output through these hooks, so that the viewer
// and editor build and test without it. The output fills them when the
// window is made; an empty hook makes its button log
// "<caption>: not built yet".
//
// The hooks run on the window's one thread, between two commands of the
// window; each ends with a redraw of its own through the controller
// (ProfileController::RedrawProfile with the plot mode it needs).

#include <functional>
#include <string>
#include <string_view>

namespace talvo::profile::editor {

struct ProfileOutputHooks {
    std::function<void()> exportDxf;        // "DXF": the shown sheet to a DXF file
    std::function<void()> exportDxfAll;     // "DXF All": every listed sheet
    std::function<void()> draw;             // "Draw": the shown sheet into the drawing
    std::function<void()> drawAll;          // "Draw All"
    // "SetDWG": the design values of every line into the drawing. When set,
    // closing the window asks " Setdata to Plan" and runs it on Yes.
    std::function<void()> setDwg;
    std::function<void()> removeProfiles;   // "Del Block"
    std::function<void()> removeFormats;
    std::function<void()> redefineFormats;  // "Set Block"
    std::function<void()> plan;             // "Plan": the plan viewport of the sheet
    std::function<void()> removeReferences; // "Del Ref.": the sheet references in the plan
};

// Runs `hook`, or logs "<caption>: not built yet" through `log` when it is
// empty. Returns whether the hook ran.
inline bool RunOutputHook(const std::function<void()>& hook, std::string_view caption,
                          const std::function<void(std::string_view)>& log) {
    if (hook) {
        hook();
        return true;
    }
    if (log) {
        std::string text(caption);
        text += ": not built yet";
        log(text);
    }
    return false;
}

}  // namespace talvo::profile::editor
