#pragma once
// The table grid: one table at a time (line table and column sets, output,
// diameter, canal and lateral tables), one catalogue field per column and
// one record per row, edited in place through a floating edit box. A cell
// that is committed goes through StoreField into its record and, for line
// fields, into the line's data in the drawing (imported lines have none:
// the log says so once per edit, however many cells it stored); nothing
// is re-designed.
//
// Layout: rows 0 and 1 hold the two header lines, column 0 the record
// number; data row r shows record r - 1 and data column c the field
// |columns[c].Field|. The Qt window shows this state and forwards events to
// it; every rule lives here so that it runs headless.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "model/records.h"
#include "model/records_watch.h"
#include "tables/step_records.h"

namespace talvo::tables {

// What the grid works on: the records, the active drawing (may be null) and
// the panel's services.
struct GridServices {
    model::ProjectData& data;
    cad::CadDoc* doc;
    cad::Reporter& reporter;
    cad::Prompter& prompter;
};

enum class TableKind : int { Canal = 0, Line = 1, Diameter = 2, Output = 3, Lateral = 4 };

// One snapshot of the grid's text (rows 1.. and columns 1..), and what the
// step that led to it wrote into the records and the drawing.
struct UndoEntry {
    std::string Text;
    std::int32_t Rows = 0;
    std::int32_t Cols = 0;
    std::string Name;
    StepRecords Records;
};

// The floating editor over the current cell.
struct EditBox {
    bool shown = false;
    std::string text;
    int caret = 0;   // 0 .. text.size()
    int selected = 0;   // bytes of the text selected, which the next character typed replaces
};

// Tab and BackTab (Shift+Tab) move to the next and the previous cell.
enum class GridKey { Left, Right, Up, Down, Tab, BackTab, Insert, Delete, Enter, F6, Other };

// Buttons of the toolbar that a view hides (they stay hidden while the grid lives).
enum class GridButton { T1, T2, T3, T4, T5, MainTable, CustomTable, Count };

// What the window is told after the grid changed.
struct GridListener {
    std::function<void()> layoutChanged;                    // rows, columns or everything
    std::function<void(int r1, int c1, int r2, int c2)> cellsChanged;
    std::function<void()> currentChanged;                   // current cell or selection
    std::function<void()> boxChanged;                       // edit box shown, moved or text
};

// What a cell shows of a value beyond what its column prints.
inline constexpr const char* kTooLargeToShow = "too large";

// Its edits change the records under the grid's own name (see GridEdit).
class GridControl : public model::RecordsWriter, public model::RecordsView {
public:
    // Reads the column sets from the configuration file when it is there.
    explicit GridControl(GridServices services);

    // ---- cells ----
    std::int32_t Rows() const { return rows_; }
    std::int32_t Cols() const { return cols_; }
    const std::string& Text(std::int32_t r, std::int32_t c) const;
    void SetText(std::int32_t r, std::int32_t c, std::string text);
    // Resizes keeping what fits; new cells are empty.
    void SetSize(std::int32_t rows, std::int32_t cols);
    void ClearCells();

    // ---- current cell, selection and view ----
    std::int32_t Row() const { return row_; }
    std::int32_t Col() const { return col_; }
    std::int32_t RowSel() const { return rowSel_; }
    std::int32_t ColSel() const { return colSel_; }
    // Moves the current cell as the grid does: the open edit is committed
    // into the cell it belongs to first, then the box is placed on the new
    // cell. A fixed cell (row < 2 or column < 1) becomes current without a box.
    void MoveTo(std::int32_t r, std::int32_t c);
    // Selection from the current cell to (r, c); the current cell stays.
    void SelectTo(std::int32_t r, std::int32_t c);
    // The first visible row and column and which cells are visible; the
    // window keeps them up to date (all visible when nobody does).
    std::int32_t topRow = 2;
    std::int32_t leftCol = 1;
    std::function<bool(std::int32_t row)> rowVisible;
    std::function<bool(std::int32_t col)> colVisible;

