#pragma once
// The outlet blocks ("Endblock") of a drawing, where the engineer marks the
// network's outlets: the load keeps their places, so that a design can tell
// a line that ends at an outlet from one that ends short of its junction.

#include <vector>

#include "cad/cad_doc.h"
#include "cad/procedures/standard_blocks.h"
#include "model/project_data.h"

namespace talvo::model {

// The insertion point of every "Endblock" reference, rounded as the loader
// rounds a line's ends, in drawing order.
std::vector<PlanXY> ReadOutletBlocks(cad::CadDoc& doc);

// Whether an outlet block stands at (x, y), a line's end as the records
// hold it (within 0.1 in x and in y, as lines join).
bool OutletBlockAt(const ProjectData& data, float x, float y);

}  // namespace talvo::model
