// The order in which the paths are put on the sheets.

#include "profile/editor/profile_controller.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/paths.h"
#include "model/lines_on_no_sheet.h"
#include "profile/editor/path_orderings.h"

namespace talvo::profile::editor {

void ProfileController::Resheet(const std::function<void()>& divide) {
    // The sheet number and lateral columns of an open table look again after it.
    const model::RecordsChange change(d_, this);
    divide();
    sheetedOrder_ = PathOrder();
    sheetedBy_ = sheeting_;
    SayLinesOnNoSheet();
}

void ProfileController::SayLinesOnNoSheet() {
    model::LinesOnNoSheet off = model::FindLinesOnNoSheet(d_);
    if (off.lines == saidOnNoSheet_) return;
    if (!off.lines.empty()) Log("Profile: " + off.text);
    saidOnNoSheet_ = std::move(off.lines);
}

void ProfileController::ChooseSheeting(int index) {
    if (index < 0 || index > 5) return;
    // A network loaded anew is not divided here: its sheets come with its
    // design (Solve, Qsolve), whatever the order chosen.
    if (d_.SheetCount <= 0) {
        ShowNoSheets();
        return;
    }
    sheeting_ = index;
    const int before = listIndex_;
    bool divided = false, noPackage = false;
    Resheet([&] {
        engine::Engine e(d_, engineServices_);
        const SheetMessage msg = [this](std::string_view t) { Message(t); };
        switch (index) {
            case 0: OrderPathsByLateral(e, msg); divided = true; break;
            case 1: OrderPathsByDepth(e, msg); divided = true; break;
            case 4: engine::NumberBranches(e); break;
            case 5:
                if (d_.LineCount < 1 || !sv_.entities.hasPackage || !sv_.entities.hasPackage(1)) {
                    Message("Package Error");
                    sheeting_ = 4;
                    engine::NumberBranches(e);
                    engine::NumberBranches(e);
                    noPackage = true;
                }
                break;
            default: break;
        }
    });
    if (noPackage) {
        Changed();
        return;
    }
    if (divided && d_.SheetCount > 0 && before >= 0) {
        // The positions moved: the shown sheet takes its new bands.
        ChooseSheet(std::min(before, d_.SheetCount - 1));
        return;
    }
    RedrawProfile();
}

void ProfileController::SheetByLateral() {
    if (d_.SheetCount <= 0) {
        ShowNoSheets();
        return;
    }
    sheeting_ = 0;   // the "LatName" order
    Resheet([this] {
        engine::Engine e(d_, engineServices_);
        OrderPathsByLateral(e, [this](std::string_view t) { Message(t); });
    });
    if (d_.SheetCount > 0) ChooseSheet(std::clamp(listIndex_, 0, d_.SheetCount - 1));
    else RedrawProfile();
}

}  // namespace talvo::profile::editor
