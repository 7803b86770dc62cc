#include "project/marker_writer.h"

#include <exception>
#include <stdexcept>

#include "cad/cad_errors.h"
#include "cad/procedures/selection_rule.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/command_helpers.h"
#include "model/network_line_name.h"
#include "model/project_marker.h"
#include "model/xdata_formats.h"

namespace talvo::project {
namespace {

// The settings of one group: items 1..n in drawing order.
struct GroupValues {
    const char* application;
    std::vector<cad::XValue> items;
};

std::vector<cad::XValue> RainItems(const model::RainData& r) {
    return {r.ReturnPeriod, r.MinTc, r.A1, r.B1, r.C1, r.IntTc, r.A2, r.B2, r.C2};
}

std::vector<cad::XValue> CurveItems(std::int16_t formula, const model::IntensityCurve& c) {
    return {static_cast<double>(formula), c.T1, c.I1, c.T2, c.I2, c.T3, c.I3};
}

// The six groups `update1` rewrites, in its order ("Sheetindex" is not one).
std::vector<GroupValues> SettingGroups(const model::ProjectSettings& s) {
    std::vector<cad::XValue> titles;
    for (int i = 1; i <= 7; ++i) titles.emplace_back(s.Titles[i]);
    return {
        {"Criteria", {s.InletTime, s.AreaCoef, s.CValue}},
        {"talvo", RainItems(s.Rain1)},
        {"talvo2", RainItems(s.Rain2)},
        {"curve1", CurveItems(s.IntensityFormula, s.Curve1)},
        {"curve2", CurveItems(s.IntensityFormula, s.Curve2)},
        {"Title", titles},
    };
}

// A setting's value in the form an existing item's code holds.
cad::XValue FitToCode(const cad::XValue& v, int code, std::string_view application) {
    switch (code) {
        case 1000:
            return v.IsText() ? v : cad::XValue(common::PlainForm(v.AsReal()));
        case 1040:
        case 1041:
        case 1042:
            return v.IsText() ? cad::XValue(common::ReadLeadingNumber(v.AsText())) : v;
        case 1070:
            return cad::XValue(common::RoundToInt16(v.IsText() ? common::ReadLeadingNumber(v.AsText()) : v.AsReal()));
        case 1071:
            return cad::XValue(common::RoundToInt32(v.IsText() ? common::ReadLeadingNumber(v.AsText()) : v.AsReal()));
        default:
            throw std::runtime_error("The data group \"" + std::string(application) + "\" holds an item of code " +
                                     std::to_string(code) + " where a setting belongs");
    }
}

// The marker's position as `setacad` placed it.
cad::Point3 MarkerPosition(const cad::Text& text) {
    return text.Alignment() == cad::TextAlignment::Left ? text.InsertionPoint() : text.TextAlignmentPoint();
}

// The six groups of one marker with the settings in place; throws when a
// group or item is missing, so nothing of the marker is written.
std::vector<cad::XDataList> RewrittenGroups(const cad::Entity& marker, const model::ProjectSettings& s) {
    std::vector<cad::XDataList> out;
    for (const GroupValues& g : SettingGroups(s)) {
        cad::XDataList list = marker.GetXData(g.application);
        if (list.Empty())
            throw std::runtime_error("The data group \"" + std::string(g.application) + "\" is missing");
        if (list.Size() < g.items.size() + 1)
            throw std::runtime_error("The data group \"" + std::string(g.application) + "\" has too few items");
        for (std::size_t i = 0; i < g.items.size(); ++i)
            list.values[i + 1] = FitToCode(g.items[i], list.codes[i + 1], g.application);
        out.push_back(std::move(list));
    }
    return out;
}

// Writes the groups; when one cannot be written, those already written get
// their old contents back, so the marker is never left half rewritten.
void WriteGroupsWhole(cad::Entity marker, const std::vector<cad::XDataList>& groups) {
    std::vector<cad::XDataList> old;
    for (const cad::XDataList& g : groups) old.push_back(marker.GetXData(g.values.at(0).ToText()));
    std::size_t written = 0;
    try {
        for (; written < groups.size(); ++written) marker.SetXData(groups[written]);
    } catch (...) {
        for (std::size_t i = 0; i < written; ++i) marker.SetXData(old[i]);
        throw;
    }
}

}  // namespace

std::vector<cad::XDataList> ProjectMarkerGroups(const model::ProjectSettings& s) {
    std::vector<cad::XDataList> groups = model::ProjectXDataGroups(s);
    // The panel keeps its two choices in these fillers; `DiaSelect` is read
    // back from "Title" 10 or "Sheetindex" 10 (readers differ), `SystemType`
    // from "Title" 11.
    for (cad::XDataList& g : groups) {
        const std::string app = g.values.at(0).ToText();
        if (app == "Title") {
            g.values.at(10) = cad::XValue(s.DiaSelect);
            g.values.at(11) = cad::XValue(static_cast<double>(s.SystemType));
        } else if (app == "Sheetindex") {
            g.values.at(10) = cad::XValue(s.DiaSelect);
        }
    }
    return groups;
}

bool update1(cad::CadDoc& doc, model::ProjectData& data, cad::Reporter& reporter, cad::EscPoll& esc,
             cad::Prompter& prompter) {
    esc.Open();
    std::vector<cad::Entity> markers;
    try {
        markers = model::ProjectMarkers(doc, "temp");
    } catch (const std::exception& e) {
        prompter.Message(e.what());
        return true;
    }
    reporter.SetStatus("Get Criteria ");
    reporter.LogMessage("Get Criteria ");
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const cad::Entity& marker = markers[k];
        if (esc.EscPressed()) {
            // Said once, as every command's stop: the marker written next
            // (setacad) holds every setting, at the base point as it stands.
            reporter.ShowCancelled();
            const std::string where = "at marker " + std::to_string(k + 1) + " of " + std::to_string(markers.size());
            reporter.LogMessage(model::CancelText(
                "Project", "in its marker pass " + where + ": " +
                               (k > 0 ? "the markers before it hold the settings; " : std::string()) +
                               "the project marker is written anew with every setting at " +
                               model::PlanPointText({data.BasePoint[0], data.BasePoint[1], 0})));
            return false;
        }
        try {
            const cad::Point3 at = MarkerPosition(cad::Text(marker));
            data.BasePoint = {at.x, at.y, at.z};
            WriteGroupsWhole(marker, RewrittenGroups(marker, data.Settings));
        } catch (const std::exception& e) {
            prompter.Message(std::string(e.what()) + " on " + model::ProjectMarkerName(marker));
        }
    }
    return true;
}

bool setacad(cad::CadDoc& doc, const model::ProjectData& data, cad::Prompter& prompter) {
    cad::Text marker;
    try {
        const std::vector<cad::Entity> old = model::ProjectMarkers(doc, "TEST3");
        doc.Layers().Add(model::kTableLayer);
        const cad::Point3 base{data.BasePoint[0], data.BasePoint[1], data.BasePoint[2]};
        marker = doc.ModelSpace().AddText(model::kMarkerText, base, kMarkerHeight);
        marker.SetLayer(model::kTableLayer);
        marker.SetAlignment(cad::TextAlignment::Middle);
        marker.SetTextAlignmentPoint(base);
        // What other applications keep on the marker comes along (an R12
        // drawing keeps its stamps there); the settings' groups are then
        // written over their old copies.
        if (!old.empty()) marker.CopyXDataFrom(old.front());
        for (const cad::XDataList& group : ProjectMarkerGroups(data.Settings)) marker.SetXData(group);
        for (cad::Entity e : old) e.Erase();
        return true;
    } catch (const std::exception& e) {
        if (marker && !marker.Erased()) marker.Erase();
        prompter.Message(e.what());
        return false;
    }
}

}  // namespace talvo::project
