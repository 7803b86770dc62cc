#include "profile/editor/profile_controller.h"

#include <algorithm>
#include <cmath>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/engine.h"
#include "engine/paths.h"
#include "model/config_file.h"
#include "profile/editor/path_orderings.h"
#include "profile/editor/sheeting.h"

namespace talvo::profile::editor {

namespace {

double Num(std::string_view text) { return common::ReadLeadingNumber(text); }
std::string NumText(double v) { return common::PlainForm(v, common::Precision::Single); }

// Sheet units per zoom step: the zoom bar runs 0..100 and shows
// (50 v + 600) / 50 sheet units from top to bottom: 12 at 0, a band at
// 30, a two-band sheet at the stored "Zoom2" of 50.
double ScaleHeightFor(int zoom) { return (50.0 * zoom + 600) / 50; }

constexpr int kSlopeLimit = 500;    // per mille
constexpr double kCoverLimit = 20;  // m
constexpr double kDropLimit = 1;    // m

}  // namespace

ProfileController::ProfileController(model::ProjectData& data, ControllerServices services)
    : d_(data),
      sv_(std::move(services)),
      engineServices_{sv_.report, sv_.esc, sv_.prompt, sv_.marks} {
    spins_[static_cast<std::size_t>(Spin::Slope)] = {0, 500, 250, 250};
    spins_[static_cast<std::size_t>(Spin::SlopeFine)] = {0, 500, 250, 250};
    spins_[static_cast<std::size_t>(Spin::Cover)] = {0, 2000, 1000, 1000};
    spins_[static_cast<std::size_t>(Spin::CoverCoarse)] = {0, 2000, 1000, 1000};
    spins_[static_cast<std::size_t>(Spin::Drop)] = {0, 200, 50, 50};
    spins_[static_cast<std::size_t>(Spin::DropFine)] = {0, 200, 50, 50};
    CentreSpins();
    profileConfig_ = d_.ConfigPath;
    ApplyScale();
}

// ---------------------------------------------------------------------------
// Opening

void ProfileController::Setup() {
    view.ProfileHeightStep = -1;
    // The window starts on the program's own configuration file.
    if (d_.ConfigPath.empty()) d_.ConfigPath = model::ResolveConfigPath(sv_.programDir).string();
    profileConfig_ = d_.ConfigPath;
    const model::ConfigLoadResult loaded = model::LoadConfig(d_, sv_.programDir);
    for (const std::string& line : loaded.log) Log(line);
    ReadSheetAndKeyPlanRows();
    d_.SheetFormat = static_cast<std::int16_t>(
        std::clamp(common::RoundHalfEven(d_.ProfileRows[model::kSheetOptionRow].Colour), -32768.0, 32767.0));
    view.FirstSheetNo = static_cast<int>(common::RoundHalfEven(Num(d_.Settings.Titles[6])));
    editStep_ = 1;
    view.PlotMode = kPlotPicture;

    const model::ProfileRow& zoomRow = d_.ProfileRows[25];
    zoom1_ = zoomRow.VSpace;
    zoom2_ = zoomRow.DivideLen;
    zoom1Y_ = zoomRow.Middle;
    zoom2Y_ = Num(zoomRow.RowY.View());

    const model::ProfileRow& key = d_.ProfileRows[model::kKeyPlanRow];
    sheet.keyPlanX = std::string(key.HSpace.Content());
    sheet.keyPlanY = std::string(key.RowY.Content());
    const double planH = Num(key.TextHeight.View());
    view.PlanHeight = planH;
    sheet.planHeight = planH > 5 && planH < 30 ? std::string(key.TextHeight.Content()) : "16";
    const double scaleIndex = key.Colour >= 5 ? 4 : common::RoundHalfEven(key.Colour);
    sheet.keyPlanScaleIndex = static_cast<int>(std::clamp(std::isfinite(scaleIndex) ? scaleIndex : 3.0, 0.0, 5.0));
    view.KeyPlanScale = kKeyPlanScales[sheet.keyPlanScaleIndex];
    sheet.planDraw = Num(key.Visible.View()) != 0;
    view.PlanDraw = sheet.planDraw;

    rows.listEnabled = true;
    ChooseSheeting(0);
}

void ProfileController::ReadSheetAndKeyPlanRows() {
    const model::ConfigFile file(profileConfig_);
    if (!file.Exists()) return;
    try {
        model::ProfileRows read = d_.ProfileRows;
        const int n = file.ReadProfileRows(read, model::kSheetOptionRow, model::kKeyPlanRow);
        if (n >= 1) d_.ProfileRows[model::kSheetOptionRow] = read[model::kSheetOptionRow];
        if (n >= 2) d_.ProfileRows[model::kKeyPlanRow] = read[model::kKeyPlanRow];
    } catch (const std::exception& e) {
        Log(e.what());
    }
}

void ProfileController::LoadSheets() {
    AssignSheets(d_, 0, [this](std::string_view t) { Message(t); });
    const model::ProfileRow& option = d_.ProfileRows[model::kSheetOptionRow];
    sheet.mono = option.DivideLen == 1;
    view.MonoSheet = sheet.mono;

    listIndex_ = -1;
    if (d_.SheetCount > 0) {
        ChooseSheet(0);
    } else {
        bandAFirst_ = bandALast_ = bandBFirst_ = bandBLast_ = 0;
        Log("Profile: the network has no profile sheets");
    }
    view.ViewTop = 60;
    view.ViewLeft = 0;
    view.ProfileHeightStep = -1;
    view.ProfileType = 1;
    if (d_.SheetCount > 0) SelectBand(d_.SheetList[0]);
    view.PlotMode = kPlotPicture;
    view.BandRef = view.BandBase;
    SetZoom(30);

    ReadSheetAndKeyPlanRows();
    const double opt = common::RoundHalfEven(option.Colour);
    if (opt == 3) sheet.customLength = NumText(option.Rotation);
    sheet.sizeOption = opt >= 0 && opt <= 3 ? static_cast<int>(opt) : 0;

    // Extent of the profiled lines, widened by 10.
    double minX = 1000000, minY = 100000000, maxX = -1000, maxY = -1000;
    for (std::int32_t p = 1; p <= d_.LineCount; ++p) {
        const std::int32_t l = LineAt(p);
        if (l == 0) continue;
        const model::SewerLine& s = d_.SewerLines[static_cast<std::size_t>(l)];
        minX = std::min({minX, static_cast<double>(s.X1), static_cast<double>(s.X2)});
        maxX = std::max({maxX, static_cast<double>(s.X1), static_cast<double>(s.X2)});
        minY = std::min({minY, static_cast<double>(s.Y1), static_cast<double>(s.Y2)});
        maxY = std::max({maxY, static_cast<double>(s.Y1), static_cast<double>(s.Y2)});
    }
    if (!(view.KeyPlanScale > 0)) view.KeyPlanScale = 400;
    view.ExtMinX = minX - 10;
    view.ExtMinY = minY - 10;
    view.ExtMaxX = maxX + 10;
    view.ExtMaxY = maxY + 10;
    ComputeKeyPlanOffsets();
    Changed();
}

void ProfileController::Open() {
    Setup();
    LoadSheets();
    RedrawProfile();
}

// ---------------------------------------------------------------------------
// Redraw

plotter::PlotOutcome ProfileController::RedrawProfile(int plotMode) {
    view.PlotMode = plotMode;
    plotter::PlotContext ctx(d_, view, sv_.report, sv_.esc);
    ctx.hooks = plotHooks;
    if (!ctx.hooks.showError) ctx.hooks.showError = [this](std::string_view t) { Message(t); };
    for (int m = 2; m <= 4; ++m) ctx.targets.byMode[static_cast<std::size_t>(m)] = outputTargets[static_cast<std::size_t>(m)];
    plotter::PlotOutcome out;
    auto plot = [&](plotter::PlotTarget* picture) {
        ctx.targets.byMode[kPlotPicture] = picture;
        out = plotter::PlotSheet(ctx, bandAFirst_, bandALast_, bandBFirst_, bandBLast_);
    };
    if (plotMode == kPlotPicture && paintPicture) paintPicture(plot);
    else plot(outputTargets[kPlotPicture]);
    view.PlotMode = kPlotPicture;

    // The boxes show the first selected line, the one the edits change.
    ProfileView first = view;
    first.SelEnd = view.SelStart;
    plotter::FillEditorBoxes(d_, first);
    view.Text2 = first.Text2;
    view.Text3 = first.Text3;
    view.Text8d = first.Text8d;
    view.Label10 = first.Label10;
    view.DropControlsEnabled = first.DropControlsEnabled;
    filledSlope_ = view.Text2;
    filledCover_ = view.Text3;
    filledDrop_ = view.Text8d;
    CentreSpins();
    if (out.outputFailed) Message(out.failure.empty() ? "The profile output could not be written" : out.failure);
    Changed();
    return out;
}

void ProfileController::CentreSpins() {
    // The bars are relative: each redraw puts them back to their middle, so
    // a key never meets the end of a bar.
    for (SpinBar& b : spins_) b.value = b.start;
    slopeSpinValue_ = spins_[static_cast<std::size_t>(Spin::Slope)].value;
    coverSpinValue_ = spins_[static_cast<std::size_t>(Spin::Cover)].value;
    dropSpinValue_ = spins_[static_cast<std::size_t>(Spin::Drop)].value;
}

// ---------------------------------------------------------------------------
// Sheets and zoom

double ProfileController::BandAnchor(int band) const {
    return band == 1 ? 8.0 * view.ProfileHeightStep + 48.2 : 4.0 * view.ProfileHeightStep + 22;
}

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
    for (std::int32_t i = 0; i < d_.SheetCount; ++i) items.push_back(std::to_string(i + view.FirstSheetNo));
    return items;
}

