// The grid's undo list, the Edit menu's commands, the column functions and
// the toolbar's search and summary.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/text.h"
#include "tables/grid_control.h"
#include "tables/grid_internal.h"

namespace talvo::tables {

namespace {

// Splits clip text into rows (CR, CR LF or LF) of tab-separated cells.
std::vector<std::vector<std::string>> SplitClip(std::string_view clip) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    for (std::size_t i = 0; i < clip.size(); ++i) {
        const char ch = clip[i];
        if (ch == '\t') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < clip.size() && clip[i + 1] == '\n') ++i;
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell.push_back(ch);
        }
    }
    if (!cell.empty() || !row.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The general text of a double: up to 15 significant digits.
std::string GeneralText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- undo

std::string GridControl::Snapshot() const {
    std::string text;
    std::size_t size = 0;
    for (const std::string& t : cells_) size += t.size() + 1;
    text.reserve(size + static_cast<std::size_t>(rows_));
    for (std::int32_t r = 1; r < rows_; ++r) {
        for (std::int32_t c = 1; c < cols_; ++c) {
            text += Text(r, c);
            text += '\t';
        }
        text += '\r';
    }
    return text;
}

void GridControl::MakeUndoBuffer(std::string_view name) {
    if (PushStep(name)) s_.reporter.SetProgress(0);
}

bool GridControl::PushStep(std::string_view name, bool always) {
    if (undo_.empty()) undo_.push_back({});
    std::string text = Snapshot();
    // A record can change while its cell shows the same text (1.234 typed
    // over 1.23): that is a step too.
    const bool stored = stored_.Close(s_.data, s_.doc);
    const UndoEntry& top = undo_.back();
    if (!always && !stored && top.Text == text && top.Rows == rows_ && top.Cols == cols_) return false;
    PushSnapshot(std::move(text), name);
    return true;
}

void GridControl::PushSnapshot(std::string text, std::string_view name) {
    if (static_cast<int>(undo_.size()) - 1 >= undoDepth_ - 1) undo_.erase(undo_.begin());
    undo_.push_back({std::move(text), rows_, cols_, name.empty() ? std::string("Last Action") : std::string(name),
                     std::move(stored_)});
    stored_.Clear();
    UpdateUndoMenu();
}

void GridControl::KeepTypedCells() { PushStep("Typing"); }

void GridControl::ResetUndoList() {
    undo_.assign(1, UndoEntry{});
    stored_.Clear();
    // The Edit menu no longer offers a step of the table shown before.
    UpdateUndoMenu();
}

void GridControl::UpdateUndoMenu() {
    const int top = static_cast<int>(undo_.size()) - 1;
    undoEnabled_ = top > 1;
    undoCaption_ = top < 2 ? "Undo: Not possible" : "Undo: " + undo_.back().Name;
}

bool GridControl::UndoEnabled() const { return undoEnabled_; }
std::string GridControl::UndoCaption() const { return undoCaption_; }

void GridControl::UndoLastAction() {
    // Records changed since the table was filled clear the list: nothing older is put back.
    const GridEdit edit(*this);
    // The blank element at the bottom is no state to go back to.
    if (static_cast<int>(undo_.size()) - 1 <= 1) return;
    box_.shown = false;
    const std::int32_t keepRow = row_, keepCol = col_, keepTop = topRow;
    const std::vector<std::string> before = cells_;
    const std::int32_t rowsBefore = rows_, colsBefore = cols_;
    const UndoEntry& e = undo_[undo_.size() - 2];
    const std::int32_t rowsTo = e.Rows, colsTo = e.Cols;
    const ClipCells cells = SplitClip(e.Text);
    const StepRecords taken = std::move(undo_.back().Records);
    undo_.pop_back();
    SetSize(rowsTo, colsTo);
    PasteAt(1, 1, rows_ - 1, cols_ - 1, cells);
    if (rows_ != rowsBefore) Renumber();
    // The records and the drawing take back their own values first; then
    // the cells that do not show their record (one changed since, or a
    // field the step kept in the grid alone) are stored as they read, and a
    // diameter or canal table is committed whole (count and drawing).
    if (taken.PutBack(s_.data, s_.doc)) NoteStored();
    if (kind_ == TableKind::Diameter || kind_ == TableKind::Canal) {
        editCol_ = -1;
        CommitTable();
    } else {
        StoreChangedCells(before, rowsBefore, colsBefore);
    }
    // What the undo stored is no step of its own.
    stored_.Clear();
    if (keepRow < rows_) row_ = rowSel_ = keepRow;
    if (keepCol < cols_) col_ = colSel_ = keepCol;
    if (keepTop < rows_) topRow = keepTop;
    UpdateUndoMenu();
    NotifyLayout();
    NotifyCurrent();
    Click();
    NotifyBox();
}

// ---------------------------------------------------------------- Edit menu

std::string GridControl::CopySelection() const {
    const std::int32_t c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    const std::int32_t r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
    std::string clip;
    for (std::int32_t r = r1; r <= r2 && r < rows_; ++r) {
        for (std::int32_t c = c1; c <= c2 && c < cols_; ++c) {
            if (c > c1) clip += '\t';
            clip += Text(r, c);
        }
        if (r < r2) clip += '\r';
    }
    return clip;
}

// Calls visit(r, c, value) for every value of the clip that falls inside
// rows r1..r2 and columns c1..c2 of a grid of `rows` by `cols` cells,
// starting at (r1, c1); false as soon as visit returns false.
template <typename Visit>
bool ForEachClipCell(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, std::int32_t rows,
                     std::int32_t cols, const std::vector<std::vector<std::string>>& split, Visit visit) {
    for (std::size_t i = 0; i < split.size(); ++i) {
        const std::int32_t r = r1 + static_cast<std::int32_t>(i);
        if (r > r2 || r >= rows) break;
        for (std::size_t j = 0; j < split[i].size(); ++j) {
            const std::int32_t c = c1 + static_cast<std::int32_t>(j);
            if (c > c2 || c >= cols) break;
            if (!visit(r, c, split[i][j])) return false;
        }
    }
    return true;
}

void GridControl::PasteAt(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, const ClipCells& clip) {
    ForEachClipCell(r1, c1, r2, c2, rows_, cols_, clip, [&](std::int32_t r, std::int32_t c, const std::string& v) {
        Cell(r, c) = v;
        return true;
    });
    NotifyCells(r1, c1, r2, c2);
}

bool GridControl::ClipFits(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, const ClipCells& clip) {
    return ForEachClipCell(r1, c1, r2, c2, rows_, cols_, clip, [&](std::int32_t r, std::int32_t c, const std::string& v) {
        return r < 2 || TakesText(c, v, "Paste: ");
    });
}

std::string GridControl::Cut() {
    const GridEdit edit(*this);
    std::string clip = CopySelection();
    EmptySelection("Cut");
    return clip;
}

void GridControl::Delete() { EmptySelection("Delete"); }

void GridControl::EmptySelection(std::string_view name) {
    const GridEdit edit(*this);
    const std::int32_t c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    const std::int32_t r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
    KeepTypedCells();
    const std::vector<std::string> before = cells_;
    const std::int32_t rowsBefore = rows_, colsBefore = cols_;
    for (std::int32_t r = r1; r <= r2 && r < rows_; ++r)
        for (std::int32_t c = c1; c <= c2 && c < cols_; ++c) Cell(r, c).clear();
    NotifyCells(r1, c1, r2, c2);
    StoreChangedCells(before, rowsBefore, colsBefore);
    MakeUndoBuffer(name);
    ReloadBoxText();
}

void GridControl::Paste(std::string_view clip) {
    const GridEdit edit(*this);
    const std::int32_t r1 = std::min(row_, rowSel_), c1 = std::min(col_, colSel_);
    const std::int32_t r2 = std::max(row_, rowSel_), c2 = std::max(col_, colSel_);
    const ClipCells cells = clip.empty() ? ClipCells() : SplitClip(clip);
    if (!clip.empty() && ClipFits(r1, c1, r2, c2, cells)) {
        KeepTypedCells();
        const std::vector<std::string> before = cells_;
        const std::int32_t rowsBefore = rows_, colsBefore = cols_;
        PasteAt(r1, c1, r2, c2, cells);
        StoreChangedCells(before, rowsBefore, colsBefore);
        MakeUndoBuffer("Paste");
    }
    ReloadBoxText();
}

void GridControl::ReloadBoxText() {
    // The box follows its cell: its next commit carries the new text, and
    // only a change typed after this counts as one.
    if (row_ < rows_ && col_ < cols_) {
        SetBoxText(Text(row_, col_), box_.caret);
        editInitialText_ = std::string(common::Trim(box_.text));
    }
    NotifyBox();
}

void GridControl::InsertRow() {
    const GridEdit edit(*this);
    if (kind_ == TableKind::Output) return;
    if (RowsFollowRecords()) {
        // A row here is a line (or path) of the drawing: a new row would
        // bind every row below it to the next line's record.
        s_.prompter.Message("Rows of this table are the lines of the drawing: a row cannot be inserted here");
        return;
    }
    if (rows_ - 2 >= model::kMaxTableRows) {
        s_.prompter.Message(std::string(kind_ == TableKind::Diameter ? "The diameter" : "The canal") +
                            " table holds at most 20 rows");
        return;
    }
    const std::int32_t at = std::clamp<std::int32_t>(row_ + 1, 2, rows_);
    // A text typed into the box is a step of its own, before the row.
    EnterCell();
    KeepTypedCells();
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(at) * cols_, static_cast<std::size_t>(cols_), std::string());
    ++rows_;
    ShiftTableRows(at - 1, 1);
    if (editRow_ >= at) ++editRow_;
    NotifyLayout();
    CommitTable();
    MakeUndoBuffer("Insert Row");
    Renumber();
    NotifyLayout();
}

