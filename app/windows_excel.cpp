// Binds the window of the spreadsheet exchange: the small panel button
// "Command43" shows the synchronisation window.
#include "app/program.h"
#include "app/windows.h"
#include "excel/window/sync_window.h"

namespace talvo::app {

void BindExcelWindows(Program& program) {
    program.session().commands.others[Control::ExcelSync] = [&program](Session& s) {
        excel::ShowSyncWindow(program.WindowSlot("excel-sync"), s.programFolder, s.prompter,
                              [&s](excel::SyncForm& form) {
                                  // The synchronisation takes sizes and as-built data into the records.
                                  const model::RecordsChange change(s.data);
                                  excel::ExcelContext ctx{s.DataOfBoundDrawing(), s.doc, s.reporter, s.prompter,
                                                          s.esc};
                                  return form.Ok(ctx);
                              });
    };
}

}  // namespace talvo::app