void ProfileController::ChooseSheet(int index) {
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
    if (value == listIndex_ || value < 0 || value >= d_.SheetCount) return;
    ChooseSheet(value);
}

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
    if (!(sheetValue >= 0 && sheetValue < d_.SheetCount) ||
        static_cast<std::size_t>(sheetValue) >= d_.SheetList.size()) {
        Log("Profile: line " + std::string(target.St1.Trimmed()) + "-" + std::string(target.St2.Trimmed()) +
            " is on no profile sheet");
        return;
    }
    sheetIndex_ = static_cast<int>(sheetValue);
    view.CurrentSheet = sheetIndex_;
    SelectBand(d_.SheetList[static_cast<std::size_t>(sheetIndex_)]);
    view.BandRef = 56;
    pickPos_ = bandBLast_ > 0 ? bandBLast_ : bandALast_;
    const std::string_view name = common::Trim(target.St1.View());
    while (pickPos_ >= 1 && common::Trim(d_.SewerLines[static_cast<std::size_t>(LineAt(pickPos_))].St1.View()) != name)
        --pickPos_;
    if (pickPos_ >= 1) {
        view.SelStart = view.SelEnd = static_cast<std::int32_t>(pickPos_);
        if (bandAFirst_ > 0 && pickPos_ >= bandAFirst_ && pickPos_ <= bandALast_) selBand_ = 1;
        else if (bandBFirst_ > 0 && pickPos_ >= bandBFirst_ && pickPos_ <= bandBLast_) selBand_ = 2;
    }
    view.ViewLeft = ProfX(view.SelStart) - 9;
    view.ViewTop = view.BandRef - zoom1Y_;
    RedrawProfile(kPlotNone);
    ZoomToSelection();
}

