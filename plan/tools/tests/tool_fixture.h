/*
 * Builds lines, texts and records in a test drawing so that a test can run a plan tool on them and
 * read back what it left. Net draws a line with both its data groups; SetLink, SetLinkText and
 * SetDesign then change one item by reading the group, editing it and writing it back. Records
 * fills the project data from lines already drawn, while Inserts, Texts and AttributeOf read
 * results out of the drawing.
 */
#pragma once
// A small drawing with network lines as Edit and Match leave them, and the
// services around it, for the plan tools' tests.

#include <string>
#include <vector>

#include "cad/entities/block_reference.h"
#include "cad/entities/text.h"
#include "capture/drawing_access.h"
#include "test_support/drawing_fixture.h"
#include "model/xdata_formats.h"
#include "plan/tools/tool_context.h"

namespace talvo::plan::testing {

struct ToolBench : capture::testing::DrawingBench {
    explicit ToolBench(std::int64_t escAtPoll = 0) : DrawingBench(escAtPoll) {}

    ToolContext Ctx() { return Context(); }

    // A line with design data (manhole names up/down) and link data (its address).
    cad::Line Net(cad::Point3 a, cad::Point3 b, int address, const std::string& up = "", const std::string& down = "",
                  const std::string& layer = "SEWER") {
        cad::Line l = Line(a, b, layer);
        cad::XDataList design = model::DefaultLineXData(address);
        // An empty name leaves the default in item 1 or 2. The two groups go under different
        // application names, "talvo" and "DOR", so the second SetXData adds to the first.
        if (!up.empty()) capture::SetItemText(design, 1, up);
        if (!down.empty()) capture::SetItemText(design, 2, down);
        l.SetXData(design);
        l.SetXData(capture::DefaultLinkXData(address));
        return l;
    }
    // Counted as UpdateDrawing reads them, item 1 is the line's own address, 2 its downstream line
    // and 3 its main upstream line.
    static void SetLink(cad::Entity l, int k, double v) {
        cad::XDataList dor = l.GetXData("DOR");
        capture::SetItemNumber(dor, k, v);
        l.SetXData(dor);
    }
    static void SetLinkText(cad::Entity l, int k, const std::string& v) {
        cad::XDataList dor = l.GetXData("DOR");
        capture::SetItemText(dor, k, v);
        l.SetXData(dor);
    }
    static void SetDesign(cad::Entity l, int k, double v) {
        cad::XDataList g = l.GetXData("talvo");
        capture::SetItemNumber(g, k, v);
        l.SetXData(g);
    }
    // The project marker with a sheet index of seven values.
    cad::Text Marker(std::vector<double> sheetIndex, const std::string& text = "BRIMA") {
        doc->Layers().Add("BRIMA");
        cad::Text t = doc->ModelSpace().AddText(text, {0, 0, 0}, 1);
        t.SetLayer("BRIMA");
        cad::XDataList g = model::XDataGroup("Sheetindex");
        for (double v : sheetIndex) model::AddItem(g, 1040, cad::XValue(v));
        t.SetXData(g);
        return t;
    }
    // Loaded records for the lines 1..n, as Get Data would pair them.
    void Records(const std::vector<cad::Line>& lines) {
        data.AllocateLines(static_cast<std::int32_t>(lines.size()), static_cast<std::int32_t>(lines.size()));
        data.LineCount = static_cast<std::int32_t>(lines.size());
        // Entry 0 is not written: with two lines, entries 1 and 2 hold their handles.
        for (std::size_t i = 0; i < lines.size(); ++i) data.LineEntities[i + 1] = lines[i].Handle();
    }
    cad::Text Text(const std::string& s, cad::Point3 at, const std::string& layer) {
        doc->Layers().Add(layer);
        cad::Text t = doc->ModelSpace().AddText(s, at, 1);
        t.SetLayer(layer);
        return t;
    }
    std::vector<cad::BlockReference> Inserts(const std::string& block) {
        std::vector<cad::BlockReference> out;
        // The type is tested first, so a BlockReference is built only over an INSERT.
        for (const cad::Entity& e : doc->ModelSpace().Entities())
            if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), block)) out.emplace_back(e);
        return out;
    }
    std::vector<std::string> Texts(const std::string& layer) {
        std::vector<std::string> out;
        for (const cad::Entity& e : On("TEXT", layer)) out.push_back(cad::Text(e).TextString());
        return out;
    }
};

// A missing tag gives "?", which a test can tell from an attribute that is present but empty. Only
// the tag is trimmed, not the value.
inline std::string AttributeOf(const cad::BlockReference& b, const std::string& tag) {
    for (const cad::Attribute& a : b.GetAttributes())
        if (common::SameName(common::Trim(a.TagString()), tag)) return a.TextString();
    return "?";
}

}  // namespace talvo::plan::testing
