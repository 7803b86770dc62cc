/*
 * Finds the box of the paper-space entities from a given index on and zooms paper space to it.
 * Boxes noted earlier for runs of entities save measuring them again, provided the blocks and text
 * styles they rest on still measure the same and the run's records are unedited; otherwise the
 * entities are measured one by one. Showing the result also uses up the notes.
 */
#include "cad/procedures/drawn_view.h"

#include <cstring>

#include "cad/geometry.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

// Compares representations, not values: 0.0 and -0.0 differ, while a NaN matches an identical NaN.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Point3& a, const Point3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

}  // namespace

// Surely so when the drawing has changed since in named entities only
// (blocks and tables change unnamed), else as they give it now.
bool DrawnNotesHold(const CadDoc& doc, const EntityBatchMemo::Drawn& drawn) {
    if (doc.EntitiesChangedSince(drawn.revision, 0)) return true;
    const Drawing& d = doc.drawing();
    BlockBoxCache now(d);
    for (const EntityBatchMemo::DrawnBlock& b : drawn.blocks) {
        const std::optional<Box3> box = now.Get(b.name);
        // A box on one side only means a change. Past this test both exist or neither does, so
        // b.box can be dereferenced below.
        if (box.has_value() != b.box.has_value() || !SameBits(now.Base(b.name), b.base)) return false;
        if (box && (!SameBits(box->min, b.box->min) || !SameBits(box->max, b.box->max))) return false;
    }
    for (const auto& [style, width] : drawn.styleWidths)
        if (!SameBits(now.StyleWidth(style), width)) return false;
    return true;
}

// An edit splits the packed tags.
bool DrawnAsMade(const Record& r) {
    if (r.erased || !r.tags.IsPacked()) return false;
    for (const Record& sub : r.subs)
        if (sub.erased || !sub.tags.IsPacked()) return false;
    return true;
}

Box3 DrawnPaperExtents(CadDoc& doc, std::size_t firstEntity, bool noted) {
    const Drawing& d = doc.drawing();
    const EntityBatchMemo::Drawn& drawn = doc.BatchMemo().drawn;
    const std::vector<EntityBatchMemo::DrawnRun>* runs = noted ? &drawn.runs : nullptr;
    if (runs && !DrawnNotesHold(doc, drawn)) runs = nullptr;
    Box3 box;
    BlockBoxCache blocks(d);
    std::size_t run = 0;
    const std::size_t n = d.entities.size();
    for (std::size_t i = firstEntity; i < n;) {
        if (runs) {
            while (run < runs->size() && (*runs)[run].from < i) ++run;
            if (run < runs->size() && (*runs)[run].from == i) {
                const EntityBatchMemo::DrawnRun& r = (*runs)[run++];
                // A run is half-open: from 10 to 14 covers entities 10 to 13, and the loop resumes
                // at 14. The bound is tested first because the last entity is read at r.to - 1.
                bool holds = r.to <= n && d.entities[r.from].get() == r.first && d.entities[r.to - 1].get() == r.last;
                for (std::size_t k = r.from; holds && k < r.to; ++k) holds = DrawnAsMade(*d.entities[k]);
                if (holds) {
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
    // Cleared only after the extents have read the notes, and even when the box turns out empty.
    doc.BatchMemo().drawn.Clear();
    if (box.Empty()) return false;
    doc.SetActiveSpace(ActiveSpaceKind::PaperSpace);
    doc.SetMSpace(false);
    doc.ZoomWindow(box.min, box.max);
    return true;
}

}  // namespace talvo::cad