void GridControl::RemoveRow() {
    const GridEdit edit(*this);
    if (rows_ > 2) {
        if (RowsFollowRecords()) {
            s_.prompter.Message("Rows of this table are the lines of the drawing: a row cannot be removed here");
        } else if (row_ >= 2 && row_ < rows_) {
            KeepTypedCells();
            editRow_ = editCol_ = -1;
            cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(row_) * cols_,
                         cells_.begin() + static_cast<std::ptrdiff_t>(row_ + 1) * cols_);
            --rows_;
            ShiftTableRows(row_ - 1, -1);
            row_ = rowSel_ = std::min(row_, rows_ - 1);
            // The rows below move up a place and take its number.
            Renumber();
            NotifyLayout();
            CommitTable();
            MakeUndoBuffer("Remove Row");
        }
    }
    box_.shown = false;
    NotifyBox();
}

// ---------------------------------------------------------------- column functions

std::vector<std::string> GridControl::TargetChoices() const {
    std::vector<std::string> out;
    for (std::int32_t c = 1; c < cols_; ++c) out.push_back(Text(0, c));
    return out;
}

std::vector<std::string> GridControl::OperandChoices() const {
    std::vector<std::string> out{""};
    for (std::int32_t c = 2; c < cols_; ++c) out.push_back(Text(0, c));
    return out;
}