    // ---- in-place editing ----
    const EditBox& Box() const { return box_; }
    // The window reports what the user typed into the box, and how much of
    // it is selected.
    void SetBoxText(std::string text, int caret, int selected = 0);
    // Places the box on the current cell.
    void Click();
    // Commits the box into its cell and record when its text was changed
    // since the box was placed there: passing through cells stores nothing.
    // The cell then shows the value as its record holds it, in the column's
    // form (a field the records do not take keeps the typed number in the
    // form the column shows), and the change is a step of the undo list
    // ("Typing"). A text that the column's field cannot take as a number is
    // refused with a message: the cell and its record keep what they held,
    // the box shows it again, and the result is false.
    bool EnterCell();
    // Whether the box's text (blanks at either end aside) differs from the
    // text its cell had when the box was placed.
    bool BoxChanged() const;
    // A key in the box; true when the key was taken (the box must not see it).
    bool KeyDown(GridKey key, bool ctrl);
    // A typed character (Esc 27, Enter 13); false when the box must refuse
    // it. A character the cell refuses is said in the log. It replaces the
    // box's selection, as in any text box: a minus sign typed over the
    // whole text starts a new value.
    bool KeyPress(char ch);
    // The view scrolled to `top`, `left`.
    void Scrolled(std::int32_t top, std::int32_t left);
    // Hides the box without committing it.
    void HideBox();

    // ---- table views ----
    void ShowSewerTable();
    void ShowDiameterTable();
    void ShowCanalTable();
    // False, with a message and the view as it was, while the lines hold
    // no design since their load.
    bool ShowOutputTable();
    void ShowLateralTable();
    // Column set t = 1..6 (Table1..Table5, Custom).
    void ShowColumnSet(int t);

    // ---- the records behind the table ----
    // Fills the shown table again from the records as they are now (a
    // command or another window changed them): only cells whose text
    // differs are rewritten; where one did, the current cell, the selection
    // and the scroll place stay where they still exist, the box shows its
    // cell's new text (a text typed into it and not yet committed stays),
    // and the undo steps, which hold older values, are cleared ("Undo: Not
    // possible"). True when a cell changed; nothing before a table is shown.
    // The program's watch over the records runs it when they moved on, and
    // every edit brings the views up to them first (GridEdit), so none
    // shows, stores or exports values older than the records.
    bool RefreshFromRecords();
    void ShowRecordsAsTheyAre() override { RefreshFromRecords(); }
    // The number behind data cell (r, c) as its record holds it, where the
    // cell shows its record as it stands: a column shows its values rounded
    // to its decimals (a slope of 0.0021333 as "0.0021"). nullopt for a
    // name or code, a blank, a cell whose text is not its record's, or a
    // row beyond the records.
    std::optional<double> RecordNumber(std::int32_t r, std::int32_t c);
    const model::RecordsWriter* Writer() const override { return this; }

    // ---- commit ----
    // Commits the open edit; the diameter and canal tables are stored row by
    // row and drawn again. Returns false when a store or the drawing failed.
    bool CommitTable();
    // The window closes: rows of the diameter or canal table that were left
    // empty (a row inserted and never filled: every cell blank or 0) are
    // dropped, and said so in the log, so that no size of nothing stands in
    // the table; then the table is committed.
    bool CloseTable();

    // ---- undo and the Edit menu ----
    // Pushes the grid as it stands, with what was stored since the last step,
    // unless neither the grid's text nor a record changed since then. Every
    // action stores first and pushes after, so that its step holds its stores.
    void MakeUndoBuffer(std::string_view name = {});
    void ResetUndoList();
    // Goes back to the step below the top: the grid takes that step's text,
    // and the records and the drawing what they held before the top step
    // (their own values, not the texts the cells show them by).
    void UndoLastAction();
    bool UndoEnabled() const;
    std::string UndoCaption() const;
    const std::vector<UndoEntry>& UndoList() const { return undo_; }
    // The selection in clip form (cells by tab, rows by CR).
    std::string CopySelection() const;
    std::string Cut();     // returns what goes to the clipboard
    void Delete();
    void Paste(std::string_view clip);
    void InsertRow();
    void RemoveRow();
    bool CopyCutEnabled() const { return copyCutEnabled_; }

