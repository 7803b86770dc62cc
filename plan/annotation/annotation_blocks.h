#pragma once
// The blocks the annotation commands insert, as they define them in a
// drawing that lacks them. Each definition is made only when the drawing
// has no block of that name: an engineer's own definition is used as it is,
// and is never filled a second time.

#include <string_view>

#include "cad/cad_doc.h"

namespace talvo::annotation {

// Set Data: station blocks and the outfall block.
inline constexpr std::string_view kStationBlock = "st";
inline constexpr std::string_view kCanalStationBlock = "st1";
inline constexpr std::string_view kOutfallBlock = "IN-OUT";
// Direct: flow arrow and manhole marker.
inline constexpr std::string_view kArrowBlock = "swd";
inline constexpr std::string_view kManholeBlock = "MHB";
// DS Block: the design-data label (Start defines it).
inline constexpr std::string_view kDesignLabelBlock = "sw";
// The lateral name block.
inline constexpr std::string_view kLateralBlock = "Latblock";
// SetDataBlock: pipe and manhole result labels.
inline constexpr std::string_view kPipeLabelBlock = "SW-Out";
inline constexpr std::string_view kManholeLabelBlock = "MH-OUT";

// "IN-OUT", "st1" and "st", those of the three that are missing.
void DefineSetDataBlocks(cad::CadDoc& doc);
// "swd" (a triangle along +X) and "MHB" (empty), those missing.
void DefineDirectBlocks(cad::CadDoc& doc);
// "Latblock": the attribute "LatralName" and two circles.
void DefineLatblock(cad::CadDoc& doc);
// "SW-Out" and "MH-OUT", those missing.
void DefineResultLabelBlocks(cad::CadDoc& doc);

}  // namespace talvo::annotation