void ProfileController::ApplyScale() {
    view.ScaleHeight = ScaleHeightFor(zoom_);
    view.ScaleWidth = view.ScaleHeight * aspect_;
}

void ProfileController::SetPictureAspect(double widthOverHeight) {
    if (!(widthOverHeight > 0.05 && widthOverHeight < 50)) return;
    aspect_ = widthOverHeight;
    ApplyScale();
}

void ProfileController::SetZoom(int v) {
    v = std::clamp(v, 0, 100);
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
    view.ViewTop = (twoBands ? 56 : view.BandRef) - zoom2Y_;
    SetZoom(static_cast<int>(common::RoundHalfEven(zoom2_)));
    RedrawProfile();
}

// ---------------------------------------------------------------------------
// Selection, keys and mouse

bool ProfileController::KeyDown(int key, int mods) {
    const std::int32_t L = SelectedLine();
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
        case kKeyUp: view.ViewTop -= editStep_; RedrawProfile(); return true;
        case kKeyDown: view.ViewTop += editStep_; RedrawProfile(); return true;
        case kKeyRight:
            view.ViewLeft -= editStep_;
            RedrawProfile();
            if (mods == kCtrl) {
                view.ViewLeft += LenOf(view.SelStart) / 10;
                GrowSelection();
            }
            return true;
        case kKeyLeft:
            view.ViewLeft += editStep_;
            RedrawProfile();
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
            if (path < 1 || static_cast<std::size_t>(path) >= d_.PathTable.size()) return true;
            std::int32_t& base = d_.PathTable[static_cast<std::size_t>(path)].StepCount;
            base = base < 4 * view.ProfileHeightStep + 12 ? base + 1 : -2;
            RedrawProfile();
            return true;
        }
        case kKeyF2: StepSize(mods == kAlt); return true;
        case kKeyF3: {
            const Spin s = mods == kShift ? Spin::SlopeFine : Spin::Slope;
            SetSpin(s, SpinOf(s).value - 1);
            return true;
        }
        case kKeyF4: {
            const Spin s = mods == kShift ? Spin::SlopeFine : Spin::Slope;
            SetSpin(s, SpinOf(s).value + 1);
            return true;
        }
        case kKeyF5: ApplyZoom2(); return true;
        case kKeyF6: {
            const Spin s = mods == kShift ? Spin::CoverCoarse : Spin::Cover;
            SetSpin(s, SpinOf(s).value - 1);
            return true;
        }
        case kKeyF7: {
            const Spin s = mods == kShift ? Spin::CoverCoarse : Spin::Cover;
            SetSpin(s, SpinOf(s).value + 1);
            return true;
        }
        case kKeyF8: SearchButton(); return true;
        case kKeyF9: {
            const std::int32_t m = LineAt(view.SelEnd);
            if (m == 0) return true;
            const model::LineLink& k = d_.LineLinks[static_cast<std::size_t>(m)];
            std::int32_t target = 0;
            if (mods == kNoModifier) target = d_.IsLine(k.Up2) ? k.Up2 : (d_.IsLine(k.Down) ? k.Down : 0);
            else if (mods == kAlt) target = d_.IsLine(k.Up3) ? k.Up3 : (d_.IsLine(k.Up) ? k.Up : 0);
            else return false;
            FindSheet(target);
            return true;
        }
        default: break;
    }
    int digit = key;
    if (digit >= kKeyPad0 && digit <= kKeyPad9) digit -= 48;
    if (digit >= kKey0 && digit <= kKey9) {
        editStep_ = digit == kKey0 ? 10 : digit - kKey0;
        Changed();
        return true;
    }
    return false;
}

