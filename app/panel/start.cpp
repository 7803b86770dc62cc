#include "app/panel/start.h"

#include <exception>
#include <stdexcept>

#include "app/panel/session.h"
#include "cad/cad.h"
#include "cad/procedures/selection_rule.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/config_file.h"
#include "model/drawing_stamps.h"
#include "model/project_marker.h"
#include "model/xdata_formats.h"

namespace talvo::app {
namespace {

constexpr std::size_t kDiaSelectItem = 10;
constexpr std::size_t kSystemItem = 11;

bool IsSewerLayer(std::string_view name) { return common::StartsWithNoCase(name, "SEWER"); }

double NumberOf(const cad::XValue& v) {
    const std::optional<double> n = v.ToNumber();
    if (!n) throw cad::TypeMismatch("Type mismatch");
    return *n;
}

// A value put in place of an item keeps the item's type.
cad::XValue AsItemOfCode(int code, double value) {
    switch (code) {
    case 1000: return cad::XValue(cad::XValue(value).ToText());
    case 1070: return cad::XValue(common::RoundToInt16(value));
    case 1071: return cad::XValue(common::RoundToInt32(value));
    default: return cad::XValue(value);
    }
}

std::vector<cad::Entity> SelectMarkers(Session& s) {
    std::vector<cad::Entity> markers = model::ProjectMarkers(*s.doc, "temp");
    s.reporter.SetStatus("Get Criteria ");
    return markers;
}

// The "title" group of a marker with item `item` in it; a marker without
// it is named, so the engineer finds the text whose data cannot be read.
cad::XDataList TitleWithItem(const cad::Entity& marker, std::size_t item) {
    cad::XDataList title = marker.GetXData("title");
    if (title.Size() <= item)
        throw std::out_of_range(title.Empty()
                                    ? "The data group \"Title\" is missing on " + model::ProjectMarkerName(marker)
                                    : "The data group \"Title\" has no item " + std::to_string(item) + " on " +
                                          model::ProjectMarkerName(marker));
    return title;
}

// Shows a failure in a message box and in the log.
void Tell(Session& s, const std::string& message) {
    s.reporter.LogMessage(message);
    s.prompter.Message(message);
}

// Dia Select and System write their value into item `item` of the "title"
// data of every project marker; a marker that cannot take it is named and
// the others still take it. Without a bound drawing (before Start, or once
// it was closed) the choice reaches no drawing, and Start shows the choice
// the drawing holds: said with the drawing that Start would bind.
void UpdateMarkers(Session& s, std::size_t item, double value, std::string_view box) {
    std::vector<cad::Entity> markers;
    try {
        s.BoundDocument();
    } catch (const std::exception& e) {
        Tell(s, std::string(e.what()) + ". The " + std::string(box) +
                    " choice is not written into any drawing: Start shows the choice that the drawing holds");
        return;
    }
    try {
        markers = SelectMarkers(s);
    } catch (const std::exception& e) {
        s.prompter.Message(e.what());
        return;
    }
    for (cad::Entity& marker : markers) {
        try {
            cad::XDataList title = TitleWithItem(marker, item);
            title.values[item] = AsItemOfCode(title.codes[item], value);
            marker.SetXData(title);
        } catch (const std::exception& e) {
            Tell(s, e.what());
        }
    }
}

// The stamp of the drawing switched to, said once: by Start's preparation
// of the drawing when it got that far, else here.
void ShowLastSetDate(Session& s) {
    if (!s.doc || s.lastSetDateReported) return;
    try {
        model::ReportLastSetDate(*s.doc, s.reporter);
    } catch (const std::exception&) {
        // The switch goes on whatever the stamp holds.
    }
}

void SwitchDocument(Session& s) {
    const std::string wanted = s.panel.Text(Control::DocumentBox);
    try {
        for (cad::CadDoc* doc : s.cad.Documents()) {
            if (doc->Name() != wanted) continue;
            s.cad.Activate(*doc);
            s.doc = doc;
        }
    } catch (const std::exception&) {
    }
    RunStart(s);
    ShowLastSetDate(s);
}

void UseTextStyleOfPackage(Session& s) {
    if (!s.doc) return;
    try {
        const std::string wanted = s.panel.Text(Control::PackageBox);
        for (const cad::TextStyleEntry& style : s.doc->TextStyles().All())
            if (common::SameName(style.Name(), wanted)) s.doc->SetActiveTextStyle(style.Name());
    } catch (const std::exception&) {
    }
}

// ConnectCad's part that the drawing host needs from the panel: the host
// always runs, and with no drawing open it starts on a new one.
void AttachToHost(Session& s) {
    s.lastSetDateReported = false;
    if (s.cad.DocumentCount() == 0) s.cad.NewDocument();
    if (s.commands.connectCad)
        s.commands.connectCad(s);
    else
        s.doc = &s.cad.ActiveDocument();
}

void ReadConfiguration(Session& s) {
    const model::ConfigLoadResult result = model::LoadConfig(s.data, s.programFolder);
    for (const std::string& line : result.log) s.reporter.LogMessage(line);
    model::PrepareProfileLayers(*s.doc, result);
}

void ReadOptionsFromMarker(Session& s) {
    const std::vector<cad::Entity> markers = SelectMarkers(s);
    if (markers.empty()) return;
    const cad::Entity& marker = markers.front();
    const cad::XDataList title = TitleWithItem(marker, kSystemItem);
    const auto number = [&](std::size_t item) {
        try {
            return NumberOf(title.values[item]);
        } catch (const std::exception&) {
            throw std::invalid_argument("Item " + std::to_string(item) + " of the data group \"Title\" on " +
                                    model::ProjectMarkerName(marker) + " is no number: \"" +
                                    title.values[item].ToText() + "\"");
        }
    };
    model::ProjectSettings& settings = s.data.Settings;
    const double diaSelect = number(kDiaSelectItem);
    const double systemValue = number(kSystemItem);
    settings.DiaSelect = diaSelect;
    std::int16_t system = 0;
    try {
        system = common::RoundToInt16(systemValue);
    } catch (const common::OverflowError&) {
        throw common::OverflowError("The System value " + common::PlainForm(systemValue) +
                                    " in the data group \"Title\" on " + model::ProjectMarkerName(marker) +
                                    " is beyond a whole number's range");
    }
    settings.SystemType = (system > 3 || system < 0) ? 0 : system;

    // Shown by choosing, which writes both values into every marker.
    const double index = common::RoundHalfEven(settings.DiaSelect - 1);
    if (!(index >= -1 && index <= 4))
        throw std::invalid_argument("The Dia Select class " + common::PlainForm(settings.DiaSelect) +
                                    " in the data group \"Title\" on " + model::ProjectMarkerName(marker) +
                                    " is not one of 0 to 5");
    s.panel.Choose(Control::DiaSelectBox, static_cast<int>(index));
    s.panel.Choose(Control::SystemBox, settings.SystemType);
}

}  // namespace

void RunStart(Session& s) {
    try {
        AttachToHost(s);
        if (!s.doc) throw cad::NoDocument();
        s.doc->SetActiveSpace(cad::ActiveSpaceKind::ModelSpace);
        ReadConfiguration(s);

        s.panel.ClearItems(Control::SewerLayerBox);
        s.panel.SetEnabled(Control::SystemBox, true);
        for (const cad::LayerEntry& layer : s.doc->Layers().All()) {
            const std::string name = layer.Name();
            if (IsSewerLayer(name)) s.panel.AddItem(Control::SewerLayerBox, name);
        }
        s.panel.ClearItems(Control::DocumentBox);
        for (const cad::CadDoc* doc : s.cad.Documents()) s.panel.AddItem(Control::DocumentBox, doc->Name());
        s.panel.SetText(Control::DocumentBox, s.cad.ActiveDocument().Name());
        s.panel.Choose(Control::SewerLayerBox, 0);

        s.panel.ApplyStartEnabling();
        s.FollowBoundDrawing();
        ReadOptionsFromMarker(s);
        s.reporter.LogMessage("Start...");
    } catch (const std::exception& e) {
        // The log says Start did not finish, and why.
        s.reporter.LogMessage(std::string("Start stopped: ") + e.what());
        s.prompter.Message(e.what());
    }
}

void HandleChoice(Session& s, Control box, int index) {
    switch (box) {
    case Control::DiaSelectBox:
        s.data.Settings.DiaSelect = index + 1;
        UpdateMarkers(s, kDiaSelectItem, s.data.Settings.DiaSelect, "Dia Select");
        break;
    case Control::SystemBox:
        s.data.Settings.SystemType = static_cast<std::int16_t>(index);
        UpdateMarkers(s, kSystemItem, s.data.Settings.SystemType, "System");
        break;
    case Control::DocumentBox: SwitchDocument(s); break;
    case Control::PackageBox: UseTextStyleOfPackage(s); break;
    default: break;  // the other boxes are only read by the commands
    }
}

void RefreshDocumentList(Session& s) {
    if (!s.doc) return;  // nothing is bound before Start
    try {
        const std::string shown = s.panel.Text(Control::DocumentBox);
        bool found = false;
        const std::vector<cad::CadDoc*> docs = s.cad.Documents();
        for (cad::CadDoc* doc : docs) {
            if (doc->Name() != shown) continue;
            s.cad.Activate(*doc);
            found = true;
        }
        if (s.panel.Box(Control::DocumentBox).items.size() != docs.size() || !found) {
            s.panel.ClearItems(Control::DocumentBox);
            for (const cad::CadDoc* doc : docs) s.panel.AddItem(Control::DocumentBox, doc->Name());
            s.panel.Choose(Control::DocumentBox, 0);
        }
    } catch (const std::exception&) {
    }
    try {
        s.doc = &s.cad.ActiveDocument();
        s.panel.SetText(Control::DocumentBox, s.doc->Name());
    } catch (const std::exception&) {
        s.doc = nullptr;
    }
}

std::string ActiveDocumentName(Session& s) { return s.doc ? s.doc->Name() : std::string(); }

}  // namespace talvo::app
