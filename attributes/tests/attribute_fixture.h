/*
 * Sets up what a command test needs and reads back what the command left in the drawing. A Bench
 * either makes its own drawing with layers and standard blocks, or wraps one already open. Tests
 * add lines, texts and outlines, hand Context() to a command, then inspect the result through On,
 * Markers, LineItem and AttributeText. The reporter, prompter, esc poll and project data live in
 * the Bench, so successive commands on one Bench share them.
 */
#pragma once
// A small drawing with the services around it, for the commands' tests.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "attributes/attribute_context.h"
#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/standard_blocks.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "common/text.h"
#include "model/project_data.h"
#include "model/xdata_formats.h"

namespace talvo::attributes::testing {

// The order of the members matters: app comes before doc because the first constructor calls
// app.NewDocument() while initialising doc.
struct Bench {
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::ScriptedEscPoll esc;
    model::ProjectData data;

    explicit Bench(std::int64_t escAtPoll = 0) : doc(&app.NewDocument()), esc(escAtPoll) {
        for (const char* l : {"SEWER", "ERROR", "GELV", "ELEVATION", "area", "Density", "AREA-DENSITY",
                              "Area-pline", "DENSITY", "Package"})
            doc->Layers().Add(l);
        cad::DefineStandardBlocks(*doc);
    }
    // Adds no layers or blocks. The drawing stays the caller's and must remain open while the
    // Bench is in use.
    explicit Bench(cad::CadDoc& opened) : doc(&opened) {}

    AttributeContext Context() { return {app, *doc, "SEWER", reporter, prompter, esc, data}; }

    cad::Line Line(cad::Point3 a, cad::Point3 b, const std::string& layer = "SEWER") {
        // Runs for layers that already exist too, SEWER among them, so callers may name a layer
        // without preparing it.
        doc->Layers().Add(layer);
        cad::Line l = doc->ModelSpace().AddLine(a, b);
        l.SetLayer(layer);
        return l;
    }
    // A network line as Edit and Match leave it: link data with its
    // address, design data with every item 0.
    cad::Line NetworkLine(cad::Point3 a, cad::Point3 b, int address, const std::string& layer = "SEWER") {
        cad::Line l = Line(a, b, layer);
        // Group code 1070 holds a 16-bit integer, so an address must stay within 32767.
        l.SetXData({1001, 1070}, {cad::XValue(model::kLinkApp), cad::XValue(std::int16_t(address))});
        l.SetXData(model::DefaultLineXData(address));
        return l;
    }
    cad::Text Text(const std::string& s, cad::Point3 at, const std::string& layer, double height = 1) {
        doc->Layers().Add(layer);
        cad::Text t = doc->ModelSpace().AddText(s, at, height);
        t.SetLayer(layer);
        return t;
    }
    // A closed outline through the points, as an LWPOLYLINE.
    cad::Entity Outline(const std::vector<std::pair<double, double>>& pts, const std::string& layer) {
        // The polyline takes its points flattened: (0,0), (10,0) becomes 0, 0, 10, 0.
        std::vector<double> xy;
        for (auto [x, y] : pts) {
            xy.push_back(x);
            xy.push_back(y);
        }
        cad::LWPolyline p = doc->ModelSpace().AddLightWeightPolyline(xy);
        p.SetClosed(true);
        p.SetLayer(layer);
        return p;
    }

    std::vector<cad::Entity> On(const std::string& type, const std::string& layer) {
        std::vector<cad::Entity> out;
        for (const cad::Entity& e : doc->ModelSpace().Entities())
            if (e.Type() == type && common::SameName(e.Layer(), layer)) out.push_back(e);
        return out;
    }
    // Error markers by code: how many of each.
    std::map<int, int> Markers() {
        // The colour of a LINE on the ERROR layer serves as the marker's code.
        std::map<int, int> out;
        for (const cad::Entity& l : On("LINE", "ERROR")) ++out[l.Color()];
        return out;
    }
};

// Item 0 is the application name, so k = 1 is the first data item. A group that is too short and a
// value that is not a number both give -999.
inline double LineItem(const cad::Entity& l, int k) {
    const cad::XDataList g = l.GetXData(model::kLineApp);
    return g.Size() > static_cast<std::size_t>(k) ? g.values[k].ToNumber().value_or(-999) : -999;
}

inline std::string AttributeText(const cad::BlockReference& b, const std::string& tag) {
    for (const cad::Attribute& a : b.GetAttributes())
        if (common::SameName(common::Trim(a.TagString()), tag)) return a.TextString();
    return "<none>";
}

}  // namespace talvo::attributes::testing
