#pragma once
// A fixture's way round the drawing's views: an entity's record, edited as a
// file could hold it (a damaged value, a field no setter writes). The
// drawing hears nothing of such an edit, so a fixture makes it before
// anything made from the drawing is kept (an index, a picture, a lookup).

#include "cad/entities/entity.h"

namespace talvo::testing {

inline cad::Record& RawRecord(const cad::Entity& e) { return const_cast<cad::Record&>(*e.record()); }

}  // namespace talvo::testing
