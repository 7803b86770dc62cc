#include "tables/grid_control.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "common/format.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/config_file.h"
#include "model/field_catalogue.h"
#include "model/imported_lines.h"
#include "model/store_field.h"
#include "tables/grid_internal.h"

namespace talvo::tables {

namespace {

constexpr std::size_t kValueWidth = 9;

// Whether the whole text reads as one number.
bool IsPlainNumber(std::string_view t) {
    if (t.empty()) return false;
    char* end = nullptr;
    const std::string s(t);
    std::strtod(s.c_str(), &end);
    return end && *end == '\0' && (std::isdigit(static_cast<unsigned char>(s.back())) || s.back() == '.');
}

// A typed number in the form of `shown`, the number the cell showed: with as
// many decimals. Any other text stays as typed.
std::string InFormOf(std::string_view shown, std::string_view typed) {
    const std::string_view was = common::Trim(shown);
    const std::optional<double> number = common::ReadWholeNumber(typed);
    if (!number || !common::ReadWholeNumber(was) || was.find_first_of("eE") != std::string_view::npos)
        return std::string(common::Trim(typed));
    const std::size_t point = was.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(was.size() - point - 1);
    try {
        return std::string(common::Trim(common::FormatNumber(*number, decimals)));
    } catch (const std::exception&) {
        return std::string(common::Trim(typed));
    }
}

}  // namespace

std::string FitCellValue(std::string_view text, std::string* note) {
    const std::string trimmed(common::Trim(text));
    if (trimmed.size() <= kValueWidth) return trimmed;
    if (IsPlainNumber(trimmed)) {
        const double v = std::strtod(trimmed.c_str(), nullptr);
        // The most significant digits that fit the field.
        for (int digits = 15; digits >= 1; --digits) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.*g", digits, v);
            if (std::string_view(buf).size() <= kValueWidth) {
                if (note) *note = "Value " + trimmed + " rounded to " + buf + " to fit the field";
                return buf;
            }
        }
    }
    if (note) *note = "Text " + trimmed + " cut to " + trimmed.substr(0, kValueWidth) + ": a field holds 9 characters";
    return trimmed.substr(0, kValueWidth);
}

GridControl::GridControl(GridServices services)
    : s_(services), prompter_(&services.prompter), columns_(model::MakeFieldCells()) {
    cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), std::string());
    undo_.push_back({});
    // The column sets as the configuration file holds them; memory keeps
    // its sets when the file is missing or cannot be read.
    try {
        const std::string replaced = model::ReadColumnSets(s_.data.ConfigPath, s_.data.OutputConfig);
        if (!replaced.empty()) s_.reporter.LogMessage(replaced);
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- cells

const std::string& GridControl::Text(std::int32_t r, std::int32_t c) const {
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) throw std::out_of_range("Subscript out of range");
    return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)];
}

std::string& GridControl::Cell(std::int32_t r, std::int32_t c) {
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) throw std::out_of_range("Subscript out of range");
    return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)];
}

void GridControl::SetText(std::int32_t r, std::int32_t c, std::string text) {
    Cell(r, c) = std::move(text);
    NotifyCells(r, c, r, c);
}

void GridControl::SetSize(std::int32_t rows, std::int32_t cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (rows == rows_ && cols == cols_) return;
    std::vector<std::string> next(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    const std::int32_t rr = std::min(rows, rows_), cc = std::min(cols, cols_);
    for (std::int32_t r = 0; r < rr; ++r)
        for (std::int32_t c = 0; c < cc; ++c)
            next[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)] =
                std::move(Cell(r, c));
    cells_ = std::move(next);
    rows_ = rows;
    cols_ = cols;
    row_ = std::clamp(row_, 0, std::max(rows_ - 1, 0));
    col_ = std::clamp(col_, 0, std::max(cols_ - 1, 0));
    rowSel_ = std::clamp(rowSel_, 0, std::max(rows_ - 1, 0));
    colSel_ = std::clamp(colSel_, 0, std::max(cols_ - 1, 0));
    NotifyLayout();
}

