// Binds the window of the spreadsheet exchange: the small panel button
// "Command43" shows the synchronisation window.
#include "app/panel/commands_excel.h"
#include "app/panel/session.h"
#include "app/program.h"
#include "app/windows.h"
#include "excel/window/sync_window.h"

namespace talvo::app {

void BindExcelWindows(Program& program) {
    program.session().commands.others[Control::ExcelSync] = [&program](Session& s) {
        excel::ShowSyncWindow(program.WindowSlot("excel-sync"), s.programFolder, s.prompter,
                              [&s](excel::SyncForm& form) { return RunExchangeOk(s, form); });
    };
}

}  // namespace talvo::app
