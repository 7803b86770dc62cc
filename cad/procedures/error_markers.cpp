#include "cad/procedures/error_markers.h"

#include <string>

#include "cad/procedures/selection_rule.h"

namespace talvo::cad {

std::size_t ClearErrorMarkers(CadDoc& doc, Prompter& prompter) {
    try {
        SelectionSet ss = MakeSelectionSet(doc, kNetworkSetName);
        ss.Select(SelectMode::All, {{0, "LINE"}, {8, std::string(kErrorLayer)}});
        ss.Select(SelectMode::All, {{0, "CIRCLE"}, {8, std::string(kErrorLayer)}});
        const std::size_t count = ss.Count();
        if (count > 0) ss.Erase();
        return count;
    } catch (const std::exception& e) {
        prompter.Message(e.what());
        return 0;
    }
}

void MarkError(CadDoc& doc, const Point3& basePoint, const Point3& point, int code,
               std::string_view message, Reporter& reporter) {
    Line marker;
    try {
        marker = doc.ModelSpace().AddLine(basePoint, point);
        marker.SetLayer(kErrorLayer);
        marker.SetColor(code);
    } catch (const std::exception&) {
        // A marker on the wrong layer or in the wrong colour would never be
        // cleared and would name the wrong fault: take it away again.
        if (marker) {
            try {
                marker.Erase();
            } catch (const std::exception&) {
            }
        }
        return;
    }
    if (!message.empty()) reporter.LogMessage(message);
}

}  // namespace talvo::cad