void GridControl::OpenColumnFunction() {
    // The snapshot is taken when the result stands (ApplyColumnFunction),
    // so that Undo takes back this Function and nothing before it.
    box_.shown = false;
    NotifyBox();
}

bool GridControl::OperandFits(std::int32_t t, std::string_view op, std::int32_t operandCol,
                              std::string_view operandText) {
    if (!IsNumberColumn(t)) return true;
    if (operandCol >= 1 && operandCol < cols_) {
        // "=" copies the operand column's texts; arithmetic reads them, an
        // empty cell as 0.
        for (std::int32_t r = 2; r < rows_; ++r)
            if (!TakesText(t, Text(r, operandCol), "Function: ")) return false;
        return true;
    }
    // An empty constant empties the column with "="; in arithmetic it would
    // read as 0 and zero or wipe every row.
    if (op != "=" && common::Trim(operandText).empty()) {
        s_.prompter.Message("Function: the operator \"" + std::string(op) +
                            "\" needs a number as operand and the operand is empty, so nothing was changed");
        return false;
    }
    return TakesText(t, operandText, "Function: ");
}

void GridControl::ApplyColumnFunction(int targetIndex, std::string_view opText, int operandIndex,
                                      std::string_view operandText, std::string_view targetText) {
    const GridEdit edit(*this);
    const std::int32_t t = targetIndex + 1;
    // A target that names no field column is never stored; the engineer is
    // told, so that a typed name that matched nothing is not taken as done.
    if (t < 1 || t >= cols_) {
        s_.prompter.Message("Function: the column \"" + std::string(common::Trim(targetText)) +
                            "\" is none of this table's columns, so nothing was changed: choose the column from "
                            "the list");
        return;
    }
    const std::string op(common::TrimLeft(opText));
    static constexpr std::string_view kOperators[] = {"=", "+", "--", "-", "*", "/", "^"};
    if (std::find(std::begin(kOperators), std::end(kOperators), op) == std::end(kOperators)) {
        s_.prompter.Message("Function: \"" + op + "\" is none of the operators = + -- * / ^, so nothing was "
                            "changed: choose the operator from the list");
        return;
    }
    const std::int32_t operandCol = operandIndex >= 1 ? operandIndex + 1 : -1;
    if (!OperandFits(t, op, operandCol, operandText)) return;
    // Cells typed since the last snapshot stay when the Function is undone.
    KeepTypedCells();
    {
        BulkScope bulk(*this);
        for (std::int32_t r = 2; r < rows_; ++r) {
            const std::string operand =
                operandCol >= 1 && operandCol < cols_ ? Text(r, operandCol) : std::string(operandText);
            const std::string before = Text(r, t);
            std::string cell = before;
            if (op == "=") {
                cell = operand;
            } else if (op == "+" || op == "--" || op == "-" || op == "*" || op == "/" || op == "^") {
                const double a = common::ReadLeadingNumber(cell);
                const double b = common::ReadLeadingNumber(operand);
                double v = 0;
                bool ok = true;
                if (op == "+") v = a + b;
                else if (op == "*") v = a * b;
                else if (op == "/") {
                    ok = b != 0;
                    if (ok) v = a / b;
                } else if (op == "^") v = std::pow(a, b);
                else v = a - b;
                // A failed step (division by zero, overflow, no real power) keeps the cell.
                if (ok && std::isfinite(v)) cell = GeneralText(v);
            }
            // Stored, then shown as a typed cell is: in the column's form.
            CommitTyped(r, t, cell, before);
        }
    }
    NotifyCells(2, t, rows_ - 1, t);
    // One step, whatever the grid shows after it: Undo then takes back this
    // Function and nothing before it.
    PushStep("Function", true);
    s_.reporter.SetProgress(0);
    editCol_ = t;
    editRow_ = 2;
    if (rows_ > 2) SetBoxText(Text(2, t), box_.caret);
    editInitialText_ = std::string(common::Trim(box_.text));
    EnterCell();
}

