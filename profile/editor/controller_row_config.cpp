// The row configuration frame and the profile configuration files.

#include "profile/editor/profile_controller.h"

#include "model/config_file.h"

namespace talvo::profile::editor {

// Opens the configuration frame only while the sheet frame is closed too; with the sheet frame up
// alone, a press changes nothing. The list is enabled before row 0 is chosen, because ChooseRow
// returns at once while it is disabled.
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

// Locks the list while a box holds unapplied text, so that choosing another row cannot refill the
// fields over it. A successful ApplyRow unlocks it; a refused one leaves the lock and the typed
// fields in place.
void ProfileController::RowBoxChanged() { rows.listEnabled = false; }

void ProfileController::ApplyRow() {
    // A value no row holds is refused here, so that what the file gets is
    // what a later read takes. Logged, not asked: Apply also runs when a
    // box loses the focus, which a message box would take from it again.
    if (const std::string fault = RowFieldsFault(d_.ProfileRows, rows.row, rows.fields); !fault.empty()) {
        Log(fault);
        return;
    }
    // The fields go into the records first: WriteRecord is handed only the row number.
    StoreRowFields(d_.ProfileRows, rows.row, rows.fields);
    WriteRecord(rows.row);
    rows.listEnabled = true;
    RedrawProfile();
}

// Writes to the file last loaded or saved as the profile configuration. The frame closes even when
// the write fails; the failure is then shown as a message.
void ProfileController::CloseConfig() {
    frames.config = false;
    const ConfigStep s = WriteWholeConfig(profileConfig_, d_);
    if (!s.done) Message(s.message);
    else if (!s.message.empty()) Log(s.message);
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
    // Switched only after a successful read, so a failed load leaves later writes going to the
    // previous file.
    profileConfig_ = *name;
    Log("Profile rows read from " + *name + "; the program's configuration stays in " + d_.ConfigPath);
    if (!s.message.empty()) Log(s.message);
    rows.listEnabled = true;
    ChooseRow(0);
    ZoomToSelection();
}

void ProfileController::SaveConfigFile() {
    const std::optional<std::string> name =
        sv_.prompt.SaveFileName("Save As", "Bri File (*.cfg)|*.cfg", profileConfig_.string());
    if (!name || name->empty()) return;
    std::error_code ec;
    // Any answer but Yes keeps the existing file and the current profile path.
    if (std::filesystem::exists(*name, ec) &&
        sv_.prompt.Message(" Overwrite ?", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes)
        return;
    const ConfigStep s = WriteWholeConfig(*name, d_);
    if (!s.done) {
        Message(s.message);
        return;
    }
    profileConfig_ = *name;
    if (!s.message.empty()) Log(s.message);
    Log("Profile rows saved to " + *name + "; the program's configuration stays in " + d_.ConfigPath);
}

void ProfileController::SetDefaultConfig() {
    // Paths compare by their text: a relative and an absolute spelling of one file count as
    // different, and then only the rows are read again.
    if (profileConfig_ == std::filesystem::path(d_.ConfigPath)) {
        const model::ConfigLoadResult r = model::LoadConfig(d_, sv_.programDir);
        for (const std::string& line : r.log) Log(line);
    } else {
        const ConfigStep s = LoadProfileRows(profileConfig_, d_.ProfileRows);
        if (!s.done) Message(s.message);
        else if (!s.message.empty()) Log(s.message);
    }
    rows.listEnabled = true;
    ChooseRow(0);
    ZoomToSelection();
}

double ProfileController::BackgroundAci() const { return d_.ProfileRows[0].Colour; }

}  // namespace talvo::profile::editor
