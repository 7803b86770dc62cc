#include "model/project_marker.h"

#include "cad/entities/text.h"
#include "cad/procedures/selection_rule.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/command_helpers.h"
#include "model/xdata_formats.h"

namespace talvo::model {

bool IsProjectMarker(const cad::Entity& e) {
    return e && e.Type() == "TEXT" && common::SameName(e.Layer(), kTableLayer) &&
           common::SameName(cad::Text(e).TextString(), kMarkerText);
}

namespace {

// The texts of the marker's layer, through the named set, which stays in
// the drawing as the CAD selections do (the next user of the name makes it
// again).
std::vector<cad::Entity> TextsOfMarkerLayer(cad::CadDoc& doc, std::string_view setName) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, setName);
    set.Select(cad::SelectMode::All, TypeOn("TEXT", kTableLayer));
    return set.Entities();
}

}  // namespace

std::vector<cad::Entity> ProjectMarkers(cad::CadDoc& doc, std::string_view setName) {
    std::vector<cad::Entity> out;
    for (cad::Entity& e : TextsOfMarkerLayer(doc, setName))
        if (IsProjectMarker(e)) out.push_back(std::move(e));
    return out;
}

cad::Entity FindProjectMarker(cad::CadDoc& doc, std::string_view setName) {
    for (const cad::Entity& e : TextsOfMarkerLayer(doc, setName))
        if (IsProjectMarker(e)) return e;
    return {};
}

std::string ProjectMarkerName(const cad::Entity& marker) {
    const cad::Text text(marker);
    const cad::Point3 at = text.InsertionPoint();
    return "the project marker \"" + text.TextString() + "\" at (" + common::PlainForm(at.x) + ", " +
           common::PlainForm(at.y) + ")";
}

}  // namespace talvo::model
