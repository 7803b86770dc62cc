#pragma once
// Worksheets of network lines as an engineer lays them out for the
// synchronisation window's import, written with the program's own workbook
// writer (tests that include this link talvo_tables): a title row, a
// heading row, one row per line in the window's default columns, then
// "END". A cell is a number, a text, or left empty.

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "excel/column_map.h"
#include "model/project_data.h"
#include "tables/xlsx_writer.h"

namespace talvo::workbook_fixture {

using SheetCell = std::variant<std::monostate, double, std::string>;
// A line's cells by import field (excel::kFrom ...).
using SheetRow = std::map<int, SheetCell>;

// The row of a line: names, ground levels, length, own area and end points,
// and with `sizes` its diameter, slope and inverts too.
inline SheetRow NetworkRow(const model::SewerLine& s, bool sizes) {
    SheetRow row{{excel::kFrom, std::string(s.St1.Content())}, {excel::kTo, std::string(s.St2.Content())},
                 {excel::kGrUp, double{s.GrUp}},     {excel::kGrDown, double{s.GrDown}},
                 {excel::kLength, double{s.Len}},     {excel::kArea2, double{s.AreaSub}},
                 {excel::kX1, double{s.X1}},          {excel::kY1, double{s.Y1}},
                 {excel::kX2, double{s.X2}},          {excel::kY2, double{s.Y2}}};
    if (sizes) {
        row[excel::kDia] = double{s.Dia};
        row[excel::kSlope] = double{s.Slope};
        row[excel::kInvUp] = double{s.InvUp};
        row[excel::kInvDown] = double{s.InvDown};
    }
    return row;
}

// One row per line of the records, 1..LineCount.
inline std::vector<SheetRow> NetworkRows(const model::ProjectData& d, bool sizes) {
    std::vector<SheetRow> rows;
    for (std::int32_t i = 1; i <= d.LineCount; ++i)
        rows.push_back(NetworkRow(d.SewerLines[static_cast<std::size_t>(i)], sizes));
    return rows;
}

// The workbook at `path`: its one sheet holds the rows from sheet row 3 on.
inline void WriteNetworkWorkbook(const std::filesystem::path& path, const std::vector<SheetRow>& rows) {
    tables::XlsxWriter book(path.string());
    book.Text(0, 0, "Network");
    const auto& fields = excel::ImportFields();
    for (const excel::ImportFieldInfo& field : fields) book.Text(1, field.defaultColumn - 1, field.caption);
    std::int32_t r = 2;
    for (const SheetRow& row : rows) {
        for (const auto& [k, cell] : row) {
            const std::int32_t c = fields[static_cast<std::size_t>(k)].defaultColumn - 1;
            if (const auto* number = std::get_if<double>(&cell)) book.Number(r, c, *number);
            else if (const auto* text = std::get_if<std::string>(&cell)) book.Text(r, c, *text);
        }
        ++r;
    }
    book.Text(r, 0, "END");
    book.Close();
}

}  // namespace talvo::workbook_fixture