void ProfileController::StepNext() {
    const bool hasA = bandAFirst_ > 0, hasB = bandBFirst_ > 0;
    if (!hasA && !hasB) return;
    if (selBand_ == 1 && !hasA) selBand_ = 2;
    if (selBand_ == 2 && !hasB) selBand_ = 1;
    const std::int32_t first = selBand_ == 1 ? bandAFirst_ : bandBFirst_;
    const std::int32_t last = selBand_ == 1 ? bandALast_ : bandBLast_;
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
    view.SelStart = view.SelEnd = p;
    view.ViewLeft = ProfX(p) - 7.5;
    ZoomToSelection();
}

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

void ProfileController::GrowSelection() {
    const std::int32_t e = LineAt(view.SelEnd);
    const std::int32_t down = e > 0 ? d_.LineLinks[static_cast<std::size_t>(e)].Down : 0;
    if (e > 0 && d_.IsLine(down) && d_.LineLinks[static_cast<std::size_t>(down)].Up == e && view.SelEnd > 1 &&
        LineAt(view.SelEnd - 1) == down) {
        --view.SelEnd;
        RedrawProfile();
    }
}

void ProfileController::ShrinkSelection() {
    const std::int32_t e = LineAt(view.SelEnd);
    if (view.SelEnd < view.SelStart && e > 0 && d_.IsLine(d_.LineLinks[static_cast<std::size_t>(e)].Up)) {
        ++view.SelEnd;
        RedrawProfile();
    }
}

