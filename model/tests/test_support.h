#pragma once
// Small drawings for the model's tests: a prepared network built with the
// drawing host, and the ezdxf-written fixture.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "model/xdata_formats.h"
#include "test_support/scratch_dir.h"

namespace talvo::model::testing {

inline std::filesystem::path TempDir(const std::string& name) {
    return ::talvo::scratch::Dir(name);
}

inline int RunPython(const std::string& args) {
    return std::system((std::string(TALVO_PYTHON) + " " + args).c_str());
}

inline std::string FixtureScript(const std::string& name) {
    return std::string(TALVO_SOURCE_DIR) + "/model/tests/fixtures/" + name;
}

inline cad::XDataList Group(std::string_view app, std::vector<std::pair<int, cad::XValue>> items) {
    cad::XDataList g;
    g.codes.push_back(1001);
    g.values.emplace_back(std::string(app));
    for (auto& [code, v] : items) {
        g.codes.push_back(code);
        g.values.push_back(std::move(v));
    }
    return g;
}

inline cad::XDataList Reals(std::string_view app, std::vector<double> values) {
    std::vector<std::pair<int, cad::XValue>> items;
    for (double v : values) items.emplace_back(1040, v);
    return Group(app, std::move(items));
}

// A network line as Match leaves it: "talvo" from `record`, "DOR" with its
// address, links and branch number.
inline cad::Line AddNetworkLine(cad::CadDoc& doc, cad::Point3 start, cad::Point3 end, const SewerLine& record,
                                std::vector<double> dor, std::string_view layer = "sewer") {
    cad::Line line = doc.ModelSpace().AddLine(start, end);
    doc.Layers().Add(layer);
    line.SetLayer(layer);
    line.SetXData(LineXDataFromRecord(record));
    line.SetXData(Reals("DOR", std::move(dor)));
    return line;
}

inline void SetPackage(cad::Entity e, std::string code) {
    e.SetXData(Group("PACKAGE", {{1000, cad::XValue(std::move(code))}}));
}

}  // namespace talvo::model::testing