void GridControl::ClearCells() {
    for (std::string& t : cells_) t.clear();
    NotifyLayout();
}

bool GridControl::IsDataCell(std::int32_t r, std::int32_t c) const { return r >= 2 && r < rows_ && c >= 1 && c < cols_; }

bool GridControl::Visible(std::int32_t r, std::int32_t c) const {
    return (!rowVisible || rowVisible(r)) && (!colVisible || colVisible(c));
}

int GridControl::FieldOf(std::int32_t c) const {
    if (c < 0 || c >= static_cast<std::int32_t>(columns_.size())) return 0;
    return std::abs(static_cast<int>(columns_[static_cast<std::size_t>(c)].Field));
}

bool GridControl::IsNumberColumn(std::int32_t c) const { return c >= 1 && model::StoresNumber(FieldOf(c)); }

std::string GridControl::ColumnName(std::int32_t c) const {
    std::string column(common::Trim(Text(0, c)));
    if (const std::string_view unit = common::Trim(Text(1, c)); !unit.empty()) column += " " + std::string(unit);
    return column;
}

bool GridControl::TakesText(std::int32_t c, std::string_view text, std::string_view prefix) {
    // The store would read such a text as 0 (or as its leading digits) and
    // the grid would show a text the record does not hold.
    if (!IsNumberColumn(c) || common::Trim(text).empty()) return true;
    const std::optional<double> number = common::ReadWholeNumber(text);
    // The records hold single-precision values: a larger number has no value there.
    bool tooLarge = false;
    try {
        if (number) (void)common::ToSingle(*number);
    } catch (const common::OverflowError&) {
        tooLarge = true;
    }
    if (number && !tooLarge) return true;
    const std::string column = ColumnName(c);
    std::string message(prefix);
    message += (prefix.empty() ? "The column \"" : "the column \"") + column +
               (tooLarge ? "\" holds numbers up to 3.4E+38: \"" : "\" takes numbers only: \"") +
               std::string(common::Trim(text)) + "\" is " + (tooLarge ? "too large" : "no number") +
               ", so nothing was changed";
    // An overflow is said in the log too: the number was one, the engineer
    // looks there for why it did not stand.
    if (tooLarge) s_.reporter.LogMessage(message);
    s_.prompter.Message(message);
    return false;
}

bool GridControl::StoreCell(std::int32_t r, std::int32_t c) {
    const int field = FieldOf(c);
    // Column 0 and a column left without a field belong to no record.
    if (c < 1 || field < 1 || field > model::kLastCatalogueField || r - 1 <= 0) return false;
    // Rows of a line table are lines of the drawing: a row beyond the
    // loaded lines has no record to take it.
    if (RowsFollowRecords() && r - 1 > s_.data.LineCount) return false;
    if ((kind_ == TableKind::Diameter || kind_ == TableKind::Canal) && r - 1 > model::kMaxTableRows) return false;
    std::string note;
    const std::string value = FitCellValue(Text(r, c), &note);
    if (!note.empty()) Note(note);
    columns_[static_cast<std::size_t>(field)].Value = value;
    currentField_ = field;
    stored_.Keep(s_.data, s_.doc, field, r - 1);
    NoteStored();
    const bool stored = model::StoreField(s_.data, s_.doc, field, r - 1, columns_, *prompter_);
    // Imported lines have no drawing line to take a value: said once an edit.
    if (stored && !importedNoted_ && RowsFollowRecords() && model::StoresField(field))
        importedNoted_ = model::NoteValuesKeptInImportedLines(
            s_.data, s_.reporter, caption_.empty() ? std::string("Table") : caption_ + " table");
    return model::StoresField(field);
}

void GridControl::NoteStored() {
    if (editDepth_ > 0) {
        storedInEdit_ = true;
        return;
    }
    const model::RecordsChange moved(s_.data, this);
}

