#include "cad/procedures/drawn_view.h"

#include "cad/geometry.h"
#include "cad/record_fields.h"

namespace talvo::cad {

bool ShowDrawnPaperSpace(CadDoc& doc, std::size_t firstEntity) {
    const Drawing& d = doc.drawing();
    Box3 box;
    BlockBoxCache blocks(d);
    for (std::size_t i = firstEntity; i < d.entities.size(); ++i) {
        const Record& e = *d.entities[i];
        if (e.erased || !InPaperSpace(e)) continue;
        if (auto b = RecordBox(e, blocks)) box.Add(*b);
    }
    if (box.Empty()) return false;
    doc.SetActiveSpace(ActiveSpaceKind::PaperSpace);
    doc.SetMSpace(false);
    doc.ZoomWindow(box.min, box.max);
    return true;
}

}  // namespace talvo::cad
