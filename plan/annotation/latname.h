#pragma once
// "Latname": the block "Latblock" by which the engineer names a lateral
// where it starts. The lateral naming reads its "LatralName" attribute; the
// button makes sure the drawing defines the block, so that the engineer can
// insert it by name.

#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation {

// Defines "Latblock" when the drawing lacks it and says in the log whether
// it was made or was there already.
CommandOutcome Latname(AnnotationContext& ctx);

}  // namespace talvo::annotation
