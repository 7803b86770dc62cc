#pragma once
// Construction packages: Set Package gives every line of the sewer layer
// the code of the package polygon (on layer "Package", with its "PACK="
// text) that holds its midpoint, as the line's "PACKAGE" group, written
// once every outline is done (a stop leaves every line's package as it
// was); ">>" lists the codes found for the panel's package chooser.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_context.h"
#include "attributes/plan_lookup.h"

namespace talvo::attributes {

inline constexpr std::string_view kPackageLayer = "Package";
inline constexpr int kPackageItems = 20;

// The code of a package text: what follows its first "=", unchanged, when
// the text begins with "PACK=" in any case; nullopt for any other text.
std::optional<std::string> PackageCode(std::string_view text);

// The "Set Package" button. `way`: how the polygons find their texts and
// the markers their lines (PerQuestion asks the drawing each time, for
// comparison).
CommandOutcome AssignPackagesFromPolygons(AttributeContext& ctx, LookupWay way = LookupWay::Shared);

// What ">>" hands the chooser: "All" then each code once, in the order
// met; `complete` when the scan reached its end (the chooser is enabled
// only then). Entry 0 is the one to select.
struct PackageList {
    std::vector<std::string> entries;
    bool complete = false;
};
// The ">>" button. Also sets the path count to 1.
PackageList ScanPackages(AttributeContext& ctx);

}  // namespace talvo::attributes
