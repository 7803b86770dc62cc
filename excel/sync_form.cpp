/*
 * Prepares the request for an exchange with a workbook and starts it. The constructor loads the
 * column map into the request, ChooseWorkbook adds the file and sheet, and Ok runs the exchange
 * with the result, asking for a workbook first if none is set.
 */
#include "excel/sync_form.h"

#include "excel/xlsx_reader.h"

namespace talvo::excel {

SyncForm::SyncForm(const std::filesystem::path& programDir) {
    // The map can be read from one path and saved to another, so the write path is kept for
    // SaveColumns.
    const ColumnMapPaths paths = LocateColumnMap(programDir);
    writePath_ = paths.write;
    LoadColumnMap(paths.read, request.columns);
}

bool SyncForm::SaveColumns(cad::Prompter& prompter) {
    try {
        SaveColumnMap(writePath_, request.columns);
    } catch (const std::exception& e) {
        prompter.Message(e.what());
        return false;
    }
    prompter.Message("Save col# to import.col ok...");
    return true;
}

bool SyncForm::ChooseWorkbook(cad::Prompter& prompter) {
    const std::optional<std::string> file = prompter.OpenFileName("Excel workbook", "Excel workbook (*.xlsx)|*.xlsx");
    // Ok reads this flag to tell a cancelled dialog from a workbook that failed to open, which has
    // shown its own message.
    cancelled_ = !file || file->empty();
    if (cancelled_) return false;
    try {
        const Workbook book = Workbook::Open(*file);
        std::vector<std::string> names;
        for (const SheetInfo& s : book.Sheets())
            if (s.worksheet) names.push_back(s.name);
        if (names.empty()) throw WorkbookError("The workbook " + *file + " holds no worksheet.");
        const SheetInfo& active = book.Sheets()[book.ActiveSheet()];
        // The request changes only once the workbook has opened and holds a worksheet, so a failed
        // choice leaves the former one in place.
        request.workbook = *file;
        // The active sheet may be no worksheet; the first worksheet then stands in. This must read
        // names before they are moved away below.
        request.sheet = active.worksheet ? active.name : names.front();
        sheetNames = std::move(names);
    } catch (const WorkbookError& e) {
        prompter.Message(e.what());
        return false;
    }
    return true;
}

bool SyncForm::Ok(ExcelContext& ctx) {
    if (request.workbook.empty() && !ChooseWorkbook(ctx.prompter)) {
        // An unreadable choice has shown its reason already.
        if (cancelled_) ctx.prompter.Message("Active Excel Sheet not open");
        return false;
    }
    return RunExchange(ctx, request).outcome == ExchangeOutcome::Completed;
}

}  // namespace talvo::excel