// ---------------------------------------------------------------- toolbar

bool GridControl::Find(std::string_view keyText, bool next) {
    const std::string key = common::ToUpper(common::Trim(keyText));
    std::int32_t found = -1;
    const std::int32_t textFrom = next ? row_ + 1 : 0;
    for (std::int32_t r = textFrom; r < rows_ && found < 0; ++r)
        if (common::ToUpper(common::Trim(Text(r, col_))) == key) found = r;
    if (found < 0) {
        const double wanted = common::ReadLeadingNumber(key);
        for (std::int32_t r = next ? row_ + 1 : 2; r < rows_ && found < 0; ++r)
            if (r >= 2 && std::fabs(common::ReadLeadingNumber(Text(r, col_)) - wanted) < 0.1) found = r;
    }
    if (found < 0) {
        if (next) s_.prompter.Message("Not Found");
        else
            s_.prompter.Message(std::string(keyText) + "  in Col=" +
                                std::string(common::TrimRight(Text(0, col_))) + " Not Found");
        return false;
    }
    MoveTo(found, col_);
    if (!Visible(found, col_)) HideBox();
    return true;
}

std::string GridControl::InfoText() const {
    double sum = 0;
    float largest = 0, smallest = 9000000;
    for (std::int32_t r = 2; r < rows_; ++r) {
        const double v = common::ReadLeadingNumber(Text(r, col_));
        sum += v;
        const float f = static_cast<float>(v);
        if (f > largest) largest = f;
        if (f < smallest) smallest = f;
    }
    return "Rows=" + std::to_string(rows_ - 2) + "\nSum=" + common::PlainForm(sum, common::Precision::Double) +
           "\nMax=" + common::PlainForm(largest, common::Precision::Single) +
           "\nMin=" + common::PlainForm(smallest, common::Precision::Single);
}

}  // namespace talvo::tables
