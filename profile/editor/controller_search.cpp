// The search frame: the result list and the look-up of its lines.

#include "profile/editor/profile_controller.h"

namespace talvo::profile::editor {

// Opening the frame leaves the entries and the chosen one as they are, so FindNext goes on from
// the earlier search.
void ProfileController::SearchButton() {
    frames.search = true;
    Changed();
}

void ProfileController::CloseSearch() {
    frames.search = false;
    pictureOffset_ = 2.5;
    Changed();
}

void ProfileController::Find() {
    const std::int32_t line = search.Find(d_, sv_.entities);
    // Changed is called before the jump because FindSheet returns without redrawing when the line
    // is 0.
    Changed();
    FindSheet(line);
}

void ProfileController::FindNext() { FindSheet(search.FindNext()); }

void ProfileController::ShowSearchEntry(int index) {
    if (index < 0 || index >= static_cast<int>(search.entries.size())) return;
    search.selected = index;
    FindSheet(search.SelectedLine());
}

void ProfileController::SearchInfo() { Message(SearchInfoText(search.entries)); }

void ProfileController::SearchMarks() { MarkSearchResult(d_, search.entries, sv_.marks); }

void ProfileController::ShiftPicture() {
    // Runs 2.5, 5, 7.5, 10 and back to 2.5, the value CloseSearch also sets.
    pictureOffset_ = pictureOffset_ >= 10 ? 2.5 : pictureOffset_ + 2.5;
    Changed();
}

}  // namespace talvo::profile::editor
