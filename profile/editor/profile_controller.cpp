// Opening the profile window: the set-up from the configuration, the sheets
// and the extent of the profiled lines.

#include "profile/editor/profile_controller.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "model/config_file.h"
#include "profile/editor/controller_numbers.h"
#include "profile/editor/sheeting.h"

namespace talvo::profile::editor {

// The engine services log through editLog_, which lets an edit keep the engine's texts for the
// window's message line. The later members refer to sv_ and not to the parameter, which has been
// moved from by then; this relies on sv_ and editLog_ being declared before engineServices_.
ProfileController::ProfileController(model::ProjectData& data, ControllerServices services)
    : d_(data),
      sv_(std::move(services)),
      editLog_(sv_.report),
      engineServices_{editLog_, sv_.esc, sv_.prompt, sv_.marks} {
    // The values are min, max, start and current value. Slope and cover bars start in mid-range,
    // while the drop bars start at 50 of 200, leaving 50 steps down and 150 up.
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

void ProfileController::Setup() {
    view.ProfileHeightStep = -1;
    // The window starts on the program's own configuration file.
    if (d_.ConfigPath.empty()) d_.ConfigPath = model::ResolveConfigPath(sv_.programDir).string();
    profileConfig_ = d_.ConfigPath;
    const model::ConfigLoadResult loaded = model::LoadConfig(d_, sv_.programDir);
    for (const std::string& line : loaded.log) Log(line);
    ReadSheetAndKeyPlanRows(true);
    view.FirstSheetNo = static_cast<int>(common::RoundHalfEven(Num(d_.Settings.Titles[6])));
    editStep_ = 1;
    view.PlotMode = kPlotPicture;

    // Row 25 lends its columns to the two zoom presets. Three are numbers already; RowY is text
    // and has to be converted.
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
    // Only a height strictly between 5 and 30 reaches the box; 5 or 30 itself shows "16". The view
    // keeps the number as read.
    sheet.planHeight = planH > 5 && planH < 30 ? std::string(key.TextHeight.Content()) : "16";
    // Colour holds an index into kKeyPlanScales: 2.6 rounds to 3 and gives scale 100, and 5 or
    // more gives index 4, scale 200. A value that is not finite takes 3, since it could not be
    // converted to an integer; the clamp keeps negative values inside the array.
    const double scaleIndex = key.Colour >= 5 ? 4 : common::RoundHalfEven(key.Colour);
    sheet.keyPlanScaleIndex = static_cast<int>(std::clamp(std::isfinite(scaleIndex) ? scaleIndex : 3.0, 0.0, 5.0));
    view.KeyPlanScale = kKeyPlanScales[sheet.keyPlanScaleIndex];
    sheet.planDraw = Num(key.Visible.View()) != 0;
    view.PlanDraw = sheet.planDraw;

    rows.listEnabled = true;
    ChooseSheeting(0);
}

void ProfileController::ReadSheetAndKeyPlanRows(bool say) {
    // A failed read is logged and opening goes on. On the later call, with `say` off, the sheet
    // option row is read again too, and replaced records are not named a second time.
    try {
        // Set-up (`say`) comes right after LoadConfig read the sheet options
        // from the same file and named what it replaced there.
        const int first = say ? model::kKeyPlanRow : model::kSheetOptionRow;
        const std::vector<std::string> replaced =
            model::ReadSheetAndKeyPlanRows(profileConfig_, d_.ProfileRows, first);
        if (say)
            for (const std::string& line : replaced) Log(line);
    } catch (const std::exception& e) {
        Log(e.what());
    }
}

void ProfileController::LoadSheets() {
    Resheet([this] { AssignSheets(d_, 0, [this](std::string_view t) { Message(t); }); });
    const model::ProfileRow& option = d_.ProfileRows[model::kSheetOptionRow];
    sheet.mono = option.DivideLen == 1;
    view.MonoSheet = sheet.mono;

    listIndex_ = -1;
    if (d_.SheetCount > 0) {
        ChooseSheet(0);
    } else {
        // Without sheets the band limits go to zero, so that none from an earlier division remain.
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

    ReadSheetAndKeyPlanRows(false);   // Setup named what it replaced
    sheet.sizeOption = model::SheetFormat(d_);
    // The custom length box is filled from the option row only for size option 3; otherwise it
    // keeps its text.
    if (sheet.sizeOption == 3) sheet.customLength = NumText(option.Rotation);

    ComputeExtent();
    ComputeKeyPlanOffsets();
    Changed();
}

void ProfileController::ComputeExtent() {
    // If no position names a line, these start values remain and the extent comes out inverted,
    // with ExtMinX at 999990 and ExtMaxX at -990. A line standing at several positions is simply
    // measured again, which does not alter the result.
    double minX = 1000000, minY = 100000000, maxX = -1000, maxY = -1000;
    for (std::int32_t p = 1, last = model::LastPosition(d_); p <= last; ++p) {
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
}

// Setup has to run first: LoadSheets takes the sheet options and the key plan scale from what it
// read. The redraw comes last, when sheets, zoom and extent are in place.
void ProfileController::Open() {
    saidOnNoSheet_.clear();   // each opening names them again
    Setup();
    LoadSheets();
    RedrawProfile();
}

}  // namespace talvo::profile::editor