void GridControl::CommitTyped(std::int32_t r, std::int32_t c, std::string_view text, const std::string& before) {
    Cell(r, c) = std::string(text);
    if (!StoreCell(r, c)) {
        // Nothing holds the value but the grid: the column's form is all
        // there is to follow.
        Cell(r, c) = InFormOf(before, text);
        return;
    }
    // The value as its record now holds it (rounded, cut or refused there),
    // in the form the view gives it.
    const int field = FieldOf(c);
    try {
        Cell(r, c) = std::string(RecordText(field, r - 1));
    } catch (const std::exception&) {
        // The record cannot be shown: the cell keeps the typed text.
    }
}

void GridControl::StoreChangedCells(const std::vector<std::string>& before, std::int32_t rowsBefore,
                                    std::int32_t colsBefore) {
    BulkScope bulk(*this);
    const bool sameSize = rowsBefore == rows_ && colsBefore == cols_;
    for (std::int32_t r = 2; r < rows_; ++r)
        for (std::int32_t c = 1; c < cols_; ++c) {
            if (sameSize &&
                before[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)] ==
                    Text(r, c))
                continue;
            if (!ShowsItsRecord(r, c)) StoreCell(r, c);
        }
}

bool GridControl::RowsFollowRecords() const {
    return kind_ == TableKind::Line || kind_ == TableKind::Output || kind_ == TableKind::Lateral;
}

// ---------------------------------------------------------------- current cell

void GridControl::MoveTo(std::int32_t r, std::int32_t c) {
    const GridEdit edit(*this);
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return;
    // The grid raises its cell change before the click: the box is
    // committed into the cell it belongs to, then placed on the new one.
    EnterCell();
    row_ = rowSel_ = r;
    col_ = colSel_ = c;
    NotifyCurrent();
    if (IsDataCell(r, c)) Click();
}

void GridControl::SelectTo(std::int32_t r, std::int32_t c) {
    rowSel_ = std::clamp(r, 0, std::max(rows_ - 1, 0));
    colSel_ = std::clamp(c, 0, std::max(cols_ - 1, 0));
    NotifyCurrent();
}

// ---------------------------------------------------------------- edit box

void GridControl::SetBoxText(std::string text, int caret, int selected) {
    box_.text = std::move(text);
    const int end = static_cast<int>(box_.text.size());
    box_.caret = std::clamp(caret, 0, end);
    box_.selected = std::clamp(selected, 0, end);
}

void GridControl::HideBox() {
    if (!box_.shown) return;
    box_.shown = false;
    NotifyBox();
}

void GridControl::Click() {
    const GridEdit edit(*this);
    currentField_ = FieldOf(col_);
    if (row_ <= 0) return;
    // The fixed rows and column never take the box.
    if (!IsDataCell(row_, col_)) return;
    editRow_ = row_;
    editCol_ = col_;
    viewTopRow_ = topRow;
    viewLeftCol_ = leftCol;
    editInitialText_ = std::string(common::Trim(Text(row_, col_)));
    SetBoxText(editInitialText_, static_cast<int>(editInitialText_.size()));
    if (box_.shown) SetText(editRow_, editCol_, box_.text);
    box_.shown = true;
    NotifyBox();
}

bool GridControl::BoxChanged() const { return common::Trim(box_.text) != editInitialText_; }

bool GridControl::EnterCell() {
    const GridEdit edit(*this);
    if (!box_.shown || editCol_ <= -1) return true;
    if (editRow_ < 0 || editRow_ >= rows_ || editCol_ >= cols_) return true;
    // Moving through cells stores nothing: a cell whose text may differ from
    // its record only in form (a depth shown to the centimetre) keeps the
    // record's own value.
    if (!BoxChanged()) return true;
    if (!TakesText(editCol_, box_.text)) {
        const std::string held(common::Trim(Text(editRow_, editCol_)));
        SetBoxText(held, static_cast<int>(held.size()));
        NotifyBox();
        return false;
    }
    KeepTypedCells();
    CommitTyped(editRow_, editCol_, box_.text, editInitialText_);
    NotifyCells(editRow_, editCol_, editRow_, editCol_);
    // A box that stays on the cell shows what the cell now holds.
    editInitialText_ = std::string(common::Trim(Text(editRow_, editCol_)));
    SetBoxText(editInitialText_, static_cast<int>(editInitialText_.size()));
    MakeUndoBuffer("Typing");
    NotifyBox();
    return true;
}

