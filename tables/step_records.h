#pragma once
// What one step of the grid's undo list wrote into the records and the
// drawing: each record it stored into, and that line's data in the drawing,
// as they stood before the step and as the step left them. Undo puts back
// the values themselves, never the texts the cells show them by: a slope of
// 0.0135897 shown as 0.0136 comes back as 0.0135897, in the record and in
// the drawing.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/xdata.h"
#include "model/project_data.h"
#include "model/records.h"

namespace talvo::tables {

class StepRecords {
public:
    // Before field `field` of record `index` is stored: the record as it
    // stands, kept at the first store of the step.
    void Keep(const model::ProjectData& data, cad::CadDoc* doc, int field, std::int32_t index);
    // The step stands: what its records hold now. Records it left as they
    // were are forgotten; true when one changed.
    bool Close(const model::ProjectData& data, cad::CadDoc* doc);
    // Puts back what stood before the step wherever the records, and the
    // line's drawing data, still stand as the step left them; true when it
    // wrote. A record that changed since is left to the caller.
    bool PutBack(model::ProjectData& data, cad::CadDoc* doc) const;
    void Clear();

private:
    // A line's own entity as the records name it: its talvo items and its
    // end points (the ground levels).
    struct Drawn {
        model::EntityHandle handle = 0;
        cad::XDataList items;
        cad::Point3 start, end;
    };
    struct ItemChange {
        std::size_t item;
        cad::XValue before, after;
    };
    struct LineImage {
        model::SewerLine before, after;
        std::optional<Drawn> drawn;   // before the step, until it closes
        // What the step changed in the drawing line (known once it closed).
        bool drawingKnown = true;
        model::EntityHandle handle = 0;
        std::vector<ItemChange> items;
        // The whole group, where the step added or removed items (a typed
        // level drops the mark of the level the design placed).
        std::optional<std::pair<cad::XDataList, cad::XDataList>> group;
        std::optional<std::pair<cad::Point3, cad::Point3>> start, end;
        bool DrawingChanged() const { return !items.empty() || group || start || end; }
    };
    template <typename Row>
    struct RowImage {
        Row before, after;
    };

    static std::optional<Drawn> DrawnLine(const model::ProjectData& data, cad::CadDoc* doc, std::int32_t index);
    // What the step changed in the line's entity, from `before` to `now`.
    static void NoteDrawing(LineImage& line, const std::optional<Drawn>& now);
    static bool PutBackDrawing(const LineImage& line, cad::CadDoc* doc);

    std::map<std::int32_t, LineImage> lines_;
    std::map<std::int32_t, RowImage<model::DiaRow>> diaRows_;
    std::map<std::int32_t, RowImage<model::CanalRow>> canalRows_;
};

}  // namespace talvo::tables
