#pragma once
// The view a command leaves after it drew into paper space: paper space,
// zoomed to what it drew, so that the plan window shows the new sheets.

#include <cstddef>

#include "cad/cad_doc.h"

namespace talvo::cad {

// Extents of the live paper-space entities from position `firstEntity` of
// the drawing's entities on; an empty box when none has any. `noted`: the
// boxes the entity batches noted as they made their entities are taken
// where those entities are still as made (see EntityBatchMemo::Drawn), the
// others read; false: every entity is read. Both give the same box.
Box3 DrawnPaperExtents(CadDoc& doc, std::size_t firstEntity, bool noted = true);

// Whether the boxes the batches noted still hold: the blocks and styles
// they took from give what they gave, and a record of theirs is as made
// (neither erased nor edited, nor its attributes).
bool DrawnNotesHold(const CadDoc& doc, const EntityBatchMemo::Drawn& drawn);
bool DrawnAsMade(const Record& record);

// Makes paper space the active space and zooms to DrawnPaperExtents. False,
// with the view as it was, when none of those entities has extents. The
// batches' notes are let go of.
bool ShowDrawnPaperSpace(CadDoc& doc, std::size_t firstEntity);

}  // namespace talvo::cad