bool GridControl::KeyDown(GridKey key, bool ctrl) {
    // The move commits the box into the cell it leaves (MoveTo).
    auto move = [&](std::int32_t r, std::int32_t c) {
        MoveTo(r, c);
        return true;
    };
    const int end = static_cast<int>(box_.text.size());
    switch (key) {
    case GridKey::Left:
        if (col_ > 1 && (ctrl || box_.caret == 0)) return move(row_, col_ - 1);
        return false;
    case GridKey::Right:
        if (col_ < cols_ - 1 && (box_.caret >= end || ctrl)) return move(row_, col_ + 1);
        return false;
    case GridKey::Up:
        if (row_ > 2) {
            move(row_ - 1, col_);
            box_.caret = static_cast<int>(box_.text.size());
            return true;
        }
        return true;
    case GridKey::Down:
        if (row_ < rows_ - 1) return move(row_ + 1, col_);
        return true;
    case GridKey::Tab:
        // Row by row; the last cell is committed and keeps the box.
        if (col_ < cols_ - 1) return move(row_, col_ + 1);
        if (row_ < rows_ - 1) return move(row_ + 1, 1);
        EnterCell();
        return true;
    case GridKey::BackTab:
        if (col_ > 1) return move(row_, col_ - 1);
        if (row_ > 2) return move(row_ - 1, cols_ - 1);
        EnterCell();
        return true;
    case GridKey::Insert:
        Click();
        if (ctrl) InsertRow();
        return true;
    case GridKey::Delete:
        // Reloaded with the caret at the end, so the key removes no character.
        Click();
        if (ctrl) RemoveRow();
        return true;
    case GridKey::Enter:
        if (ctrl) {
            InsertRow();
            return true;
        }
        return false;
    case GridKey::F6:
        if (caption_ == "SEWER") CopyGroundLevelsDown();
        return true;
    case GridKey::Other: return false;
    }
    return false;
}

bool GridControl::KeyPress(char ch) {
    if (ch == 27) {
        if (box_.text != editInitialText_) {
            SetBoxText(editInitialText_, static_cast<int>(editInitialText_.size()));
            NotifyBox();
        }
        return false;
    }
    if (ch == 13) {
        // Enter on one cell whose text was not changed only moves on; a
        // selection of several cells is filled as asked.
        if (row_ != rowSel_ || col_ != colSel_ || BoxChanged()) FillSelection(box_.text);
        if (std::min(col_, colSel_) == std::max(col_, colSel_)) {
            if (col_ < cols_ - 1) {
                row_ = rowSel_ = row_;
                col_ = colSel_ = col_ + 1;
            } else if (row_ < rows_ - 1) {
                row_ = rowSel_ = row_ + 1;
                col_ = colSel_ = 1;
            } else {
                // The new row's first cell takes the next value, not the
                // cell just left.
                const std::int32_t before = rows_;
                InsertRow();
                if (rows_ > before) {
                    row_ = rowSel_ = row_ + 1;
                    col_ = colSel_ = 1;
                }
            }
            NotifyCurrent();
        }
        Click();
        return false;
    }
    // A minus sign only begins a value: it is refused where text would
    // stand before or after it, that is anywhere but over the whole text.
    // The manhole names (fields 1 and 2) take every character.
    if (ch == '-') {
        const int field = FieldOf(col_);
        const bool kept = box_.text.size() > static_cast<std::size_t>(box_.selected);
        if (field != 1 && field != 2 && kept) {
            const std::string table = caption_.empty() ? std::string("table") : caption_ + " table";
            s_.reporter.LogMessage("The column \"" + ColumnName(col_) + "\" of the " + table +
                                   " refuses \"-\" here: a minus sign only begins a value; select the whole "
                                   "text to type a negative value over it");
            return false;
        }
    }
    return true;
}

