// The views that fill the grid with one table, and the commit of the
// diameter and canal tables into the records and the drawing.

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/design_since_load.h"
#include "model/dia_canal_tables.h"
#include "model/field_catalogue.h"
#include "tables/depth_report.h"
#include "tables/grid_control.h"
#include "tables/grid_internal.h"

namespace talvo::tables {

namespace {

const std::vector<int> kLineFields = {1, 2, 37, 38, 40, 55, 3, 5, 7, 8, 9, 31, 32, 57, 6, 41, 54};
const std::vector<int> kCanalFields = {68, 69, 70, 71, 72, 73, 74};
const std::vector<int> kDiaFields = {60, 61, 62, 63, 64, 65, 66, 67};
const std::vector<int> kLateralFields = {88, 96, 89, 90, 91, 92, 93, 94, 95};

std::vector<int> OutputFields() {
    std::vector<int> f;
    for (int i = 1; i <= 15; ++i) f.push_back(i);
    for (int i = 30; i <= 44; ++i) f.push_back(i);
    return f;
}

// The lateral table's rows: the paths the table holds (a command may leave
// a count beyond them).
std::int32_t PathRows(const model::ProjectData& d) {
    const auto held = static_cast<std::int32_t>(std::max<std::size_t>(d.PathTable.size(), 1) - 1);
    return std::clamp(d.PathCount, 0, held);
}

}  // namespace

bool AcceptedGridField(int entry) {
    const int v = std::abs(entry);
    return (v >= 1 && v <= 58) || (v >= 107 && v <= 119);
}

void GridControl::Renumber() {
    for (std::int32_t r = 2; r < rows_; ++r) Cell(r, 0) = std::to_string(r - 1);
}

bool GridControl::FormatColumn(std::int32_t c, std::int32_t records) {
    const int field = FieldOf(c);
    if (field < 1) return false;   // a slot left without a field stays empty
    bool changed = false;
    for (std::int32_t r = 1; r <= records; ++r) {
        const std::string_view text = RecordText(field, r);
        std::string& cell = Cell(r + 1, c);
        if (cell == text) continue;
        cell.assign(text);
        changed = true;
    }
    return changed;
}

std::string_view GridControl::RecordText(int field, std::int32_t record, std::optional<double>* number) {
    model::ColumnRecord& cell = columns_[static_cast<std::size_t>(field)];
    // A field the catalogue gives no value shows blanks, never an earlier text.
    cell.Value = "";
    std::optional<double> held;
    try {
        held = model::FormatFieldNumber(s_.data, field, record, columns_);
    } catch (const common::OverflowError&) {
        // A value beyond what the column prints (a ground level of 1E30) is
        // said in its cell: the table still opens on every other value.
        cell.Value = kTooLargeToShow;
    }
    if (number) *number = held;
    return common::Trim(cell.Value.View());
}

void GridControl::BuildView(TableKind kind, const std::vector<int>& fields, std::int32_t records, bool progress) {
    kind_ = kind;
    const std::int32_t k = static_cast<std::int32_t>(fields.size());
    rows_ = 0;
    cols_ = 0;
    cells_.clear();
    cells_.assign(static_cast<std::size_t>(records + 2) * static_cast<std::size_t>(k + 1), std::string());
    rows_ = records + 2;
    cols_ = k + 1;
    for (std::int32_t i = 1; i <= k; ++i) columns_[static_cast<std::size_t>(i)].Field = static_cast<std::int16_t>(fields[static_cast<std::size_t>(i - 1)]);
    row_ = rowSel_ = std::min<std::int32_t>(2, rows_ - 1);
    col_ = colSel_ = std::min<std::int32_t>(1, cols_ - 1);
    Renumber();
    for (std::int32_t i = 1; i <= k; ++i) {
        const int f = FieldOf(i);
        if (f < 1) continue;
        Cell(0, i) = columns_[static_cast<std::size_t>(f)].Head1.Blanked();
        Cell(1, i) = columns_[static_cast<std::size_t>(f)].Head2.Blanked();
    }
    for (std::int32_t i = 1; i <= k; ++i) {
        if (progress) s_.reporter.SetProgress(static_cast<int>(std::lround(static_cast<double>(i) / k * 100)));
        FormatColumn(i, records);
    }
    undoDepth_ = 10;
    ResetUndoList();
    filled_ = true;
    if (progress) s_.reporter.SetProgress(0);
}

std::int32_t GridControl::RecordCount() const {
    switch (kind_) {
    case TableKind::Line: return s_.data.LineCount;
    // Results a load cleared are no design: an open output table shows no row.
    case TableKind::Output: return s_.data.DesignSinceLoad ? s_.data.LineCount : 0;
    case TableKind::Diameter: return std::min(s_.data.DiaCount, model::kMaxTableRows);
    case TableKind::Canal: return std::min(s_.data.CanalCount, model::kMaxTableRows);
    case TableKind::Lateral: return PathRows(s_.data);
    }
    return 0;
}

bool GridControl::RefreshFromRecords() {
    if (!filled_) return false;
    // The same columns and header rows, the rows as the records now are;
    // cells are rewritten in place, only where their text changed.
    const std::int32_t rowsBefore = rows_;
    const std::int32_t records = std::max<std::int32_t>(RecordCount(), 0);
    bool changed = false;
    if (records + 2 != rows_) {
        // Rows lie one after another: the rows kept stay where they are.
        cells_.resize(static_cast<std::size_t>(records + 2) * static_cast<std::size_t>(cols_));
        rows_ = records + 2;
        Renumber();
        changed = true;
    }
    for (std::int32_t c = 1; c < cols_; ++c) changed = FormatColumn(c, records) || changed;
    if (!changed) return false;

    // The current cell, the selection and the first visible row stay where they still exist.
    const std::int32_t lastRow = std::max(rows_ - 1, 0);
    row_ = std::min(row_, lastRow);
    rowSel_ = std::min(rowSel_, lastRow);
    topRow = std::min(topRow, std::max(lastRow, 2));
    // Undo steps hold values older than the records.
    ResetUndoList();
    UpdateUndoMenu();
    if (box_.shown) {
        if (editRow_ < 0 || editRow_ >= rows_ || editCol_ < 0 || editCol_ >= cols_) {
            box_.shown = false;
            editCol_ = -1;
        } else {
            // What the engineer typed and has not left stays in the box, to be
            // stored when the cell is left; an untouched box shows the new text.
            const bool typed = BoxChanged();
            editInitialText_ = std::string(common::Trim(Text(editRow_, editCol_)));
            if (!typed) {
                SetBoxText(editInitialText_, static_cast<int>(editInitialText_.size()));
            }
        }
    }
    if (rows_ == rowsBefore) NotifyCells(0, 0, rows_ - 1, cols_ - 1);
    else NotifyLayout();
    NotifyCurrent();
    NotifyBox();
    return true;
}

void GridControl::ShowSewerTable() {
    editRow_ = editCol_ = 0;
    for (GridButton b : {GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5, GridButton::MainTable,
                         GridButton::CustomTable})
        buttonVisible_[static_cast<int>(b)] = false;
    BuildView(TableKind::Line, kLineFields, s_.data.LineCount, true);
    if (s_.data.LineCount > 0) caption_ = "SEWER";
    NotifyLayout();
}

void GridControl::ShowCanalTable() {
    editRow_ = editCol_ = 0;
    for (GridButton b : {GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5, GridButton::MainTable,
                         GridButton::CustomTable})
        buttonVisible_[static_cast<int>(b)] = false;
    BuildView(TableKind::Canal, kCanalFields, std::min(s_.data.CanalCount, model::kMaxTableRows), true);
    caption_.clear();
    NotifyLayout();
}

void GridControl::ShowDiameterTable() {
    for (GridButton b : {GridButton::T1, GridButton::T2, GridButton::T3, GridButton::T4, GridButton::T5,
                         GridButton::MainTable, GridButton::CustomTable})
        buttonVisible_[static_cast<int>(b)] = false;
    box_.shown = false;
    BuildView(TableKind::Diameter, kDiaFields, std::min(s_.data.DiaCount, model::kMaxTableRows), false);
    caption_ = "DIAMETER";
    row_ = rowSel_ = 0;
    NotifyLayout();
    NotifyBox();
}

bool GridControl::ShowOutputTable() {
    if (model::RefuseWithoutDesign(s_.data, s_.reporter, s_.prompter, "Output", "nothing shown")) return false;
    copyCutEnabled_ = false;
    s_.reporter.LogMessage("Output");
    BuildView(TableKind::Output, OutputFields(), s_.data.LineCount, true);
    caption_ = "OUTPUT";
    if (editRow_ >= 0 && editRow_ < rows_ && editCol_ >= 0 && editCol_ < cols_)
        SetBoxText(Text(editRow_, editCol_), box_.caret);
    NotifyLayout();
    WriteDepthReport(s_.data, s_.doc, s_.reporter, s_.prompter);
    LogCanalDepths(s_.data, s_.reporter);
    // A value too large for its column (a ground level of 1E30 typed in the
    // table) is named by line and column, as Out To file names it; the
    // depth report's log names every such line.
    if (const std::vector<std::string> tooLarge = LinesTooLargeToPrint(s_.data); !tooLarge.empty()) {
        const std::size_t more = tooLarge.size() - 1;
        s_.prompter.Message(tooLarge.front() +
                            (more > 0 ? " (and " + common::Counted(static_cast<std::int64_t>(more), "line", "lines") +
                                            " more, named in the log)"
                                      : std::string()) +
                            ": the table shows \"" + kTooLargeToShow + "\" there, and the depth report leaves " +
                            (more > 0 ? "these lines" : "the line") + " out");
    }
    s_.reporter.SetProgress(0);
    return true;
}

void GridControl::ShowLateralTable() {
    buttonVisible_[static_cast<int>(GridButton::CustomTable)] = false;
    box_.shown = false;
    editRow_ = editCol_ = 1;
    try {
        BuildView(TableKind::Lateral, kLateralFields, PathRows(s_.data), false);
        Cell(0, 0) = " No.";
        Cell(0, 1) = "Level";
        Cell(1, 0).clear();
        Cell(1, 1).clear();
        SetBoxText(Text(1, 1), box_.caret);
        row_ = rowSel_ = 0;
    } catch (const std::exception& e) {
        s_.prompter.Message(e.what());
    }
    NotifyLayout();
    NotifyBox();
}

void GridControl::ShowColumnSet(int t) {
    if (t < 1 || t > 6) return;
    box_.shown = false;
    editRow_ = editCol_ = 0;
    currentField_ = 0;
    std::vector<int> fields;
    int last = 0;
    for (int i = 1; i <= 20; ++i)
        if (AcceptedGridField(s_.data.OutputConfig.At(t - 1, i))) last = i;
    // A refused entry before the last accepted one keeps its column,
    // empty and without headers.
    for (int i = 1; i <= last; ++i) {
        const int e = s_.data.OutputConfig.At(t - 1, i);
        fields.push_back(AcceptedGridField(e) ? e : 0);
    }
    s_.reporter.SetProgress(0);
    BuildView(TableKind::Line, fields, s_.data.LineCount, true);
    NotifyLayout();
    NotifyBox();
}

// ---------------------------------------------------------------- commit

bool GridControl::CommitRows() {
    BulkScope bulk(*this);
    const std::int32_t last = std::min<std::int32_t>(rows_ - 1, model::kMaxTableRows + 1);
    for (std::int32_t i = 2; i <= last; ++i)
        for (std::int32_t j = 1; j < cols_; ++j)
            if (!ShowsItsRecord(i, j)) StoreCell(i, j);
    return true;
}

bool GridControl::ShowsItsRecord(std::int32_t r, std::int32_t c, std::optional<double>* number) {
    const int field = FieldOf(c);
    if (field < 1 || field > model::kLastCatalogueField) return false;
    try {
        return RecordText(field, r - 1, number) == common::Trim(Text(r, c));
    } catch (const std::exception&) {
        return false;   // a row beyond the records, or a record the column cannot show: the cell's text stands
    }
}

std::optional<double> GridControl::RecordNumber(std::int32_t r, std::int32_t c) {
    std::optional<double> number;
    if (!IsDataCell(r, c) || r - 1 > RecordCount() || !ShowsItsRecord(r, c, &number)) return std::nullopt;
    return number;
}

bool GridControl::CommitTable() {
    const GridEdit edit(*this);
    EnterCell();
    if (kind_ == TableKind::Line || kind_ == TableKind::Output || kind_ == TableKind::Lateral) return true;
    // A table holds at most 20 rows: the rows the grid shows beyond them
    // are never stored.
    const std::int32_t count = std::clamp<std::int32_t>(rows_ - 2, 0, model::kMaxTableRows);
    NoteStored();
    if (kind_ == TableKind::Diameter) s_.data.DiaCount = count;
    else s_.data.CanalCount = count;
    CommitRows();
    if (!s_.doc) return true;
    try {
        if (kind_ == TableKind::Diameter) model::WriteDiaTableToDrawing(s_.data, *s_.doc);
        else model::WriteCanalTableToDrawing(s_.data, *s_.doc);
    } catch (const std::exception& e) {
        s_.prompter.Message(e.what());
        return false;
    }
    return true;
}

void GridControl::ShiftTableRows(std::int32_t record, int by) {
    if ((kind_ != TableKind::Diameter && kind_ != TableKind::Canal) || record < 1 || record > model::kMaxTableRows)
        return;
    // Every row that moves is a record the step changes: Undo moves it back.
    const int field = kind_ == TableKind::Diameter ? 60 : 68;
    for (std::int32_t k = record; k <= model::kMaxTableRows; ++k) stored_.Keep(s_.data, s_.doc, field, k);
    NoteStored();
    auto shift = [&](auto& table) {
        const auto at = [&](std::int32_t k) -> auto& { return table[static_cast<std::size_t>(k)]; };
        // A new row keeps, until its cells are stored, the row it pushed
        // down: the values no column shows (a size's base depth) come with it.
        if (by > 0)
            for (std::int32_t k = model::kMaxTableRows; k > record; --k) at(k) = at(k - 1);
        else
            for (std::int32_t k = record; k < model::kMaxTableRows; ++k) at(k) = at(k + 1);
    };
    if (kind_ == TableKind::Diameter) shift(s_.data.DiaTable);
    else shift(s_.data.CanalTable);
}

std::vector<std::int32_t> GridControl::DropEmptyRows() {
    std::vector<std::int32_t> dropped;
    for (std::int32_t r = rows_ - 1; r >= 2; --r) {
        // Blank, or showing its record of zeros (a row inserted and never
        // filled, as the table shows it once it followed the records).
        bool empty = true;
        for (std::int32_t c = 1; c < cols_ && empty; ++c) {
            const std::string_view text = common::Trim(Text(r, c));
            empty = text.empty() || common::ReadWholeNumber(text) == 0.0;
        }
        if (!empty) continue;
        cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(r) * cols_,
                     cells_.begin() + static_cast<std::ptrdiff_t>(r + 1) * cols_);
        --rows_;
        dropped.insert(dropped.begin(), r - 1);
    }
    if (dropped.empty()) return dropped;
    row_ = rowSel_ = std::min(row_, rows_ - 1);
    Renumber();
    NotifyLayout();
    return dropped;
}

bool GridControl::CloseTable() {
    const GridEdit edit(*this);
    EnterCell();
    if (kind_ == TableKind::Diameter || kind_ == TableKind::Canal) {
        // The box belongs to no cell once rows move up.
        box_.shown = false;
        editCol_ = -1;
        const std::vector<std::int32_t> dropped = DropEmptyRows();
        // The records below move up with their rows, keeping their own values.
        for (auto k = dropped.rbegin(); k != dropped.rend(); ++k) ShiftTableRows(*k, -1);
        if (!dropped.empty()) {
            std::vector<std::string> numbers;
            for (const std::int32_t row : dropped) numbers.push_back(std::to_string(row));
            const std::string rows = common::ListText(numbers);
            s_.reporter.LogMessage(std::string(kind_ == TableKind::Diameter ? "Diameter" : "Canal") + " table: row" +
                                   (dropped.size() > 1 ? "s " : " ") + rows + (dropped.size() > 1 ? " were" : " was") +
                                   " left empty and " + (dropped.size() > 1 ? "are" : "is") + " not stored");
        }
        NotifyBox();
    }
    return CommitTable();
}

}  // namespace talvo::tables