void ProfileController::ZoomToSelection() {
    view.ViewLeft = ProfX(view.SelStart) - 9;
    view.ViewTop = view.BandRef - zoom1Y_;
    const int target = static_cast<int>(common::RoundHalfEven(zoom1_));
    if (zoom_ == std::clamp(target, 0, 100)) RedrawProfile();
    SetZoom(target);
    RedrawProfile();
}

void ProfileController::MouseDown(int button, double x, double y) {
    if (button == 2) {
        const double sx = x + view.ViewLeft;
        const double sy = view.ViewTop - y;
        auto test = [&](std::int32_t first, std::int32_t last, int band) {
            for (std::int32_t p = std::max(first, 1); p <= last; ++p) {
                const double px = ProfX(p);
                if (LineAt(p) > 0 && px < sx && sx < px + LenOf(p) / 10) {
                    view.SelStart = view.SelEnd = p;
                    pickPos_ = p;
                    selBand_ = band;
                }
            }
        };
        if (sy > 30 && bandAFirst_ > 0) test(bandAFirst_, bandALast_, 1);
        else if (sy <= 30 && bandBFirst_ > 0) test(bandBFirst_, bandBLast_, 2);
    }
    dragX_ = x;
    dragY_ = y;
}

void ProfileController::MouseUp(int button, double x, double y) {
    (void)button;
    if (view.KeyPlanTracking) {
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

// ---------------------------------------------------------------------------
// Design edits

void ProfileController::AfterEdit(const EditOutcome& r) {
    if (!r.message.empty()) Message(r.message);
    RedrawProfile();
}

void ProfileController::SetSpin(Spin s, int value) {
    SpinBar& bar = spins_[static_cast<std::size_t>(s)];
    value = std::clamp(value, bar.min, bar.max);
    if (value == bar.value) return;
    bar.value = value;
    const double step = editStep_;
    const ProfileSelection sel = Selection();
    DesignEditor ed = Editor();
    switch (s) {
        case Spin::Slope:
        case Spin::SlopeFine: {
            const double d = value - slopeSpinValue_;
            ed.AddToSlope(sel, -step * d / (s == Spin::Slope ? 1000.0 : 10000.0), true);
            break;
        }
        case Spin::Cover:
        case Spin::CoverCoarse: {
            const double d = value - coverSpinValue_;
            ed.AddToCover(sel, -step * d / (s == Spin::Cover ? 100.0 : 10.0), true);
            break;
        }
        case Spin::Drop:
        case Spin::DropFine: {
            const double d = value - dropSpinValue_;
            ed.AddToDrop(sel, -step * d / (s == Spin::Drop ? 10.0 : 100.0), true);
            break;
        }
    }
    RedrawProfile();
}

bool ProfileController::SlopeBoxKey(const std::string& text, char key) {
    if (key != '\r') return false;
    const double v = Num(text);
    if (v < kSlopeLimit) {
        Editor().SetSlope(Selection(), v / 1000);
        RedrawProfile();
        return true;
    }
    if (v > kSlopeLimit) {
        view.Text2 = filledSlope_;
        Changed();
    }
    return false;
}

void ProfileController::SlopeBoxClick(const std::string& text) {
    if (text == filledSlope_) return;   // nothing typed: the shown value is rounded
    const double v = Num(text);
    if (v >= kSlopeLimit) {
        view.Text2 = filledSlope_;
        Changed();
        return;
    }
    Editor().SetSlope(Selection(), v / 1000);
    RedrawProfile();
}

void ProfileController::SlopeBoxLeave(const std::string& text) {
    if (text == filledSlope_) return;
    const double v = Num(text);
    if (!(v < kSlopeLimit)) {
        view.Text2 = filledSlope_;
        Changed();
        return;
    }
    Editor().SetSlopeOfFirst(Selection(), v / 1000);
    RedrawProfile();
}

bool ProfileController::CoverBoxKey(const std::string& text, char key) {
    if (key != ' ') return false;
    const double v = Num(text);
    const std::int32_t f = SelectedLine();
    if (v < kCoverLimit) {
        Editor().SetCover(Selection(), v);
        RedrawProfile();
    } else if (v > kCoverLimit && f > 0) {
        view.Text3 = NumText(d_.SewerLines[static_cast<std::size_t>(f)].Mindep);
        Changed();
    }
    return false;
}

void ProfileController::CoverBoxClick(const std::string& text) {
    if (text == filledCover_) return;
    const double v = Num(text);
    if (v >= kCoverLimit) {
        view.Text3 = filledCover_;
        Changed();
        return;
    }
    Editor().SetCover(Selection(), v);
    RedrawProfile();
}

void ProfileController::CoverBoxLeave(const std::string& text) {
    if (text == filledCover_) return;
    const double v = Num(text);
    if (!(v < kCoverLimit)) {
        view.Text3 = filledCover_;
        Changed();
        return;
    }
    Editor().SetCover(Selection(), v);
    RedrawProfile();
}

bool ProfileController::DropBoxKey(const std::string& text, char key) {
    if (key != '\r') return false;
    const double v = Num(text);
    if (v <= kDropLimit) {
        Editor().SetDrop(Selection(), v);
        RedrawProfile();
        return true;
    }
    view.Text8d = "0";
    Changed();
    return false;
}

void ProfileController::DropBoxClick(const std::string& text) {
    if (text == filledDrop_) return;
    const double v = Num(text);
    if (v > kDropLimit) {
        view.Text8d = "0";
        Changed();
        return;
    }
    Editor().SetDrop(Selection(), v);
    RedrawProfile();
}

void ProfileController::MeanSlope() { AfterEdit(Editor().MeanSlope(Selection())); }
void ProfileController::ToggleSdf() { AfterEdit(Editor().ToggleSdf(Selection())); }
void ProfileController::ToggleDdf() { AfterEdit(Editor().ToggleDdf(Selection())); }
void ProfileController::ToggleLift() { AfterEdit(Editor().ToggleLift(Selection())); }
void ProfileController::ToggleExist() { AfterEdit(Editor().ToggleExist(Selection())); }
void ProfileController::DiaMinus() { AfterEdit(Editor().DiaMinus(Selection())); }
void ProfileController::DiaPlus() { AfterEdit(Editor().DiaPlus(Selection())); }
void ProfileController::ToggleConduit() { AfterEdit(Editor().ToggleConduit(Selection())); }
void ProfileController::SliderReleased() { AfterEdit(Editor().RedesignFirst(Selection())); }
void ProfileController::StepSize(bool down) {
    AfterEdit(down ? Editor().StepSizeDown(Selection()) : Editor().StepSizeUp(Selection()));
}

// ---------------------------------------------------------------------------
// Sheeting order

void ProfileController::ChooseSheeting(int index) {
    if (index < 0 || index > 5) return;
    sheeting_ = index;
    engine::Engine e(d_, engineServices_);
    const SheetMessage msg = [this](std::string_view t) { Message(t); };
    const int before = listIndex_;
    bool divided = false;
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
                Changed();
                return;
            }
            break;
        default: break;
    }
    if (divided && d_.SheetCount > 0 && before >= 0) {
        // The positions moved: the shown sheet takes its new bands.
        ChooseSheet(std::min(before, d_.SheetCount - 1));
        return;
    }
    RedrawProfile();
}

