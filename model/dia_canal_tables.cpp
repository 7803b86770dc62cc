/*
 * Moves the diameter and canal tables between ProjectData and the drawing, where each row is a
 * circle or an open outline on the table layer with its values in extended data. Reading selects
 * the entities, fills rows from 1 up and sorts them by size. Writing erases the existing entities
 * of that kind and draws the rows again at the base point. Row 0 is no table entry: the sort uses
 * it as its exchange buffer.
 */
#include "model/dia_canal_tables.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "cad/entities/circle.h"
#include "cad/entities/polyline.h"
#include "cad/procedures/selection_rule.h"
#include "common/leading_number.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

std::string EntityLabel(const cad::Entity& e) {
    return std::string(e.Type()) + " " + e.HandleText();
}

// Exchange sort through row 0, as the tables were always sorted: rows of
// equal key keep the order this walk leaves them in.
template <typename Table>
void ExchangeSort(Table& t, std::int32_t count, float Table::value_type::*key) {
    // Clamped so that a count above the table's capacity cannot index past its last row.
    const std::int32_t n = std::min<std::int32_t>(count, kMaxTableRows);
    for (std::int32_t i = 1; i <= n; ++i)
        for (std::int32_t j = i + 1; j <= n; ++j)
            if (t[static_cast<std::size_t>(i)].*key > t[static_cast<std::size_t>(j)].*key) {
                // Equal keys can change order: rows 2a, 2b, 1 become 1, 2b, 2a, because 2a is
                // exchanged with the 1 behind it. Replacing this with a stable sort would change
                // the order of such rows.
                t[0] = t[static_cast<std::size_t>(i)];
                t[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(j)];
                t[static_cast<std::size_t>(j)] = t[0];
            }
    // Only the key of row 0 is cleared; its other fields keep what the last exchange left.
    t[0].*key = 0;
}

// Rows 1.. of `table` from the `app` group of each entity, in walk order and
// at most kMaxTableRows; `read(group, row)` fills one row. The count read,
// or nullopt when Esc ended the walk. `what` names the data in messages.
template <typename Table, typename ReadRow>
std::optional<std::int32_t> ReadRows(const std::vector<cad::Entity>& walk, std::string_view app, std::string_view what,
                                     MissingRowData missing, const EscCheck& esc, Table& table, ReadRow read) {
    std::int32_t k = 0;
    // Entities beyond kMaxTableRows are left unread, without a message.
    for (std::size_t i = 0; i < walk.size() && k < kMaxTableRows; ++i) {
        // An empty EscCheck means the walk cannot be interrupted.
        if (esc && esc()) return std::nullopt;
        const cad::XDataList g = walk[i].GetXData(app);
        if (g.Empty()) {
            // k has not moved yet, so a skipped entity leaves no gap between the rows.
            if (missing == MissingRowData::Skip) continue;
            throw DataFormatError(std::string(what) + " missing on the " + EntityLabel(walk[i]) + " of layer BRIMA");
        }
        ++k;
        try {
            // The row still holds its earlier content when read gets it, and the callers' lambdas
            // pass that content on to the conversion.
            read(g, table[static_cast<std::size_t>(k)]);
        } catch (const DataFormatError& e) {
            // Thrown again with the entity's type and handle added, so that the user can find it
            // in the drawing.
            throw DataFormatError(std::string(e.what()) + " on the " + EntityLabel(walk[i]) + " of layer BRIMA");
        }
    }
    return k;
}

}  // namespace

void SortDiaTable(DiaTable& t, std::int32_t count) { ExchangeSort(t, count, &DiaRow::Dia); }

void SortCanalTable(CanalTable& t, std::int32_t count) { ExchangeSort(t, count, &CanalRow::BedWidth); }

bool ReadDiaTable(cad::CadDoc& doc, const ProjectData& data, DiaTable& table, std::int32_t& count,
                  MissingRowData missing, const EscCheck& esc) {
    // Starts from the project's own table, so a drawing without circles gives back the present
    // rows and count.
    table = data.DiaTable;
    count = data.DiaCount;
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "temp");
    set.Select(cad::SelectMode::All, {{0, "CIRCLE"}, {8, std::string(kTableLayer)}});
    const std::vector<cad::Entity> walk = set.Entities();
    const std::optional<std::int32_t> read =
        ReadRows(walk, kDiameterApp, "Diameter data", missing, esc, table,
                 [](const cad::XDataList& g, DiaRow& row) { row = DiaRowFromXData(g, row); });
    // After Esc the table may be partly overwritten and is unsorted, so the caller must discard it
    // when the result is false.
    if (!read) return false;
    // The test is on the circles found, not the rows read: circles that were all skipped give a
    // count of 0, while no circles at all keep the old count.
    if (!walk.empty()) count = *read;
    SortDiaTable(table, count);
    return true;
}

void SelectCanalOutlines(cad::SelectionSet& set) {
    // One type at a time: a selection of a single type passes over the
    // drawing's other entities without reading them, one naming both reads
    // every record's type. The set keeps drawing order either way.
    for (const char* type : {"LWPOLYLINE", "POLYLINE"})
        set.Select(cad::SelectMode::All, {{0, type}, {8, std::string(kTableLayer)}});
}

