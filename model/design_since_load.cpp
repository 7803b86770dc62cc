/*
 * Keeps the record of whether the loaded lines hold a design, and words the messages when they do
 * not. A DesignRun lowers the state in its constructor, and its destructor drops the design unless
 * Completed was called. The cause stored by DropDesign is what NoDesignText and
 * RefuseWithoutDesign later give the user.
 */
#include "model/design_since_load.h"

#include <string>

#include "model/command_helpers.h"

namespace talvo::model {

std::string DesignRunEndedText(std::string_view command, std::string_view how) {
    return std::string(command) + " " + std::string(how) +
           ": the lines hold no design until Solve or Qsolve runs to its end";
}

std::string DesignRunCancelText(std::string_view command, std::string_view where) {
    return CancelText(command, std::string(where) + ": the lines hold no design until Solve or Qsolve runs to its end");
}

void DropDesign(ProjectData& data, std::string cause) {
    data.DesignSinceLoad = false;
    data.SolveState = 0;
    data.DesignNotInDrawing = false;
    data.NoDesignCause = std::move(cause);
}

std::string NoDesignText(const ProjectData& data) {
    // Tested first, so that with no lines loaded a cause left by an earlier run is not shown.
    if (data.LineCount <= 0) return std::string(kNoLinesLoaded);
    if (data.NoDesignCause.empty()) return std::string(kNoDesignSinceLoad);
    return "The lines hold no design since " + data.NoDesignCause + ": run Solve or Qsolve first";
}

bool RefuseWithoutDesign(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command, std::string_view undone) {
    if (data.DesignSinceLoad) return false;
    const std::string why = NoDesignText(data);
    reporter.LogMessage(std::string(command) + ": " + std::string(undone) + ": " + why);
    prompter.Message(why);
    return true;
}

// The initialiser list saves SolveState before the body sets it to 0; Completed needs the old
// value.
DesignRun::DesignRun(ProjectData& data, cad::Reporter& reporter, std::string command)
    : d_(data), reporter_(reporter), command_(std::move(command)), solveStateBefore_(data.SolveState) {
    d_.DesignSinceLoad = false;
    d_.SolveState = 0;
}

void DesignRun::Completed(bool solved) {
    completed_ = true;
    d_.DesignSinceLoad = true;
    // The records hold a design that no line's data holds until Set Data writes it.
    d_.DesignNotInDrawing = true;
    // A check that began with state 2 ends with state 2 again.
    d_.SolveState = solved ? std::int16_t{2} : solveStateBefore_;
    d_.NoDesignCause.clear();
}

DesignRun::~DesignRun() {
    if (completed_) return;
    // The calling command writes the closing line itself, so nothing is logged here.
    if (!saidBy_.empty()) {
        DropDesign(d_, saidBy_ + " stopped");
        return;
    }
    DropDesign(d_, command_ + " " + how_.substr(0, how_.find_first_of(" :")));
    reporter_.LogMessage(escWhere_.empty() ? DesignRunEndedText(command_, how_)
                                           : DesignRunCancelText(command_, escWhere_));
}

}  // namespace talvo::model