void ProfileController::SheetByLateral() {
    engine::Engine e(d_, engineServices_);
    OrderPathsByLateral(e, [this](std::string_view t) { Message(t); });
    if (d_.SheetCount > 0) ChooseSheet(std::clamp(listIndex_, 0, d_.SheetCount - 1));
    else RedrawProfile();
}

// ---------------------------------------------------------------------------
// Sheet and key plan settings

void ProfileController::WriteRecord(int row) {
    const ConfigStep s = WriteRow(profileConfig_, d_.ProfileRows, row);
    if (!s.done) Log(s.message);
}

double ProfileController::KeyPlanScaleValue() const { return view.KeyPlanScale > 0 ? view.KeyPlanScale : 100; }

void ProfileController::ComputeKeyPlanOffsets() {
    const double k = KeyPlanScaleValue();
    view.KeyPlanScale = k;
    view.KeyPlanX = view.ExtMinX / k - Num(sheet.keyPlanX);
    view.KeyPlanY = view.ExtMinY / k - Num(sheet.keyPlanY);
}

void ProfileController::ChooseSheetSize(int option) {
    if (option < 0 || option > 3) return;
    model::ProfileRow& row = d_.ProfileRows[model::kSheetOptionRow];
    if (option == 3) {
        const double typed = Num(sheet.customLength);
        const double held = CustomCapacity(typed);
        if (held != typed) Log("Sheet length " + NumText(typed) + " m held to " + NumText(held) + " m");
        row.Rotation = static_cast<float>(held);
    }
    row.Colour = static_cast<float>(option);
    sheet.sizeOption = option;
    WriteRecord(model::kSheetOptionRow);
    Setup();
    zoom2_ = 100;
    LoadSheets();
    RedrawProfile();
}

