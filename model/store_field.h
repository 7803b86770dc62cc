#pragma once
// The writing half of the field catalogue: edited text of one committed grid
// cell into the line record, the line's drawing data or geometry, or a row
// of the diameter or canal table. Nothing is recomputed.

#include <cstdint>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "model/project_data.h"
#include "model/records.h"

namespace talvo::model {

// Stores cells[code].Value into the field `code` of record `index`. A
// failure is shown in a message box and what was written before it stays;
// the result is false then. The drawing is written only through the line's
// own entity: one that no longer exists, or whose plan position no longer
// matches the record (the capture commands renumber lines), is refused.
// `doc` may be null: line fields then fail after writing the record.
// Imported lines have no drawing lines: their fields go into the record
// alone (see NoteValuesKeptInImportedLines).
bool StoreField(ProjectData& data, cad::CadDoc* doc, int code, std::int32_t index, const ColumnCells& cells,
                cad::Prompter& prompter);

// A field's column as messages name it: its two header lines, trimmed and
// joined ("Dia mm").
std::string ColumnCaption(const ColumnRecord& cell);

// Whether StoreField stores field `code` at all (a line field it writes, or
// a row of the diameter or canal table).
bool StoresField(int code);

// Whether StoreField reads field `code` as a number (a line's number field
// or a row of the diameter or canal table); false for the text fields and
// for the fields it does not store.
bool StoresNumber(int code);

}  // namespace talvo::model
