#pragma once
// "OK" of the synchronisation window: reads the network lines of a worksheet
// and either imports them as the project's lines or brings them into the
// lines loaded from the drawing (matched by manhole names or coordinates),
// recording the sheet's values on the drawing's lines as as-built data;
// both end with the design engine's check pass. The check chooses sizes
// again for the flow, keeping those of lines coded "E": a size or slope the
// sheet gave that it changes is named in the log with the reason, as are
// rows the list skipped, rows whose cells the design needs were blank (a
// synchronised line: every blank cell whose value it kept), cells of
// number columns that hold no number (a line keeps its value there, and so
// does its as-built data), and, in a synchronisation, rows that match no
// loaded line, lines that more than one row matches (the first is taken)
// and every value the sheet changed in a line (a cell that holds the
// line's value at the record's precision changes nothing, so a workbook read
// back untouched changes no record); every one is named, never counted. The sheet's end points never part the network: the
// lines stay joined as the drawing joins them (excel/kept_joins.h), and
// the log names the manholes whose points were not taken.
//
// The workbook is read whole before anything changes, so a workbook that
// cannot be read, a request that cannot be carried out, an import whose
// rows do not all give their end points, or a value too large for its
// field changes neither the records nor the drawing: the rows are named.
// An import whose check pass then fails keeps its lines in the records
// for the engineer to mend. A synchronisation whose sheet changed no value
// of lines that hold a design skips the check pass, which would only
// design them again: an untouched workbook leaves every record as it was.

#include <cstdint>
#include <string>

#include "cad/cad_doc.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/commands.h"
#include "excel/column_map.h"
#include "excel/import_sheet.h"
#include "model/project_data.h"

namespace talvo::excel {

// The window's "Syncron By:" choice.
enum class ExchangeMode { Import, From, FromTo, X1Y1, X1Y1X2Y2 };

// What "OK" takes from the window.
struct ExchangeRequest {
    ExchangeMode mode = ExchangeMode::Import;
    std::string startRowText = "3";
    ColumnMap columns;
    std::string workbook;   // the .xlsx chosen; empty when none is
    std::string sheet;      // empty: the sheet the workbook was saved with in front
};

struct ExcelContext {
    model::ProjectData& data;
    cad::CadDoc* doc;   // the drawing the lines were loaded from; may be null
    cad::Reporter& reporter;
    cad::Prompter& prompter;
    cad::EscPoll& esc;
};

enum class ExchangeOutcome {
    Completed,   // read, imported or synchronised, and checked
    Refused,     // nothing changed: the reason was shown
    Stopped,     // the records changed, but the check pass stopped on a fault
};

struct ExchangeResult {
    ExchangeOutcome outcome = ExchangeOutcome::Refused;
    std::int32_t rowsRead = 0;   // lines in the sheet's list
    std::int32_t matched = 0;    // synchronisation: loaded lines that found a row
    std::int32_t changed = 0;    // synchronisation: values the sheet changed in the lines
    std::int32_t leftOut = 0;    // import: rows it could make no line of, named and left out
};

// Sets the key fields of the mode taken (From for "Manhole From", ...).
void ForceKeyFields(ExchangeMode mode, ColumnMap& columns);

// Runs "OK". The key fields of the mode are forced in `request.columns`
// (the window shows them so afterwards).
ExchangeResult RunExchange(ExcelContext& ctx, ExchangeRequest& request);

// The steps of "OK" after the list is read, each on its own. `sheet` names
// the sheet in the log, which names the rows whose blank design cells or
// cells holding no number reach a record, by sheet row and column, with
// the line's manhole names.
// Import: the records re-created for the rows, the taken fields copied (a
// cell that gives no value gives 0), fresh project defaults; returns the
// line count.
std::int32_t ImportLines(ExcelContext& ctx, const std::vector<ImportRow>& rows, const FieldColumns& columns,
                         const std::string& sheet = {});
// Synchronisation: each loaded line takes the taken fields of its first
// matching row, keeping its value where the row's cell gives none; then
// every loaded line still in the drawing as loaded gets its as-built data,
// which keeps its earlier value where the row gave none. Returns the lines
// that found a row. `taken`, when given, receives for each line
// 1..LineCount the position of the row it took (-1 for none; element 0
// unused); `changed` the number of values the rows changed in the lines.
std::int32_t SynchroniseLines(ExcelContext& ctx, const std::vector<ImportRow>& rows, const FieldColumns& columns,
                              ExchangeMode mode, const std::string& sheet = {},
                              std::vector<std::int64_t>* taken = nullptr, std::int32_t* changed = nullptr);
// The check pass alone: MinCover 1.5, then the engine's check of the lines
// with their sizes and slopes kept; completed when it ran to its end. An
// Esc stop is the caller's to say (escStop says where).
engine::QsolveResult CheckPass(ExcelContext& ctx, bool markInDrawing);

}  // namespace talvo::excel
