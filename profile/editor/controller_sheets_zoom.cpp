// Which sheet the picture shows and which part of it: the sheet list, the
// look-up of a line's sheet, the zoom bar and its two presets.

#include "profile/editor/profile_controller.h"

#include <algorithm>

#include "common/rounding.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "profile/editor/controller_numbers.h"

namespace talvo::profile::editor {

namespace {

// Sheet units per zoom step: the zoom bar runs 0..100 and shows
// (50 v + 600) / 50 sheet units from top to bottom: 12 at 0, a band at
// 30, a two-band sheet at the stored "Zoom2" of 50.
double ScaleHeightFor(int zoom) { return (50.0 * zoom + 600) / 50; }

}  // namespace

// Reference height of a band, which moves with the height step. At step -1 band 1 lies at 40.2 and
// band 2 at 18; at step 2 they lie at 64.2 and 30.
double ProfileController::BandAnchor(int band) const {
    return band == 1 ? 8.0 * view.ProfileHeightStep + 48.2 : 4.0 * view.ProfileHeightStep + 22;
}

// Takes over the bands of a sheet and selects the last position of band A, or of band B if the
// sheet has no band A. BandRef is left to the caller.
void ProfileController::SelectBand(const model::ProfileSheet& s) {
    bandAFirst_ = s.FirstA;
    bandALast_ = s.LastA;
    bandBFirst_ = s.FirstB;
    bandBLast_ = s.LastB;
    if (bandAFirst_ > 0) {
        view.SelStart = bandALast_;
        selBand_ = 1;
    } else {
        view.SelStart = bandBLast_;
        selBand_ = 2;
    }
    view.BandBase = BandAnchor(selBand_);
    view.SelEnd = view.SelStart;
}

std::vector<std::string> ProfileController::SheetItems() const {
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < d_.SheetCount; ++i) items.push_back(std::to_string(SheetNumber(view, i)));
    return items;
}

void ProfileController::ChooseSheet(int index) {
    // The bands are cleared first, so an index outside the list leaves none of the old sheet's
    // positions behind and StepNext has nothing to step through.
    bandAFirst_ = bandALast_ = bandBFirst_ = bandBLast_ = 0;
    if (index >= 0 && index < d_.SheetCount && static_cast<std::size_t>(index) < d_.SheetList.size()) {
        sheetIndex_ = index;
        listIndex_ = index;
        view.CurrentSheet = index;
        SelectBand(d_.SheetList[static_cast<std::size_t>(index)]);
        view.BandRef = 56;
    }
    RedrawProfile();
}

void ProfileController::SheetScroll(int value) {
    // Choosing the shown sheet again would throw away its selection.
    if (value == listIndex_ || value < 0 || value >= d_.SheetCount) return;
    ChooseSheet(value);
}

// A position without a line reads element 0, so callers that need a real line test LineAt first.
double ProfileController::ProfX(std::int64_t p) const {
    return d_.LineResults[static_cast<std::size_t>(LineAt(p))].ProfX;
}

double ProfileController::LenOf(std::int64_t p) const {
    return d_.SewerLines[static_cast<std::size_t>(LineAt(p))].Len;
}

void ProfileController::FindSheet(std::int64_t line) {
    if (line == 0) return;
    if (!d_.IsLine(line)) {
        Log("Profile: there is no line " + std::to_string(line));
        return;
    }
    const model::SewerLine& target = d_.SewerLines[static_cast<std::size_t>(line)];
    const double sheetValue = d_.LineResults[static_cast<std::size_t>(line)].Sheet;
    // Written as a negated range so that a value that is not a number is refused as well.
    if (!(sheetValue >= 0 && sheetValue < d_.SheetCount) ||
        static_cast<std::size_t>(sheetValue) >= d_.SheetList.size()) {
        Log("Profile: line " + model::LineNamesText(target) + " is on no profile sheet");
        return;
    }
    sheetIndex_ = static_cast<int>(sheetValue);
    view.CurrentSheet = sheetIndex_;
    SelectBand(d_.SheetList[static_cast<std::size_t>(sheetIndex_)]);
    view.BandRef = 56;
    pickPos_ = bandBLast_ > 0 ? bandBLast_ : bandALast_;
    const std::string_view name = common::Trim(target.St1.View());
    // Walks down from the band's last position to the first line whose St1 has the same name,
    // blanks at the ends aside. If none is found the position ends at 0 and the selection made by
    // SelectBand stays.
    while (pickPos_ >= 1 && common::Trim(d_.SewerLines[static_cast<std::size_t>(LineAt(pickPos_))].St1.View()) != name)
        --pickPos_;
    if (pickPos_ >= 1) {
        view.SelStart = view.SelEnd = static_cast<std::int32_t>(pickPos_);
        if (const int band = BandHolding(pickPos_); band > 0) selBand_ = band;
    }
    view.ViewLeft = ProfX(view.SelStart) - 9;
    view.ViewTop = view.BandRef - zoom1Y_;
    RedrawProfile(kPlotNone);
    ZoomToSelection();
}

// Must follow every change of zoom_ or aspect_; it does not redraw.
void ProfileController::ApplyScale() {
    view.ScaleHeight = ScaleHeightFor(zoom_);
    view.ScaleWidth = view.ScaleHeight * aspect_;
}

void ProfileController::SetPictureAspect(double widthOverHeight) {
    // Refuses zero, values that are not numbers and extreme shapes, keeping the last usable
    // aspect.
    if (!(widthOverHeight > 0.05 && widthOverHeight < 50)) return;
    aspect_ = widthOverHeight;
    ApplyScale();
}

void ProfileController::SetZoom(int v) {
    v = std::clamp(v, 0, 100);
    // An unchanged zoom returns without a redraw, which is why the two presets redraw themselves
    // after moving the view.
    if (v == zoom_) return;
    zoom_ = v;
    if (v == 0) {
        view.ViewTop = view.BandRef + 4;
        view.ViewLeft = 0;
    }
    ApplyScale();
    RedrawProfile();
}

void ProfileController::StoreZoom1() {
    zoom1_ = zoom_;
    // The distance from the reference is kept, not the view's own height, so the preset fits any
    // band. Stored at BandRef 56 with ViewTop 60 it is -4, and with BandRef 40.2 ApplyZoom1 gives
    // 44.2.
    zoom1Y_ = view.BandRef - view.ViewTop;
    d_.ProfileRows[25].VSpace = static_cast<float>(zoom1_);
    d_.ProfileRows[25].Middle = static_cast<float>(zoom1Y_);
    WriteRecord(25);
}

void ProfileController::StoreZoom2() {
    zoom2_ = zoom_;
    zoom2Y_ = view.BandRef - view.ViewTop;
    d_.ProfileRows[25].DivideLen = static_cast<float>(zoom2_);
    d_.ProfileRows[25].RowY = NumText(zoom2Y_);
    WriteRecord(25);
}

void ProfileController::ApplyZoom1() {
    view.ViewTop = view.BandRef - zoom1Y_;
    SetZoom(static_cast<int>(common::RoundHalfEven(zoom1_)));
    RedrawProfile();
}

void ProfileController::ApplyZoom2() {
    view.ViewLeft = 0;
    const bool twoBands = d_.ProfileRows[model::kSheetOptionRow].DivideLen == 0;
    // On a sheet with two bands the view is placed from the fixed 56, whichever band is selected.
    view.ViewTop = (twoBands ? 56 : view.BandRef) - zoom2Y_;
    SetZoom(static_cast<int>(common::RoundHalfEven(zoom2_)));
    RedrawProfile();
}

}  // namespace talvo::profile::editor
