#include "cad/procedures/drawn_view.h"

#include "cad/geometry.h"
#include "cad/record_fields.h"

namespace talvo::cad {

Box3 DrawnPaperExtents(CadDoc& doc, std::size_t firstEntity, bool noted) {
    const Drawing& d = doc.drawing();
    const EntityBatchMemo::Drawn& drawn = doc.BatchMemo().drawn;
    const std::vector<EntityBatchMemo::DrawnRun>* runs = noted ? &drawn.runs : nullptr;
    if (runs && !drawn.Holds(doc)) runs = nullptr;
    Box3 box;
    BlockBoxCache blocks(d);
    std::size_t run = 0;
    const std::size_t n = d.entities.size();
    for (std::size_t i = firstEntity; i < n;) {
        if (runs) {
            while (run < runs->size() && (*runs)[run].from < i) ++run;
            if (run < runs->size() && (*runs)[run].from == i) {
                const EntityBatchMemo::DrawnRun& r = (*runs)[run++];
                if (EntityBatchMemo::Drawn::RunHolds(d, r)) {
                    box.Add(r.box);
                    i = r.to;
                    continue;
                }
            }
        }
        const Record& e = *d.entities[i++];
        if (e.erased || !InPaperSpace(e)) continue;
        if (auto b = RecordBox(e, blocks)) box.Add(*b);
    }
    return box;
}

bool ShowDrawnPaperSpace(CadDoc& doc, std::size_t firstEntity) {
    const Box3 box = DrawnPaperExtents(doc, firstEntity);
    doc.BatchMemo().drawn.Clear();
    if (box.Empty()) return false;
    doc.SetActiveSpace(ActiveSpaceKind::PaperSpace);
    doc.SetMSpace(false);
    doc.ZoomWindow(box.min, box.max);
    return true;
}

}  // namespace talvo::cad
