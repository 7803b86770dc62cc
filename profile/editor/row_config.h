#pragma once
// The profile row configuration: the rows of the configuration file edited
// one at a time (view box and selection box colours; visibility, colour,
// style, place, spacing, divide length, rotation, text height and centring
// of every band row and line), applied to the table and the file at once,
// saved to and loaded from other profile ".cfg" files of the same record
// layout.
//
// The profile window works on its own profile file (at first the program's
// "talvo.cfg"); Load and Save change that file only, never the path that
// the program's other windows write their configuration to.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "model/project_data.h"

namespace talvo::profile::editor {

// Entries of the row list: 0 "Viewbox", 1..20 the rows' names, 21..24.
inline constexpr int kRowListCount = 25;
std::vector<std::string> RowListItems(const model::ProfileRows& rows);

// The panel's boxes Text1(0)..Text1(8), "Middle" and the visibility options.
struct RowFields {
    std::array<std::string, 9> text;
    bool middle = false;
    int middleState = 0;       // 0 cleared, 1 ticked, 2 greyed
    bool visible = true;       // "Visiable" / "Unvisiable"
    // What the panel shows for the row.
    bool isViewBox = false;    // row 0: Text1(0), Text1(1) and the swatch
    bool showMiddle = false;   // rows 1..16
};

// The boxes for row k. A row whose Middle cannot be shown (rounds outside
// 0..2) gives row 0's boxes, and `k` becomes 0.
RowFields FillRowFields(const model::ProfileRows& rows, int& k);

// The boxes into row k of the table (not the file).
void StoreRowFields(model::ProfileRows& rows, int k, const RowFields& f);

// Colours 0 or below become 3 and visibility letters are upper-cased for
// rows 0..25, as Close and Save write them.
void NormaliseRows(model::ProfileRows& rows);

// Result of a file step: `message` says what went wrong, or for a step done
// what it did not take as it stood (empty when nothing).
struct ConfigStep {
    bool done = false;
    std::string message;
};

// Why Apply does not take the boxes into row k: a value the row never
// holds (a colour outside the palette, a height or place out of its range;
// model/config_soundness.h), named with the row. Empty when they can be
// applied.
std::string RowFieldsFault(const model::ProfileRows& rows, int k, const RowFields& f);

// Writes row k of the table as record k + 1 of `file`. A file that is
// missing or does not reach the end of its layout (deleted or cut short
// since it was read) is written whole instead, from the rows and column
// sets in use, and the message of the step says so; a failure leaves the
// file as it was and the message says why.
ConfigStep WriteRow(const std::filesystem::path& file, model::ProjectData& data, int k);
// Close and Save: rows 0..25 (normalised first, in the table too), row 26 as
// record 27 and the column sets as records 40..60 (and, for a file missing
// or cut short, every other record of the layout too, as WriteRow writes
// it). Column sets that no table, report or "Output config " has read yet
// are read from the program's configuration first (and replaced where they
// hold no values, which the message of the step names; the defaults where
// that file has none), so that their records keep them.
ConfigStep WriteWholeConfig(const std::filesystem::path& file, model::ProjectData& data);
// Load: records 1..26 into rows 0..25, only when every one of them is there
// and holds only what this program writes; otherwise the rows stay as they
// were and the message names the file and the records that are wrong. Rows
// that hold nothing take the default rows, and the message of a step done
// names them.
ConfigStep LoadProfileRows(const std::filesystem::path& file, model::ProfileRows& rows);

}  // namespace talvo::profile::editor
