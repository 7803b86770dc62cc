#pragma once
// XData written on many entities by one command through one group.

#include "cad/cad_doc.h"
#include "cad/entities/entity.h"
#include "cad/xdata.h"

namespace talvo::cad {

// As e.SetXData(data), but through `group` (see XDataGroup::Write), which
// registers the application once for all the entities it writes on.
inline void SetXDataThrough(Entity& e, XDataGroup& group, const XDataList& data) { e.SetXData(group, data); }

}  // namespace talvo::cad
