#include "profile/editor/row_config.h"

#include <cmath>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/config_file.h"

namespace talvo::profile::editor {

namespace {

std::string NumberText(float v) { return common::PlainForm(v, common::Precision::Single); }
float BoxNumber(const std::string& box) { return static_cast<float>(common::ReadLeadingNumber(box)); }
// A text field stored as the number text of the box.
std::string BoxNumberText(const std::string& box) { return NumberText(BoxNumber(box)); }

// Texts of a row this program wrote hold printable characters, blanks or
// NULs; anything else means the file is not a profile configuration.
template <std::size_t N>
bool PlainText(const model::FixedText<N>& t) {
    for (char c : t.chars)
        if (c != '\0' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) return false;
    return true;
}

bool RowLooksSound(const model::ProfileRow& r) {
    return PlainText(r.Name) && PlainText(r.Visible) && PlainText(r.TextHeight) && PlainText(r.Style) &&
           PlainText(r.HSpace) && PlainText(r.RowY);
}

inline constexpr int kLastListedRow = 24;
inline constexpr int kLastRowOfRecords = 25;   // rows 0..25 are records 1..26

}  // namespace

std::vector<std::string> RowListItems(const model::ProfileRows& rows) {
    std::vector<std::string> items{"Viewbox"};
    for (int r = 1; r <= 20; ++r) {
        std::string_view name = rows[static_cast<std::size_t>(r)].Name.View().substr(0, 9);
        while (!name.empty() && (name.back() == '\0')) name.remove_suffix(1);
        items.emplace_back(common::Trim(name));
    }
    for (const char* t : {"Text Info", "Lateral Info", "Table Line", "Other"}) items.emplace_back(t);
    return items;
}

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
        if (!(row.Colour > 0)) row.Colour = 3;
        row.Visible = common::ToUpper(row.Visible.View());
    }
}

ConfigStep WriteRow(const std::filesystem::path& file, const model::ProfileRows& rows, int k) {
    if (k < 0 || k >= model::kProfileRowCount) return {false, "No profile row " + std::to_string(k)};
    try {
        model::ConfigFile(file).WriteProfileRows(rows, k, k);
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

ConfigStep WriteWholeConfig(const std::filesystem::path& file, model::ProjectData& data) {
    NormaliseRows(data.ProfileRows);
    try {
        std::string replaced;
        if (model::ColumnSetsHoldNothing(data.OutputConfig))
            replaced = model::ReadColumnSets(data.ConfigPath, data.OutputConfig);
        std::vector<std::pair<int, std::vector<std::uint8_t>>> records;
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
    model::ProfileRows read = rows;
    int count = 0;
    try {
        count = cfg.ReadProfileRows(read, 0, kLastRowOfRecords);
    } catch (const std::exception& e) {
        return {false, std::string(e.what()) + ": rows unchanged"};
    }
    if (count <= kLastRowOfRecords)
        return {false, "Profile configuration " + name + " is short or damaged at record " +
                           std::to_string(count + 1) + ": rows unchanged"};
    for (int r = 0; r <= kLastRowOfRecords; ++r)
        if (!RowLooksSound(read[static_cast<std::size_t>(r)]))
            return {false, "Profile configuration " + name + " is damaged at record " + std::to_string(r + 1) +
                               ": rows unchanged"};
    const std::vector<std::int32_t> empty = model::ReplaceEmptyProfileRows(read, 0, kLastRowOfRecords);
    for (int r = 0; r <= kLastRowOfRecords; ++r) rows[static_cast<std::size_t>(r)] = read[static_cast<std::size_t>(r)];
    if (!empty.empty()) return {true, model::EmptyProfileRowsMessage("Profile configuration", name, empty)};
    return {true, {}};
}

}  // namespace talvo::profile::editor
