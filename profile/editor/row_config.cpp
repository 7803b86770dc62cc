/*
 * Moves profile rows between three forms: the table in memory, the texts of an edit form, and the
 * numbered records of a configuration file, where row r is record r + 1. FillRowFields and
 * StoreRowFields convert between table and form, and RowFieldsFault tells beforehand whether a
 * store would leave a bad row. The writers replace records in a file that has its whole layout and
 * otherwise write the file in full. Loading leaves the table as it was unless the file passes the
 * checks.
 */
#include "profile/editor/row_config.h"

#include <cmath>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "common/row_ranges.h"
#include "model/config_file.h"
#include "model/config_soundness.h"

namespace talvo::profile::editor {

namespace {

std::string NumberText(float v) { return common::PlainForm(v, common::Precision::Single); }
float BoxNumber(const std::string& box) { return static_cast<float>(common::ReadLeadingNumber(box)); }
// A text field stored as the number text of the box.
std::string BoxNumberText(const std::string& box) { return NumberText(BoxNumber(box)); }

// The list has 25 items (Viewbox, 20 names, four fixed captions) and RowFieldsFault indexes it by
// row, so this must stay its last index.
inline constexpr int kLastListedRow = 24;
inline constexpr int kLastRowOfRecords = 25;   // rows 0..25 are records 1..26

}  // namespace

std::vector<std::string> RowListItems(const model::ProfileRows& rows) {
    std::vector<std::string> items{"Viewbox"};
    for (int r = 1; r <= 20; ++r) {
        // Trailing NULs are dropped before trimming, so that blanks ahead of them become trailing
        // blanks that Trim can remove.
        std::string_view name = rows[static_cast<std::size_t>(r)].Name.View().substr(0, 9);
        while (!name.empty() && (name.back() == '\0')) name.remove_suffix(1);
        items.emplace_back(common::Trim(name));
    }
    for (const char* t : {"Text Info", "Lateral Info", "Table Line", "Other"}) items.emplace_back(t);
    return items;
}

// Changes k for the caller too: a row out of range or with a bad Middle falls back to row 0, and
// the caller's selection must follow the fields returned.
RowFields FillRowFields(const model::ProfileRows& rows, int& k) {
    if (k < 0 || k > kLastListedRow) k = 0;
    RowFields f;
    const model::ProfileRow& row = rows[static_cast<std::size_t>(k)];
    if (k == 0) {
        f.isViewBox = true;
        f.text[1] = NumberText(row.Colour);
        f.text[0] = row.Style.Str();
        return f;
    }
    const double middle = common::RoundHalfEven(row.Middle);
    // The negated range also rejects NaN. Middle 2.5 rounds to 2 and is kept; 2.6 rounds to 3 and
    // falls back to row 0, which returns above before reaching this test, so the recursion ends
    // after one step.
    if (!(middle >= 0 && middle <= 2)) {
        k = 0;
        return FillRowFields(rows, k);
    }
    f.visible = common::ToUpper(row.Visible.View()) == "Y";
    f.showMiddle = k <= 16;
    f.text[1] = NumberText(row.Colour);
    f.text[2] = row.Style.Str();
    f.text[3] = row.RowY.Str();
    f.text[4] = row.HSpace.Str();
    f.text[5] = NumberText(row.VSpace);
    f.text[6] = NumberText(row.DivideLen);
    f.text[7] = NumberText(row.Rotation);
    f.text[8] = row.TextHeight.Str();
    f.middleState = static_cast<int>(middle);
    f.middle = f.middleState == 1;
    return f;
}

// Uses the same box numbers as FillRowFields, where row 0 has its style in box 0 and the other
// rows in box 2. RowY and TextHeight are texts but pass through a number first, while Style and
// HSpace of rows above 0 are taken as typed. Nothing but the row number is checked here, so
// RowFieldsFault belongs before it.
void StoreRowFields(model::ProfileRows& rows, int k, const RowFields& f) {
    if (k < 0 || k > kLastListedRow) return;
    model::ProfileRow& row = rows[static_cast<std::size_t>(k)];
    if (k == 0) {
        row.Style = BoxNumberText(f.text[0]);
        row.Colour = BoxNumber(f.text[1]);
        return;
    }
    row.Colour = BoxNumber(f.text[1]);
    row.Style = f.text[2];
    row.RowY = BoxNumberText(f.text[3]);
    row.HSpace = f.text[4];
    row.VSpace = BoxNumber(f.text[5]);
    row.DivideLen = BoxNumber(f.text[6]);
    row.Rotation = BoxNumber(f.text[7]);
    row.TextHeight = BoxNumberText(f.text[8]);
    row.Visible = f.visible ? "Y" : "N";
    row.Middle = f.middle ? 1.0f : 0.0f;
}

void NormaliseRows(model::ProfileRows& rows) {
    for (int r = 0; r <= kLastRowOfRecords; ++r) {
        model::ProfileRow& row = rows[static_cast<std::size_t>(r)];
        // Negated so that NaN is replaced as well as zero and negative colours.
        if (!(row.Colour > 0)) row.Colour = 3;
        row.Visible = common::ToUpper(row.Visible.View());
    }
}

std::string RowFieldsFault(const model::ProfileRows& rows, int k, const RowFields& f) {
    if (k < 0 || k > kLastListedRow) return "No profile row " + std::to_string(k);
    // The fields go into a copy, so the check sees the values after conversion and the real table
    // stays untouched whatever the outcome.
    model::ProfileRows applied = rows;
    StoreRowFields(applied, k, f);
    const std::string fault = model::ProfileRowFault(applied[static_cast<std::size_t>(k)], k);
    if (fault.empty()) return {};
    const std::string name = RowListItems(rows)[static_cast<std::size_t>(k)];
    return "Profile row " + std::to_string(k) + " (" + name + ") not applied: " + fault;
}

namespace {

// The column sets a whole file is written with: those in use; when none has
// been read yet, the program's configuration's; when it has none either,
// the defaults. Returns what the reading replaced, or an empty text.
std::string SetsForWholeFile(model::ProjectData& data) {
    std::string replaced;
    // Sets read or defaulted here stay in data.OutputConfig; the second test covers a
    // configuration that gave nothing.
    if (model::ColumnSetsHoldNothing(data.OutputConfig))
        replaced = model::ReadColumnSets(data.ConfigPath, data.OutputConfig);
    if (model::ColumnSetsHoldNothing(data.OutputConfig)) model::ApplyDefaultColumnSets(data.OutputConfig);
    return replaced;
}

// "<file> was missing: written whole ..." for a file that single records
// would leave as a stub; `replaced` is what reading the column sets replaced.
std::string WrittenWholeNote(const std::filesystem::path& file, bool existed, const std::string& replaced) {
    const std::string said = "Profile configuration " + file.string() + (existed ? " was cut short" : " was missing") +
                             ": written whole from the rows and output columns in use";
    return replaced.empty() ? said : said + "; " + replaced;
}

// Every record of the layout, from the rows and sets in use (the key plan's
// default where the table holds none). Returns what reading the column sets
// replaced, or an empty text.
std::string WriteWholeFile(const model::ConfigFile& file, model::ProjectData& data) {
    NormaliseRows(data.ProfileRows);
    // The key plan default goes into a copy, so the file gets a filled record while the table
    // keeps its empty row.
    model::ProfileRows rows = data.ProfileRows;
    if (model::ProfileRowHoldsNothing(rows[model::kKeyPlanRow]))
        rows[model::kKeyPlanRow] = model::DefaultProfileRows()[model::kKeyPlanRow];
    const std::string replaced = SetsForWholeFile(data);
    file.WriteWhole(rows, data.OutputConfig);
    return replaced;
}

}  // namespace

ConfigStep WriteRow(const std::filesystem::path& file, model::ProjectData& data, int k) {
    if (k < 0 || k >= model::kProfileRowCount) return {false, "No profile row " + std::to_string(k)};
    try {
        const model::ConfigFile cfg(file);
        if (!cfg.HoldsWholeLayout()) {
            // Taken before the write, which creates the file. As a direct argument below it could
            // be evaluated after WriteWholeFile, and a missing file would be reported as cut
            // short.
            const bool existed = cfg.Exists();
            return {true, WrittenWholeNote(file, existed, WriteWholeFile(cfg, data))};
        }
        cfg.WriteProfileRows(data.ProfileRows, k, k);
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

ConfigStep WriteWholeConfig(const std::filesystem::path& file, model::ProjectData& data) {
    try {
        const model::ConfigFile cfg(file);
        // A new file (Save) is whole as a matter of course; one cut short is
        // worth a word.
        if (!cfg.Exists()) return {true, WriteWholeFile(cfg, data)};
        if (!cfg.HoldsWholeLayout()) return {true, WrittenWholeNote(file, true, WriteWholeFile(cfg, data))};
        NormaliseRows(data.ProfileRows);
        const std::string replaced = SetsForWholeFile(data);
        std::vector<std::pair<int, std::vector<std::uint8_t>>> records;
        // Records are collected first and written in one call, so an encoding error ends the step
        // before any record is written.
        for (int r = 0; r <= model::kSheetOptionRow; ++r) {
            const auto enc = model::EncodeProfileRow(data.ProfileRows[static_cast<std::size_t>(r)]);
            records.emplace_back(r + 1, std::vector<std::uint8_t>(enc.begin(), enc.end()));
        }
        for (int j = 0; j <= model::kLastColumnSetRecord - model::kFirstColumnSetRecord; ++j) {
            const auto enc = model::EncodeColumnSetRow(data.OutputConfig, j);
            records.emplace_back(model::kFirstColumnSetRecord + j, std::vector<std::uint8_t>(enc.begin(), enc.end()));
        }
        model::ConfigFile(file).WriteRecords(records);
        return {true, replaced};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

ConfigStep LoadProfileRows(const std::filesystem::path& file, model::ProfileRows& rows) {
    const std::string name = file.string();
    model::ConfigFile cfg(file);
    if (!cfg.Exists()) return {false, "Profile configuration " + name + " not found: rows unchanged"};
    // Reading goes into a copy so that the failed checks below can return with the caller's rows
    // unchanged.
    model::ProfileRows read = rows;
    int count = 0;
    try {
        count = cfg.ReadProfileRows(read, 0, kLastRowOfRecords);
    } catch (const std::exception& e) {
        return {false, std::string(e.what()) + ": rows unchanged"};
    }
    // A full read counts 26 rows. A count of 20 means records 1 to 20 were read, so the message
    // names record 21.
    if (count <= kLastRowOfRecords)
        return {false, "Profile configuration " + name + " is short from record " + std::to_string(count + 1) +
                           ": rows unchanged"};
    // A file of values this program never writes is not a profile
    // configuration: none of it is taken.
    std::vector<std::int32_t> unsound;
    std::string first;
    // Runs to the end instead of stopping at the first fault, so that the message can list the
    // records. Faults in rows 3 and 4 are reported as records 4 and 5, with the fault text of
    // record 4.
    for (int r = 0; r <= kLastRowOfRecords; ++r) {
        const std::string fault = model::ProfileRowFault(read[static_cast<std::size_t>(r)], r);
        if (fault.empty()) continue;
        if (unsound.empty()) first = fault;
        unsound.push_back(r + 1);
    }
    if (!unsound.empty())
        return {false, "Profile configuration " + name + " holds values this program never writes in " +
                           (unsound.size() == 1 ? "record " : "records ") + common::RowRanges(unsound) + " (" +
                           first + " in record " + std::to_string(unsound.front()) + "): rows unchanged"};
    // Comes after the soundness check, so that the check judges what the file holds and not the
    // replacements for empty rows. Replacing them still counts as success and is reported through
    // the message.
    const std::vector<std::int32_t> empty = model::ReplaceEmptyProfileRows(read, 0, kLastRowOfRecords);
    for (int r = 0; r <= kLastRowOfRecords; ++r) rows[static_cast<std::size_t>(r)] = read[static_cast<std::size_t>(r)];
    if (!empty.empty()) return {true, model::EmptyProfileRowsMessage("Profile configuration", name, empty)};
    return {true, {}};
}

}  // namespace talvo::profile::editor