    // ---- column functions ----
    // Names of the target list (columns 1..Cols-1) and operand list (an
    // empty entry, then columns 2..Cols-1).
    std::vector<std::string> TargetChoices() const;
    std::vector<std::string> OperandChoices() const;
    // Hides the box without committing it.
    void OpenColumnFunction();
    // Target index in TargetChoices, operator text, operand index in
    // OperandChoices (below 1: `operandText` is a constant). A target that
    // is no column (`targetText` as typed), an operator not in the list, or
    // an operand that a number column cannot take changes nothing and says
    // so in a message box. Every Function that ran is one step of the undo
    // list ("Function"), also one whose result the grid showed already.
    void ApplyColumnFunction(int targetIndex, std::string_view op, int operandIndex, std::string_view operandText,
                             std::string_view targetText = {});

    // ---- toolbar ----
    // Finds the search text in the current column: from the top ("Find")
    // or below the current row ("Next"). False when nothing was found (the
    // message box has been shown).
    bool Find(std::string_view key, bool next);
    // Rows, sum, largest and smallest of the current column, as shown.
    std::string InfoText() const;
    // Carries each line's upstream ground level to the lines upstream of it.
    void CopyGroundLevelsDown();

    // ---- state the views set ----
    TableKind Kind() const { return kind_; }
    const std::string& Caption() const { return caption_; }
    const model::ColumnCells& Columns() const { return columns_; }
    // The field shown in column c (its absolute value).
    int FieldOf(std::int32_t c) const;
    bool ButtonVisible(GridButton b) const { return buttonVisible_[static_cast<int>(b)]; }
    std::int32_t EditRow() const { return editRow_; }
    std::int32_t EditCol() const { return editCol_; }

