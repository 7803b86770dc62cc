#pragma once
// A small drawing with the services around it, for the commands' tests.

#include <string>
#include <utility>
#include <vector>

#include "attributes/attribute_context.h"
#include "test_support/drawing_fixture.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/text.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::attributes::testing {

// The capture commands' drawing bench with the layers these commands use.
struct Bench : capture::testing::DrawingBench {
    explicit Bench(std::int64_t escAtPoll = 0) : DrawingBench(escAtPoll) {
        for (const char* l : {"GELV", "ELEVATION", "area", "Density", "AREA-DENSITY", "Area-pline", "DENSITY",
                              "Package"})
            doc->Layers().Add(l);
    }
    explicit Bench(cad::CadDoc& opened) : DrawingBench(opened) {}

    // A network line as Edit and Match leave it: link data with its
    // address, design data with every item 0.
    cad::Line NetworkLine(cad::Point3 a, cad::Point3 b, int address, const std::string& layer = "SEWER") {
        cad::Line l = Line(a, b, layer);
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
};

// A record's tags and those of its sub-records, as text.
inline std::vector<std::pair<int, std::string>> TagsOf(const cad::Record& r) {
    std::vector<std::pair<int, std::string>> out;
    for (std::size_t i = 0; i < r.tags.size(); ++i) out.emplace_back(r.tags[i].code, std::string(r.tags[i].value()));
    for (const cad::Record& sub : r.subs)
        for (auto& t : TagsOf(sub)) out.push_back(std::move(t));
    return out;
}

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
