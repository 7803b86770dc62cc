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
    // The synchronisation takes sizes and as-built data into the records of
    // the drawing shown; an import replaces the records, as a load does,
    // whichever drawing they were read from.
    const bool import = form.request.mode == excel::ExchangeMode::Import;
    const model::RecordsChange change(s.data);
    excel::ExcelContext ctx{import ? s.data : s.DataOfBoundDrawing(), s.doc, s.reporter, s.prompter, s.esc};
    const bool completed = form.Ok(ctx);
    if (import && !s.data.ImportedSheet.empty()) s.RecordsReplacedByBoundDrawing();
    // Whole, the import leaves records of the drawing shown as a load does:
    // the design commands work on them, also where a switch of drawings
    // had closed them.
    if (import && completed && s.data.LineCount > 0) s.panel.ApplyLoadCompleted();
    return completed;
}

}  // namespace talvo::app