void ProfileController::CustomLengthEnter() {
    model::ProfileRow& row = d_.ProfileRows[model::kSheetOptionRow];
    row.Colour = 3;
    sheet.sizeOption = 3;
    double v = Num(sheet.customLength);
    if (v > kMaxCustomLength) sheet.customLength = "8000";
    v = Num(sheet.customLength);
    if (v < kMinCustomLength) sheet.customLength = "300";
    row.Rotation = static_cast<float>(Num(sheet.customLength));
    WriteRecord(model::kSheetOptionRow);
    sheet.customCaption = sheet.customLength;
    Setup();
    LoadSheets();
}

void ProfileController::CustomLengthClick() {
    if (sheet.sizeOption != 3) ChooseSheetSize(3);
}

void ProfileController::SetMono(bool mono) {
    d_.ProfileRows[model::kSheetOptionRow].DivideLen = mono ? 1.0f : 0.0f;
    WriteRecord(model::kSheetOptionRow);
    Setup();
    LoadSheets();
    RedrawProfile();
}

void ProfileController::SetPlanDraw(bool on) {
    sheet.planDraw = on;
    view.PlanDraw = on;
    d_.ProfileRows[model::kKeyPlanRow].Visible = on ? "1" : "0";
    WriteRecord(model::kKeyPlanRow);
    Changed();
}

void ProfileController::ChooseKeyPlanScale(int index) {
    if (index < 0 || index > 5) return;
    sheet.keyPlanScaleIndex = index;
    view.KeyPlanScale = kKeyPlanScales[index];
    d_.ProfileRows[model::kKeyPlanRow].Colour = static_cast<float>(index);
    WriteRecord(model::kKeyPlanRow);
    if (frames.sheet) {
        LoadSheets();
        RedrawProfile();
    }
}

void ProfileController::KeyPlanXClick() {
    ComputeKeyPlanOffsets();
    d_.ProfileRows[model::kKeyPlanRow].HSpace = sheet.keyPlanX;
    WriteRecord(model::kKeyPlanRow);
    RedrawProfile();
}

void ProfileController::KeyPlanXEnter() {
    ComputeKeyPlanOffsets();
    RedrawProfile();
}

void ProfileController::KeyPlanYApply() {
    ComputeKeyPlanOffsets();
    d_.ProfileRows[model::kKeyPlanRow].RowY = sheet.keyPlanY;
    WriteRecord(model::kKeyPlanRow);
    RedrawProfile();
}

void ProfileController::PlanHeightApply() {
    view.PlanHeight = Num(sheet.planHeight);
    d_.ProfileRows[model::kKeyPlanRow].TextHeight = sheet.planHeight;
    WriteRecord(model::kKeyPlanRow);
    Changed();
}

void ProfileController::TrackKeyPlan() {
    view.KeyPlanTracking = true;
    RedrawProfile();
}

