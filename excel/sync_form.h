#pragma once
// What the synchronisation window holds and does, without the window: the
// mode, the start row, the 17 column boxes and check boxes, the workbook and
// sheet chosen, and its three buttons ("Close" only forgets). The Qt window
// shows this state and forwards its clicks here.

#include <filesystem>
#include <string>
#include <vector>

#include "excel/exchange.h"

namespace talvo::excel {

class SyncForm {
public:
    // Loads the window afresh: "I M P O R T", start row "3", every field
    // taken with its default column, then the column map read over them.
    explicit SyncForm(const std::filesystem::path& programDir);

    ExchangeRequest request;
    // Sheet names of the chosen workbook, for the window's sheet list.
    std::vector<std::string> sheetNames;

    // "save col#": writes the column map; the message box says how it went.
    // True when the map was written.
    bool SaveColumns(cad::Prompter& prompter);
    // Asks for the workbook (file dialog) and reads its sheet names; the
    // sheet saved in front is chosen. False when cancelled or unreadable
    // (the reason shown); the earlier choice then stays.
    bool ChooseWorkbook(cad::Prompter& prompter);
    // "OK": asks for a workbook first when none is chosen. True when the run
    // reached its end, so that the window closes.
    bool Ok(ExcelContext& ctx);

    const std::filesystem::path& ColumnMapPath() const { return writePath_; }

private:
    std::filesystem::path writePath_;
    bool cancelled_ = false;
};

}  // namespace talvo::excel
