/*
 * Keeps before and after images of the records one step stores into, so that the step can be
 * reversed by value. Keep has to run ahead of a store, and Close after the step's last one, since
 * Close fills the after images and works out what changed in each drawing line. PutBack relies on
 * those: it writes a before image only where the present state still equals the after image.
 */
#include "tables/step_records.h"

#include "cad/entities/line.h"
#include "model/store_field.h"
#include "model/xdata_formats.h"

namespace talvo::tables {

namespace {

// The catalogue's fields of a diameter-table row and of a canal-table row.
bool DiaField(int field) { return field >= 60 && field <= 67; }
bool CanalField(int field) { return field >= 68 && field <= 74; }

template <typename Rows, typename Images>
void KeepRow(const Rows& rows, std::int32_t index, Images& images) {
    // CloseRows and PutBackRows index the table by this key without a check, so the table must not
    // shrink while images are held.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
    // try_emplace leaves an existing image alone: a second store into row 3 in the same step keeps
    // the first before value.
    images.try_emplace(index, typename Images::mapped_type{rows[static_cast<std::size_t>(index)], {}});
}

// Takes what the rows hold now; forgets the rows the step left as they were.
template <typename Rows, typename Images>
bool CloseRows(const Rows& rows, Images& images) {
    bool changed = false;
    for (auto it = images.begin(); it != images.end();) {
        it->second.after = rows[static_cast<std::size_t>(it->first)];
        if (it->second.after == it->second.before) {
            // erase returns the next element, so the iterator advances only in the other branch.
            it = images.erase(it);
        } else {
            changed = true;
            ++it;
        }
    }
    return changed;
}

template <typename Rows, typename Images>
bool PutBackRows(Rows& rows, const Images& images) {
    bool wrote = false;
    for (const auto& [index, image] : images) {
        auto& row = rows[static_cast<std::size_t>(index)];
        // A row changed since the step is left alone: with 200 before and 250 after, a row now at
        // 300 stays at 300.
        if (!(row == image.after)) continue;
        row = image.before;
        wrote = true;
    }
    return wrote;
}

}  // namespace

std::optional<StepRecords::Drawn> StepRecords::DrawnLine(const model::ProjectData& data, cad::CadDoc* doc,
                                                        std::int32_t index) {
    if (!doc || index < 0 || static_cast<std::size_t>(index) >= data.LineEntities.size()) return std::nullopt;
    const model::EntityHandle handle = data.LineEntities[static_cast<std::size_t>(index)];
    const cad::Entity e = handle ? doc->HandleToObject(handle) : cad::Entity();
    if (!e || e.Erased() || e.Type() != "LINE") return std::nullopt;
    const cad::Line line(e);
    return Drawn{handle, line.GetXData(model::kLineApp), line.StartPoint(), line.EndPoint()};
}

void StepRecords::Keep(const model::ProjectData& data, cad::CadDoc* doc, int field, std::int32_t index) {
    if (DiaField(field)) return KeepRow(data.DiaTable, index, diaRows_);
    if (CanalField(field)) return KeepRow(data.CanalTable, index, canalRows_);
    // Lines count from 1 here, so index 0 makes no image, while the row tables above accept it.
    if (!model::StoresField(field) || index < 1 || static_cast<std::size_t>(index) >= data.SewerLines.size()) return;
    auto [it, added] = lines_.try_emplace(index);
    // On a later store the record may already be half changed; returning here keeps the first
    // image and reads the entity only once.
    if (!added) return;
    it->second.before = data.SewerLines[static_cast<std::size_t>(index)];
    it->second.drawn = DrawnLine(data, doc, index);
}

void StepRecords::NoteDrawing(LineImage& line, const std::optional<Drawn>& now) {
    const std::optional<Drawn>& was = line.drawn;
    // With no entity on either side drawingKnown stays true, so the record can still be put back
    // on its own.
    if (!was && !now) return;
    // The step cannot have changed which entity is the line; where it seems
    // to have, the drawing is not put back.
    if (!was || !now || was->handle != now->handle) {
        line.drawingKnown = false;
        return;
    }
    line.handle = now->handle;
    // Equal codes mean the items line up by position, so changes can be kept by index: values 10,
    // 20, 30 becoming 10, 25, 30 give the single change {1, 20, 25}. Otherwise both whole lists
    // are kept.
    if (was->items.codes != now->items.codes) {
        line.group.emplace(was->items, now->items);
    } else {
        for (std::size_t k = 0; k < now->items.Size(); ++k)
            if (!(was->items.values[k] == now->items.values[k]))
                line.items.push_back({k, was->items.values[k], now->items.values[k]});
    }
    if (!(was->start == now->start)) line.start.emplace(was->start, now->start);
    if (!(was->end == now->end)) line.end.emplace(was->end, now->end);
}

bool StepRecords::Close(const model::ProjectData& data, cad::CadDoc* doc) {
    bool changed = CloseRows(data.DiaTable, diaRows_);
    // CloseRows stands left of the || so that it runs even when a diameter row changed; skipped,
    // the canal images would get no after values.
    changed = CloseRows(data.CanalTable, canalRows_) || changed;
    for (auto it = lines_.begin(); it != lines_.end();) {
        LineImage& line = it->second;
        line.after = data.SewerLines[static_cast<std::size_t>(it->first)];
        NoteDrawing(line, DrawnLine(data, doc, it->first));
        // NoteDrawing reads this copy, so it is dropped only afterwards. A second Close would find
        // it gone and mark a line that has an entity as unknown.
        line.drawn.reset();
        // A line whose drawing is unknown is kept even if its record is unchanged, and
        // PutBackDrawing then refuses it.
        if (line.after == line.before && line.drawingKnown && !line.DrawingChanged()) {
            it = lines_.erase(it);
        } else {
            changed = true;
            ++it;
        }
    }
    return changed;
}

// Every comparison comes before the first write, so a mismatch returns false with the entity
// untouched.
bool StepRecords::PutBackDrawing(const LineImage& line, cad::CadDoc* doc) {
    if (!line.drawingKnown) return false;
    // Nothing to reverse counts as success, so the record goes back even without a document or
    // entity.
    if (!line.DrawingChanged()) return true;
    const cad::Entity e = doc ? doc->HandleToObject(line.handle) : cad::Entity();
    if (!e || e.Erased() || e.Type() != "LINE") return false;
    cad::Line entity(e);
    cad::XDataList items = entity.GetXData(model::kLineApp);
    if (line.group) {
        if (items.codes != line.group->second.codes || items.values != line.group->second.values) return false;
    }
    // Only the items the step changed are compared; the others may have changed since and keep
    // their present values, because the list written back is the one just read.
    for (const ItemChange& c : line.items)
        if (c.item >= items.Size() || !(items.values[c.item] == c.after)) return false;
    if ((line.start && !(entity.StartPoint() == line.start->second)) ||
        (line.end && !(entity.EndPoint() == line.end->second)))
        return false;
    if (line.group) {
        entity.SetXData(line.group->first);
    } else if (!line.items.empty()) {
        for (const ItemChange& c : line.items) items.values[c.item] = c.before;
        entity.SetXData(items);
    }
    if (line.start) entity.SetStartPoint(line.start->first);
    if (line.end) entity.SetEndPoint(line.end->first);
    return true;
}

bool StepRecords::PutBack(model::ProjectData& data, cad::CadDoc* doc) const {
    bool wrote = PutBackRows(data.DiaTable, diaRows_);
    wrote = PutBackRows(data.CanalTable, canalRows_) || wrote;
    for (const auto& [index, line] : lines_) {
        if (static_cast<std::size_t>(index) >= data.SewerLines.size()) continue;
        // The record is compared before PutBackDrawing is called, because that call writes: in the
        // other order the drawing could go back while its record stayed.
        model::SewerLine& record = data.SewerLines[static_cast<std::size_t>(index)];
        // The record and its drawing line go back together or not at all.
        if (!(record == line.after) || !PutBackDrawing(line, doc)) continue;
        record = line.before;
        wrote = true;
    }
    return wrote;
}

// Images left from one step would make Keep hold on to their older before values in the next.
void StepRecords::Clear() {
    lines_.clear();
    diaRows_.clear();
    canalRows_.clear();
}

}  // namespace talvo::tables