bool ReadCanalTable(cad::CadDoc& doc, const ProjectData& data, CanalTable& table, std::int32_t& count,
                    MissingRowData missing, bool setBaseDepth, const EscCheck& esc) {
    table = data.CanalTable;
    count = data.CanalCount;
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "temp");
    SelectCanalOutlines(set);
    std::vector<cad::Entity> walk = set.Entities();
    // Drawing order within each kind; the walk meets the lightweight ones first.
    std::stable_partition(walk.begin(), walk.end(),
                          [](const cad::Entity& e) { return common::SameName(e.Type(), "LWPOLYLINE"); });
    const std::optional<std::int32_t> read =
        ReadRows(walk, kCanalApp, "canal data", missing, esc, table, [&](const cad::XDataList& g, CanalRow& row) {
            row = CanalRowFromXData(g, row);
            // Overrides the base depth just read with the row's minimum depth, when the caller
            // asks for it.
            if (setBaseDepth) row.BaseDepth = row.MinDepth;
        });
    if (!read) return false;
    if (!walk.empty()) count = *read;
    SortCanalTable(table, count);
    return true;
}

void ReloadDiaTable(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, cad::Prompter& prompter) {
    if (IsRelease14(app.Version())) {
        prompter.Message(kRelease14Message);
        return;
    }
    try {
        doc.ZoomExtents();
        DiaTable table;
        std::int32_t count = 0;
        // Read into local copies and handed over only afterwards, so an exception leaves the
        // project's table and count as they were. No Esc check is passed, so the result is not
        // tested.
        ReadDiaTable(doc, data, table, count, MissingRowData::Skip);
        data.DiaTable = table;
        data.DiaCount = count;
    } catch (const std::exception& e) {
        prompter.Message(e.what());
    }
}

// Works like ReloadDiaTable, with the same hand-over at the end, but without the release test and
// the zoom.
void ReloadCanalTable(ProjectData& data, cad::CadDoc& doc, cad::Prompter& prompter) {
    try {
        CanalTable table;
        std::int32_t count = 0;
        ReadCanalTable(doc, data, table, count, MissingRowData::Skip, false);
        data.CanalTable = table;
        data.CanalCount = count;
    } catch (const std::exception& e) {
        prompter.Message(e.what());
    }
}

cad::Circle DrawDiameterCircle(cad::Space space, const BasePoint& base, const DiaRow& row) {
    // A size of 200 gives a radius of 10, which is a circle 20 across.
    cad::Circle c = space.AddCircle({base[0], base[1], base[2]}, row.Dia / 20.0);
    c.SetLayer(kTableLayer);
    c.SetXData(DiameterXData(row));
    return c;
}

// The height is the caller's choice and affects the drawn shape alone; the stored data comes from
// the row.
cad::Polyline DrawCanalPolyline(cad::Space space, const BasePoint& base, const CanalRow& row, double height) {
    const double x = base[0], y = base[1], b = row.BedWidth;
    cad::Polyline p = space.AddPolyline(std::vector<cad::Point3>{
        {x, y + height, 0}, {x, y, 0}, {x + b, y, 0}, {x + b, y + height, 0}});
    p.SetLayer(kTableLayer);
    p.SetXData(CanalXData(row));
    return p;
}

void WriteDiaTableToDrawing(const ProjectData& data, cad::CadDoc& doc) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "temp");
    set.Select(cad::SelectMode::All, {{0, "CIRCLE"}, {8, std::string(kTableLayer)}});
    // Erases every selected circle, including those a reading with Skip passed over for lack of
    // data. Circles are redrawn only for rows with a size above 0; if there are none, the next
    // ConnectCad finds no circle and writes the default tables.
    set.Erase();
    doc.Layers().Add(kTableLayer);
    const std::int32_t count = std::min<std::int32_t>(data.DiaCount, kMaxTableRows);
    for (std::int32_t k = 1; k <= count; ++k)
        if (data.DiaTable[static_cast<std::size_t>(k)].Dia > 0)
            DrawDiameterCircle(doc.ModelSpace(), data.BasePoint, data.DiaTable[static_cast<std::size_t>(k)]);
}

void WriteCanalTableToDrawing(const ProjectData& data, cad::CadDoc& doc) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "temp");
    SelectCanalOutlines(set);
    set.Erase();
    doc.Layers().Add(kTableLayer);
    const std::int32_t count = std::min<std::int32_t>(data.CanalCount, kMaxTableRows);
    for (std::int32_t k = 1; k <= count; ++k) {
        const CanalRow& row = data.CanalTable[static_cast<std::size_t>(k)];
        // The outline is drawn as high as the row's minimum depth, and rows without a bed width
        // are left out.
        if (row.BedWidth > 0) DrawCanalPolyline(doc.ModelSpace(), data.BasePoint, row, row.MinDepth);
    }
}

bool IsRelease14(std::string_view version) {
    const std::string_view t = common::Trim(version);
    if (t.empty()) return false;
    // The whole text must look like a number: "14.0" passes, while "14.0 beta" is refused for its
    // letters and blank before the leading number is compared.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-')) return false;
    return common::ReadLeadingNumber(t) == 14.0;
}

}  // namespace talvo::model
