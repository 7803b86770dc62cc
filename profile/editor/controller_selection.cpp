// The selection on the shown sheet, the key map of the picture and the
// mouse.

#include "profile/editor/profile_controller.h"

#include <algorithm>

#include "common/rounding.h"
#include "profile/editor/controller_numbers.h"

namespace talvo::profile::editor {

// Returns true when the key was used here and false when it was not, so the caller can tell the
// two apart. The modifier tests compare for equality: a combination such as Ctrl with Shift
// matches neither kCtrl nor kShift.
bool ProfileController::KeyDown(int key, int mods) {
    const std::int32_t L = SelectedLine();
    // F3/F4 and F6/F7 step a spin bar down or up, as its arrows do.
    auto StepSpin = [this](Spin s, int by) {
        SetSpin(s, SpinOf(s).value + by);
        return true;
    };
    switch (key) {
        case kKeyEsc: return false;
        case kKeyTab:
            if (mods == kNoModifier) StepNext();
            else if (mods == kShift) StepPrevious();
            else return false;
            return true;
        case kKeySpace: ZoomToSelection(); return true;
        case kKeyPageUp:
            if (listIndex_ > 0) SheetScroll(listIndex_ - 1);
            return true;
        case kKeyPageDown:
            if (listIndex_ < d_.SheetCount - 1) SheetScroll(listIndex_ + 1);
            return true;
        // Sheet y grows upwards and ViewTop is the y of the top edge, so lowering it moves the
        // drawing up in the picture.
        case kKeyUp: view.ViewTop -= editStep_; RedrawProfile(); return true;
        case kKeyDown: view.ViewTop += editStep_; RedrawProfile(); return true;
        case kKeyRight:
            view.ViewLeft -= editStep_;
            RedrawProfile();
            if (mods == kCtrl) {
                // Lengths are drawn at a tenth of their value, so this moves the view on by the
                // drawn length of the line at SelStart.
                view.ViewLeft += LenOf(view.SelStart) / 10;
                GrowSelection();
            }
            return true;
        case kKeyLeft:
            view.ViewLeft += editStep_;
            RedrawProfile();
            // With one position selected there is nothing to give back, so Ctrl+Left then just
            // pans.
            if (mods == kCtrl && view.SelStart != view.SelEnd) {
                view.ViewLeft -= LenOf(view.SelStart) / 10;
                ShrinkSelection();
            }
            return true;
        case kKeyM:
            if (mods != kCtrl) return false;
            MeanSlope();
            return true;
        case kKeyD: ToggleDdf(); return true;
        case kKeyS: ToggleSdf(); return true;
        case kKeyL: view.ShowPathNumbers = view.ShowPathNumbers == 0 ? 1 : 0; RedrawProfile(); return true;
        case kKeyR:
            if (mods == kAlt) view.SheetRefLabels = !view.SheetRefLabels;
            RedrawProfile();
            return true;
        case kKeyH:
            if (mods != kAlt) return false;
            // Steps through -1 to 8 and then starts again at -1. BandAnchor depends on this step,
            // so the band's reference has to be worked out again after it.
            view.ProfileHeightStep = view.ProfileHeightStep >= 8 ? -1 : view.ProfileHeightStep + 1;
            view.BandRef = BandAnchor(selBand_);
            RedrawProfile();
            return true;
        case kKeyI:
            if (mods != kAlt) return false;
            view.HydraulicInfo = view.HydraulicInfo == 1 ? 0 : 1;
            RedrawProfile();
            return true;
        case kKeyT:
            if (mods != kAlt) return false;
            view.ProfileType = view.ProfileType == 2 ? 1 : 2;
            view.ProfileHeightStep = -1;
            RedrawProfile();
            return true;
        case kKeyB: {
            if (mods != kAlt) return false;
            const std::int32_t path = L > 0 ? d_.LineLinks[static_cast<std::size_t>(L)].Path : 0;
            // A selection without a line gives path 0, which is refused here along with a path
            // beyond the table. The key still counts as used.
            if (path < 1 || static_cast<std::size_t>(path) >= d_.PathTable.size()) return true;
            std::int32_t& base = d_.PathTable[static_cast<std::size_t>(path)].StepCount;
            // The count climbs to 4 * step + 12 and then falls back to -2. With a height step of 2
            // it rises as far as 20, and the next press gives -2; with a step of -1 the top is 8.
            base = base < 4 * view.ProfileHeightStep + 12 ? base + 1 : -2;
            RedrawProfile();
            return true;
        }
        case kKeyF2: StepSize(mods == kAlt); return true;
        case kKeyF3: return StepSpin(mods == kShift ? Spin::SlopeFine : Spin::Slope, -1);
        case kKeyF4: return StepSpin(mods == kShift ? Spin::SlopeFine : Spin::Slope, +1);
        case kKeyF5: ApplyZoom2(); return true;
        case kKeyF6: return StepSpin(mods == kShift ? Spin::CoverCoarse : Spin::Cover, -1);
        case kKeyF7: return StepSpin(mods == kShift ? Spin::CoverCoarse : Spin::Cover, +1);
        case kKeyF8: SearchButton(); return true;
        case kKeyF9: {
            const std::int32_t m = LineAt(view.SelEnd);
            if (m == 0) return true;
            const model::LineLink& k = d_.LineLinks[static_cast<std::size_t>(m)];
            std::int32_t target = 0;
            // The plain key follows Up2 and falls back on Down; with Alt it follows Up3 and falls
            // back on Up. If neither link is a line the target stays 0, which FindSheet ignores.
            if (mods == kNoModifier) target = d_.IsLine(k.Up2) ? k.Up2 : (d_.IsLine(k.Down) ? k.Down : 0);
            else if (mods == kAlt) target = d_.IsLine(k.Up3) ? k.Up3 : (d_.IsLine(k.Up) ? k.Up : 0);
            else return false;
            FindSheet(target);
            return true;
        }
        default: break;
    }
    int digit = key;
    // The keypad digits lie 48 above the digits of the main row, so both rows can share the code
    // below.
    if (digit >= kKeyPad0 && digit <= kKeyPad9) digit -= 48;
    if (digit >= kKey0 && digit <= kKey9) {
        // The digits 1 to 9 give their own value as the step and 0 gives 10, so the step can't
        // become 0 and stop the arrow keys.
        editStep_ = digit == kKey0 ? 10 : digit - kKey0;
        Changed();
        return true;
    }
    return false;
}

// Moves the selection one position down the band and, past the band's first position, on to the
// last position of the other band. With band A at 5 to 9 and band B at 10 to 14, the round is 9
// down to 5, then 14 down to 10, then 9 again.
void ProfileController::StepNext() {
    const bool hasA = bandAFirst_ > 0, hasB = bandBFirst_ > 0;
    if (!hasA && !hasB) return;
    // The sheet may lack the band chosen earlier. At least one band exists after the return above,
    // so these two lines settle on one that does.
    if (selBand_ == 1 && !hasA) selBand_ = 2;
    if (selBand_ == 2 && !hasB) selBand_ = 1;
    const std::int32_t first = selBand_ == 1 ? bandAFirst_ : bandBFirst_;
    const std::int32_t last = selBand_ == 1 ? bandALast_ : bandBLast_;
    // The selection may lie outside the band after a change of sheet. std::clamp needs its lower
    // bound not to exceed the upper one, hence the max.
    std::int32_t p = std::clamp(view.SelStart, first, std::max(first, last));
    if (p > first) {
        --p;
    } else if (selBand_ == 1 && hasB) {
        p = bandBLast_;
        selBand_ = 2;
        view.BandRef = BandAnchor(2);
    } else if (selBand_ == 2 && hasA) {
        p = bandALast_;
        selBand_ = 1;
        view.BandRef = BandAnchor(1);
    } else {
        p = last;   // one band: from its first position round to its last
    }
    // Stepping gives up a grown selection: both ends take the new position.
    view.SelStart = view.SelEnd = p;
    view.ViewLeft = ProfX(p) - 7.5;
    ZoomToSelection();
}

// Mirror of StepNext: the position rises, and past the band's last position it goes on at the
// first position of the other band, or of the same band if the sheet has just one.
void ProfileController::StepPrevious() {
    const bool hasA = bandAFirst_ > 0, hasB = bandBFirst_ > 0;
    if (!hasA && !hasB) return;
    if (selBand_ == 1 && !hasA) selBand_ = 2;
    if (selBand_ == 2 && !hasB) selBand_ = 1;
    const std::int32_t first = selBand_ == 1 ? bandAFirst_ : bandBFirst_;
    const std::int32_t last = selBand_ == 1 ? bandALast_ : bandBLast_;
    std::int32_t p = std::clamp(view.SelStart, first, std::max(first, last));
    if (p < last) {
        ++p;
    } else if (selBand_ == 1 && hasB) {
        p = bandBFirst_;
        selBand_ = 2;
        view.BandRef = BandAnchor(2);
    } else if (selBand_ == 2 && hasA) {
        p = bandAFirst_;
        selBand_ = 1;
        view.BandRef = BandAnchor(1);
    } else {
        p = first;
    }
    view.SelStart = view.SelEnd = p;
    view.ViewLeft = ProfX(p) - 7.5;
    ZoomToSelection();
}

// Moves SelEnd one position down, to the line downstream of it. The downstream line must name this
// one as its Up and must lie at the very next position, so the selection stays an unbroken run; at
// a junction where another line is the Up, it stops.
void ProfileController::GrowSelection() {
    const std::int32_t e = LineAt(view.SelEnd);
    const std::int32_t down = e > 0 ? d_.LineLinks[static_cast<std::size_t>(e)].Down : 0;
    if (e > 0 && d_.IsLine(down) && d_.LineLinks[static_cast<std::size_t>(down)].Up == e && view.SelEnd > 1 &&
        LineAt(view.SelEnd - 1) == down) {
        --view.SelEnd;
        RedrawProfile();
    }
}

// Undoes one step of GrowSelection. SelEnd never passes SelStart, because the step is taken while
// it is still below it.
void ProfileController::ShrinkSelection() {
    const std::int32_t e = LineAt(view.SelEnd);
    if (view.SelEnd < view.SelStart && e > 0 && d_.IsLine(d_.LineLinks[static_cast<std::size_t>(e)].Up)) {
        ++view.SelEnd;
        RedrawProfile();
    }
}

void ProfileController::ZoomToSelection() {
    // Preset 1's scale without the zoom bar's jump to the sheet's left edge
    // at zoom 0: that jump left the view away from the selection.
    zoom_ = std::clamp(static_cast<int>(common::RoundHalfEven(zoom1_)), 0, 100);
    // The scale must be set before the centring, which uses ScaleWidth and ScaleHeight.
    ApplyScale();
    // A layout pass puts the selection where this sheet draws it (its x and
    // its band's reference), then the view is centred on it.
    RedrawProfile(kPlotNone);
    CentreOnSelection();
    RedrawProfile();
}

// Works out the box around the selected lines and puts its middle in the middle of the view. It
// reads ProfX and BandRef as the last layout pass left them, so ZoomToSelection runs such a pass
// first. Nothing is moved if no selected position holds a line.
void ProfileController::CentreOnSelection() {
    const std::int32_t lo = std::min(view.SelStart, view.SelEnd), hi = std::max(view.SelStart, view.SelEnd);
    const std::int32_t bandLast = selBand_ == 1 ? bandALast_ : bandBLast_;
    const std::int32_t path = d_.LineLinks[static_cast<std::size_t>(LineAt(bandLast))].Path;
    // A path with DrawOption 2 runs to the left from its ProfX. A line at 30 with length 50 then
    // covers 25 to 30, where it would otherwise cover 30 to 35.
    const bool leftward = path >= 1 && static_cast<std::size_t>(path) < d_.PathTable.size() &&
                          d_.PathTable[static_cast<std::size_t>(path)].DrawOption == 2;
    double left = 0, right = 0;
    // Until a line has been seen, left and right hold no real extent; the flag keeps their
    // starting 0 out of the minimum and maximum.
    bool any = false;
    for (std::int32_t p = lo; p <= hi; ++p) {
        if (LineAt(p) == 0) continue;
        const double x0 = ProfX(p), x1 = x0 + (leftward ? -1 : 1) * LenOf(p) / 10;
        left = any ? std::min({left, x0, x1}) : std::min(x0, x1);
        right = any ? std::max({right, x0, x1}) : std::max(x0, x1);
        any = true;
    }
    if (!any) return;
    // The selection box of the band: 4.5 above its reference down to the
    // foot of the level window.
    const double top = view.BandRef + 4.5, foot = view.BandRef - (4.0 * view.ProfileHeightStep + 14);
    view.ViewLeft = (left + right) / 2 - view.ScaleWidth / 2;
    // Half the height is added, not taken off, because y grows upwards. With BandRef 56 and height
    // step -1 the box runs from 60.5 to 46, so its middle is 53.25, and a view 12 high gets its
    // top at 59.25.
    view.ViewTop = (top + foot) / 2 + view.ScaleHeight / 2;
}

// Button 2 picks the line under the mouse. Every button also records where the drag starts, which
// MouseUp needs for its distances.
void ProfileController::MouseDown(int button, double x, double y) {
    if (button == 2) {
        const double sx = x + view.ViewLeft;
        const double sy = view.ViewTop - y;
        auto test = [&](std::int32_t first, std::int32_t last, int band) {
            // The loop runs on after a hit, so where spans overlap the highest position wins. A
            // click exactly on the end of a line picks nothing.
            for (std::int32_t p = std::max(first, 1); p <= last; ++p) {
                const double px = ProfX(p);
                if (LineAt(p) > 0 && px < sx && sx < px + LenOf(p) / 10) {
                    view.SelStart = view.SelEnd = p;
                    pickPos_ = p;
                    selBand_ = band;
                }
            }
        };
        // The height 30 parts the sheet: above it the click belongs to band A, at or below it to
        // band B.
        if (sy > 30 && bandAFirst_ > 0) test(bandAFirst_, bandALast_, 1);
        else if (sy <= 30 && bandBFirst_ > 0) test(bandBFirst_, bandBLast_, 2);
    }
    dragX_ = x;
    dragY_ = y;
}

// Ends a drag begun in MouseDown. After TrackKeyPlan the distance moves the key plan, once;
// otherwise it pans the view. Mouse y grows downwards, so a drag of 3 down raises ViewTop by 3 and
// the drawing follows the mouse.
void ProfileController::MouseUp(int button, double x, double y) {
    (void)button;
    if (view.KeyPlanTracking) {
        // The distance is rounded to whole units, a half going to the even neighbour: 2.5 adds 2.
        // The record gets these texts later, for instance in CloseSheetFrame.
        sheet.keyPlanX = NumText(Num(sheet.keyPlanX) + common::RoundHalfEven(x - dragX_));
        sheet.keyPlanY = NumText(Num(sheet.keyPlanY) - common::RoundHalfEven(y - dragY_));
        view.KeyPlanTracking = false;
    } else {
        view.ViewTop += y - dragY_;
        view.ViewLeft -= x - dragX_;
    }
    RedrawProfile();
}

void ProfileController::NextEditStep() {
    editStep_ = editStep_ >= 10 ? 1 : editStep_ + 1;
    Changed();
}

}  // namespace talvo::profile::editor
