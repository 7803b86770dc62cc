#pragma once
// "DS Block": a design-data label (block "SW") at the midpoint of every
// network line of one colour, turned to read along the line, its attributes
// filled with the line's number, size, slope, length, flow, velocity,
// times, intensity, coefficients, areas and water depth. The colour is the
// number typed in the panel's "Value :" box; the labels of that colour that
// earlier runs placed go first, but for those of the lines of other
// packages after a load of one package.

#include <optional>
#include <string>
#include <string_view>

#include "model/project_data.h"
#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation {

// The text written into the attribute of `upperTag` for line i, or nothing
// for a tag the label does not fill. "CA" of a line without catchment area
// upstream is nothing too: the mean coefficient has no value there.
std::optional<std::string> DesignLabelValue(const model::ProjectData& d, std::int32_t i, std::string_view upperTag);

// `valueText` is the text of the "Value :" box. A drawing without the block
// "SW" gets a message and is left as it was.
CommandOutcome DsBlock(AnnotationContext& ctx, std::string_view valueText);

}  // namespace talvo::annotation
