// The sheet and key plan settings frame; each change is written to the
// configuration record it belongs to.

#include "profile/editor/profile_controller.h"

#include "profile/editor/controller_numbers.h"
#include "profile/editor/sheeting.h"

namespace talvo::profile::editor {

// Writes one row of the configuration records. The caller must have put the new values into
// d_.ProfileRows before, and a message that comes back goes to the log.
void ProfileController::WriteRecord(int row) {
    const ConfigStep s = WriteRow(profileConfig_, d_, row);
    if (!s.message.empty()) Log(s.message);
}

double ProfileController::KeyPlanScaleValue() const { return view.KeyPlanScale > 0 ? view.KeyPlanScale : 100; }

// Turns the typed place of the key plan into the offset of the drawing. With ExtMinX 5000, scale
// 100 and a typed 20 the result is 5000 / 100 - 20 = 30. The scale is stored back, so an unset one
// becomes 100.
void ProfileController::ComputeKeyPlanOffsets() {
    const double k = KeyPlanScaleValue();
    view.KeyPlanScale = k;
    view.KeyPlanX = view.ExtMinX / k - Num(sheet.keyPlanX);
    view.KeyPlanY = view.ExtMinY / k - Num(sheet.keyPlanY);
}

// The row is filled and written before Setup and LoadSheets, which bring the controller in line
// with the new size. In this row Colour holds the option and Rotation the custom length.
void ProfileController::ChooseSheetSize(int option) {
    if (option < 0 || option > 3) return;
    model::ProfileRow& row = d_.ProfileRows[model::kSheetOptionRow];
    if (option == 3) {
        const double typed = Num(sheet.customLength);
        const double held = CustomCapacity(typed);
        if (held != typed) Log("Sheet length " + NumText(typed) + " m held to " + NumText(held) + " m");
        // The record takes the held length, not the typed one; the log line above tells the user
        // when the two differ.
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
    // The text is read again so that the lower limit is tested on the corrected value.
    v = Num(sheet.customLength);
    if (v < kMinCustomLength) sheet.customLength = "300";
    row.Rotation = static_cast<float>(Num(sheet.customLength));
    WriteRecord(model::kSheetOptionRow);
    sheet.customCaption = sheet.customLength;
    Setup();
    LoadSheets();
}

void ProfileController::CustomLengthClick() {
    // Choosing the option again would set everything up anew for no change.
    if (sheet.sizeOption != 3) ChooseSheetSize(3);
}

void ProfileController::SetMono(bool mono) {
    // ApplyZoom2 reads this field too: 0 stands for a sheet with two bands.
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
    // The record keeps the index into kKeyPlanScales, while the view takes the scale itself.
    d_.ProfileRows[model::kKeyPlanRow].Colour = static_cast<float>(index);
    WriteRecord(model::kKeyPlanRow);
    // With the sheet frame closed, the value and its record change but the picture is not redrawn
    // here.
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

// Shows the typed place without writing it to the record, unlike KeyPlanXClick; CloseSheetFrame
// writes it.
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
    // The next MouseUp moves the key plan in place of the view and clears this again.
    view.KeyPlanTracking = true;
    RedrawProfile();
}

// Writes the key plan's scale and place once more, since a drag or KeyPlanXEnter changes the texts
// without recording them.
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
    // While the configuration frame is open, the button can close the sheet frame but not open it.
    if (!frames.config && !frames.sheet) {
        frames.sheet = true;
        Changed();
    } else if (frames.sheet) {
        CloseSheetFrame();
    }
}

}  // namespace talvo::profile::editor