    GridListener listener;
    GridServices& services() { return s_; }

private:
    std::string& Cell(std::int32_t r, std::int32_t c);
    bool IsDataCell(std::int32_t r, std::int32_t c) const;
    // Whether column c is bound to a field that is stored as a number.
    bool IsNumberColumn(std::int32_t c) const;
    // Column c as a message names it: its header and unit ("Slope").
    std::string ColumnName(std::int32_t c) const;
    // Whether column c can take `text`: any text in a text column, an empty
    // text or one number in a number column. Otherwise the message box
    // names the column and the text (after `prefix`), and the result is false.
    bool TakesText(std::int32_t c, std::string_view text, std::string_view prefix = {});
    bool Visible(std::int32_t r, std::int32_t c) const;
    // Stores the text of cell (r, c) through the field catalogue; false
    // where the cell belongs to no record or its field is not stored.
    bool StoreCell(std::int32_t r, std::int32_t c);
    // A record was written: the open edit moves the revision on at its end
    // (at once when no edit is open).
    void NoteStored();
    // Cell (r, c) takes `text` as typed, is stored, and shows what its
    // record now holds; `before` is the text it showed.
    void CommitTyped(std::int32_t r, std::int32_t c, std::string_view text, const std::string& before);
    // The number of records the view shows (its data rows).
    std::int32_t RecordCount() const;
    // Stores every data cell whose text differs from `before` (row-major
    // texts of the same size), or every cell when the size changed, but the
    // cells that show their record as it stands: those keep its own value.
    void StoreChangedCells(const std::vector<std::string>& before, std::int32_t rowsBefore, std::int32_t colsBefore);
    // False, with nothing changed, when a column of the selection refuses the text.
    bool FillSelection(std::string_view text);
    // Clip text split into rows of cells (see SplitClip).
    using ClipCells = std::vector<std::vector<std::string>>;
    // Checks every value that PasteAt would write into a number column.
    bool ClipFits(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, const ClipCells& clip);
    // False when a number column refuses the operand of a column function.
    bool OperandFits(std::int32_t target, std::string_view op, std::int32_t operandCol, std::string_view operandText);
    void EmptySelection(std::string_view undoName);
    // The box takes the current cell's text after an Edit-menu action.
    void ReloadBoxText();
    void PasteAt(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, const ClipCells& clip);
    std::string Snapshot() const;
    // Pushes a step (see MakeUndoBuffer), or `always`; true when it did.
    bool PushStep(std::string_view name, bool always = false);
    void PushSnapshot(std::string text, std::string_view name);
    // Before an Edit-menu action: cells typed since the last snapshot become
    // a state of their own, so that undoing the action does not take them
    // back with it.
    void KeepTypedCells();
    void UpdateUndoMenu();
    // A log line about a stored value; a bulk pass logs the first only.
    void Note(const std::string& line);
    bool RowsFollowRecords() const;
    // Stores the rows of a diameter or canal table but the cells that show
    // their record as it stands: those keep the record's own value, which
    // the text may show rounded.
    bool CommitRows();
    // Removes the data rows whose every cell is blank or 0; their numbers as
    // the grid showed them, from the top.
    std::vector<std::int32_t> DropEmptyRows();
    // A row of the diameter or canal table inserted at table row `record`
    // (by 1) or removed from it (by -1): the rows in memory move with the
    // grid's, so that every row keeps its own values, also those no column
    // shows. Part of the step that moves the rows.
    void ShiftTableRows(std::int32_t record, int by);
    // Whether cell (r, c) shows what its record holds now; `number`, when
    // given, receives the number behind the record's text (see RecordNumber).
    bool ShowsItsRecord(std::int32_t r, std::int32_t c, std::optional<double>* number = nullptr);
    void BuildView(TableKind kind, const std::vector<int>& fields, std::int32_t records, bool progress);
    // Writes the records' texts into column c; true when a cell changed.
    bool FormatColumn(std::int32_t c, std::int32_t records);
    // The text of catalogue field `field` of record `record` as the grid
    // shows it (trimmed; blank when the field gives it no value). Valid
    // until the field is formatted again. `number`, when given, receives
    // the number behind it (see RecordNumber).
    std::string_view RecordText(int field, std::int32_t record, std::optional<double>* number = nullptr);
    void Renumber();
    void NotifyLayout();
    void NotifyCells(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2);
    void NotifyCurrent();
    void NotifyBox();

    friend class BulkScope;
    friend class GridEdit;
    GridServices s_;
    cad::Prompter* prompter_;   // where a failed store is told
    std::int32_t rows_ = 3;
    std::int32_t cols_ = 10;
    std::vector<std::string> cells_;
    std::int32_t row_ = 2, col_ = 1, rowSel_ = 2, colSel_ = 1;

    TableKind kind_ = TableKind::Line;
    std::string caption_;
    model::ColumnCells columns_;
    std::int32_t currentField_ = 0;
    std::int32_t editRow_ = 0, editCol_ = -1;
    std::string editInitialText_;
    std::int32_t viewTopRow_ = 0, viewLeftCol_ = 0;
    EditBox box_;

    bool filled_ = false;          // a table view filled the cells
    int editDepth_ = 0;            // GridEdit scopes open
    bool storedInEdit_ = false;    // a record was written in the open edit
    bool importedNoted_ = false;   // the open edit said that imported lines keep its values in their records only

    std::vector<UndoEntry> undo_;
    StepRecords stored_;           // what was stored since the last step
    int undoDepth_ = 10;
    bool undoEnabled_ = false;
    std::string undoCaption_ = "Undo";
    bool copyCutEnabled_ = true;
    bool buttonVisible_[static_cast<int>(GridButton::Count)] = {true, true, true, true, true, true, true};
};

// The text a commit hands to the field store: blanks at both ends removed;
// a number longer than the 9-character field is rounded to fit instead of
// cut. `note` receives a line for the log when the text had to change.
std::string FitCellValue(std::string_view text, std::string* note);

}  // namespace talvo::tables