void ProfileController::CloseSheetFrame() {
    model::ProfileRow& key = d_.ProfileRows[model::kKeyPlanRow];
    key.Colour = static_cast<float>(sheet.keyPlanScaleIndex);
    key.HSpace = sheet.keyPlanX;
    key.RowY = sheet.keyPlanY;
    WriteRecord(model::kKeyPlanRow);
    frames.sheet = false;
    Changed();
}

void ProfileController::SheetButton() {
    if (!frames.config && !frames.sheet) {
        frames.sheet = true;
        Changed();
    } else if (frames.sheet) {
        CloseSheetFrame();
    }
}

// ---------------------------------------------------------------------------
// Search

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
    pictureOffset_ = pictureOffset_ >= 10 ? 2.5 : pictureOffset_ + 2.5;
    Changed();
}

// ---------------------------------------------------------------------------
// Row configuration

void ProfileController::ConfigButton() {
    if (!frames.config && !frames.sheet) {
        frames.config = true;
        rows.listEnabled = true;
        ChooseRow(0);
    } else if (frames.config) {
        frames.config = false;
        Changed();
    }
}

void ProfileController::ChooseRow(int entry) {
    if (!rows.listEnabled) return;
    view.ProfileType = 2;
    rows.row = entry;
    rows.fields = FillRowFields(d_.ProfileRows, rows.row);
    Changed();
}

void ProfileController::RowBoxChanged() { rows.listEnabled = false; }

void ProfileController::ApplyRow() {
    StoreRowFields(d_.ProfileRows, rows.row, rows.fields);
    WriteRecord(rows.row);
    rows.listEnabled = true;
    RedrawProfile();
}

void ProfileController::CloseConfig() {
    frames.config = false;
    const ConfigStep s = WriteWholeConfig(profileConfig_, d_);
    if (!s.done) Message(s.message);
    Changed();
}

void ProfileController::LoadConfigFile() {
    const std::optional<std::string> name = sv_.prompt.OpenFileName("Open", "BRIMA File (*.cfg)|*.cfg");
    if (!name || name->empty()) return;
    const ConfigStep s = LoadProfileRows(*name, d_.ProfileRows);
    if (!s.done) {
        Message(s.message);
        return;
    }
    profileConfig_ = *name;
    Log("Profile rows read from " + *name + "; the program's configuration stays in " + d_.ConfigPath);
    rows.listEnabled = true;
    ChooseRow(0);
    ZoomToSelection();
}

void ProfileController::SaveConfigFile() {
    const std::optional<std::string> name =
        sv_.prompt.SaveFileName("Save As", "Bri File (*.cfg)|*.cfg", profileConfig_.string());
    if (!name || name->empty()) return;
    std::error_code ec;
    if (std::filesystem::exists(*name, ec) &&
        sv_.prompt.Message(" Overwrite ?", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes)
        return;
    const ConfigStep s = WriteWholeConfig(*name, d_);
    if (!s.done) {
        Message(s.message);
        return;
    }
    profileConfig_ = *name;
    Log("Profile rows saved to " + *name + "; the program's configuration stays in " + d_.ConfigPath);
}

void ProfileController::SetDefaultConfig() {
    if (profileConfig_ == std::filesystem::path(d_.ConfigPath)) {
        const model::ConfigLoadResult r = model::LoadConfig(d_, sv_.programDir);
        for (const std::string& line : r.log) Log(line);
    } else {
        const ConfigStep s = LoadProfileRows(profileConfig_, d_.ProfileRows);
        if (!s.done) Message(s.message);
    }
    rows.listEnabled = true;
    ChooseRow(0);
    ZoomToSelection();
}

double ProfileController::BackgroundAci() const { return d_.ProfileRows[0].Colour; }

// ---------------------------------------------------------------------------
// Output

void ProfileController::RunOutput(const std::function<void()>& hook, std::string_view caption) {
    RunOutputHook(hook, caption, [this](std::string_view t) { Log(t); });
}

bool ProfileController::CloseWindow() {
    if (!output.setDwg) return false;
    if (sv_.prompt.Message(" Setdata to Plan", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes) return false;
    output.setDwg();
    return true;
}

}  // namespace talvo::profile::editor
