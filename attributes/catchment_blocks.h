#pragma once
// The two attribute blocks of the catchment commands: "CAreablock" (Region)
// and "Areablock" (Set Area), defined by the command that first inserts one
// into a drawing without it.

#include <string>
#include <string_view>

#include "cad/cad_doc.h"
#include "cad/entities/block_reference.h"

namespace talvo::attributes {

inline constexpr std::string_view kRegionBlock = "CAreablock";
inline constexpr std::string_view kAreaBlock = "Areablock";
inline constexpr std::string_view kAreaBlockLayer = "AREA-BLOCK";

void DefineRegionBlock(cad::CadDoc& doc);
void DefineAreaBlock(cad::CadDoc& doc);

// Inserts the block at rotation 0; a drawing without its definition gets it
// first (with "AREA-BLOCK" as the current layer, which stays so).
cad::BlockReference InsertCatchmentBlock(cad::CadDoc& doc, std::string_view block, const cad::Point3& at,
                                         double scale);

// Sets the attribute of that tag (trimmed, without regard to case) when the
// block has it; false otherwise.
bool SetAttribute(const cad::BlockReference& b, std::string_view tag, std::string_view value);

}  // namespace talvo::attributes
