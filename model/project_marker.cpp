#include "model/project_marker.h"

#include "cad/entities/text.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/command_helpers.h"
#include "model/xdata_formats.h"

namespace talvo::model {

bool IsProjectMarker(const cad::Entity& e) {
    return e && e.Type() == "TEXT" && common::SameName(e.Layer(), kTableLayer) &&
           common::SameName(cad::Text(e).TextString(), kMarkerText);
}

std::vector<cad::Entity> ProjectMarkers(cad::CadDoc& doc, std::string_view setName) {
    std::vector<cad::Entity> out;
    for (cad::Entity& e : SelectAll(doc, setName, TypeOn("TEXT", kTableLayer)))
        if (IsProjectMarker(e)) out.push_back(std::move(e));
    return out;
}

cad::Entity FindProjectMarker(cad::CadDoc& doc, std::string_view setName) {
    for (const cad::Entity& e : SelectAll(doc, setName, TypeOn("TEXT", kTableLayer)))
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
