// Binds the panel's buttons of the spreadsheet exchange. Its one button,
// "Command43", opens the synchronisation window, which the Qt program binds
// (app/windows_excel.cpp); the window's "OK" runs RunExchangeOk.
#include "app/panel/commands_excel.h"

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "excel/sync_form.h"

namespace talvo::app {

void BindExcelCommands(Session& session) { (void)session; }

bool RunExchangeOk(Session& s, excel::SyncForm& form) {
    // The synchronisation takes sizes and as-built data into the records.
    const model::RecordsChange change(s.data);
    excel::ExcelContext ctx{s.data, s.doc, s.reporter, s.prompter, s.esc};
    const bool completed = form.Ok(ctx);
    if (!s.data.ImportedSheet.empty()) {
        s.recordsDoc = s.doc;
        s.recordsDocName = s.doc ? s.doc->Name() : std::string();
    }
    return completed;
}

}  // namespace talvo::app