bool GridControl::FillSelection(std::string_view text) {
    const GridEdit edit(*this);
    const std::int32_t c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    const std::int32_t r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
    for (std::int32_t c = std::max(c1, 1); c <= c2 && c < cols_; ++c)
        if (!TakesText(c, text)) return false;
    KeepTypedCells();
    {
    BulkScope bulk(*this);
    for (std::int32_t c = c1; c <= c2; ++c)
        for (std::int32_t r = r1; r <= r2; ++r) {
            if (r < 0 || r >= rows_ || c < 0 || c >= cols_) continue;
            const std::string before = Text(r, c);
            CommitTyped(r, c, text, before);
        }
    }
    NotifyCells(r1, c1, r2, c2);
    MakeUndoBuffer("Typing");
    return true;
}

void GridControl::Scrolled(std::int32_t top, std::int32_t left) {
    EnterCell();
    box_.shown = false;
    topRow = top;
    leftCol = left;
    if (!Visible(row_, col_)) {
        NotifyBox();
        return;
    }
    if (viewTopRow_ == top + 1) {
        if (row_ < rows_ - 1 && (!rowVisible || rowVisible(row_ + 1))) Click();
        NotifyBox();
        return;
    }
    if (viewLeftCol_ == left + 1) {
        if (col_ < cols_ - 1 && (!colVisible || colVisible(col_ + 1))) Click();
        NotifyBox();
        return;
    }
    Click();
    NotifyBox();
}

// ---------------------------------------------------------------- F6

void GridControl::CopyGroundLevelsDown() {
    const GridEdit edit(*this);
    // Within the grid only: a view with fewer rows or columns than the line
    // table copies nothing it does not hold.
    if (cols_ < 5) return;
    const std::int32_t last = std::min<std::int32_t>(s_.data.LineCount + 1, rows_ - 1);
    if (last < 2) return;
    // Upstream manhole name -> rows whose downstream manhole it is; each
    // row takes the upstream ground level of the last line (in order) that
    // starts at its downstream manhole, as the pairwise pass would leave it.
    std::unordered_map<std::string, std::int32_t> lastStarting;
    for (std::int32_t i = 2; i <= last; ++i) lastStarting[Text(i, 1)] = i;
    KeepTypedCells();
    const std::vector<std::string> before = cells_;
    for (std::int32_t j = 2; j <= last; ++j) {
        auto it = lastStarting.find(Text(j, 2));
        if (it != lastStarting.end()) Cell(j, 4) = Text(it->second, 3);
    }
    NotifyCells(2, 4, last, 4);
    // Cells reach their records only where they are edited: the copied
    // levels are stored here, as a Paste's cells are, and undone as one step.
    StoreChangedCells(before, rows_, cols_);
    MakeUndoBuffer("Ground Levels");
}

void GridControl::Note(const std::string& line) {
    if (auto* bulk = dynamic_cast<BulkPrompter*>(prompter_)) {
        if (bulk->notes++ > 0) return;
    }
    s_.reporter.LogMessage(line);
}

// ---------------------------------------------------------------- notifications

void GridControl::NotifyLayout() {
    if (listener.layoutChanged) listener.layoutChanged();
}
void GridControl::NotifyCells(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2) {
    if (listener.cellsChanged) listener.cellsChanged(r1, c1, r2, c2);
}
void GridControl::NotifyCurrent() {
    if (listener.currentChanged) listener.currentChanged();
}
void GridControl::NotifyBox() {
    if (listener.boxChanged) listener.boxChanged();
}

}  // namespace talvo::tables
