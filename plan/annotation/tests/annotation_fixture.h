/*
 * Builds a small network both as drawing lines and as loaded records, so an annotation command can
 * run without a capture or a solve before it. AddLine draws a line and fills its record and its
 * drawing handle under one index, Join links two such lines, and Context hands the command the
 * drawing, the services and these records. Afterwards the tests read the drawing back through
 * Inserts, Texts and Attr. A line must be added before its index goes to Join or LineOf.
 */
#pragma once
// A small designed network straight as records and drawing lines, with the
// services around it, for the annotation commands' tests.

#include <cmath>
#include <string>
#include <vector>

#include "cad/entities/block_reference.h"
#include "cad/entities/text.h"
#include "test_support/drawing_fixture.h"
#include "common/text.h"
#include "model/xdata_formats.h"
#include "plan/annotation/annotation_drawing.h"

namespace talvo::annotation::testing {

struct Net : capture::testing::DrawingBench {
    explicit Net(std::int64_t escAtPoll = 0) : DrawingBench(escAtPoll) {
        data.AllocateLines(0, 0);
        data.LineCount = 0;
        // Its records are the design, as after Solve.
        data.DesignSinceLoad = true;
    }

    AnnotationContext Context() { return {app, *doc, "SEWER", reporter, prompter, esc, data}; }

    // A loaded line from a to b: its drawing line with its data, and its
    // records (upstream name, downstream name, diameter, slope, levels).
    int AddLine(cad::Point3 a, cad::Point3 b, const std::string& st1, const std::string& st2) {
        // Lines count from 1 and slot 0 stays unused, so each list needs i + 1 elements for index
        // i to exist.
        const int i = ++data.LineCount;
        data.SewerLines.resize(i + 1);
        data.LineResults.resize(i + 1);
        data.LineLinks.resize(i + 1);
        data.LineEntities.resize(i + 1);
        // Taken after the resize, which may move the elements; a reference a test holds from
        // before another AddLine must not be used again.
        model::SewerLine& s = data.SewerLines[i];
        s.St1 = st1;
        s.St2 = st2;
        s.LatName = "MAIN";
        s.Conduit = "";
        s.Status = "";
        s.Dia = 300;
        s.Slope = 0.0035f;
        s.Len = static_cast<float>(std::round(std::hypot(b.x - a.x, b.y - a.y)));
        s.GrUp = static_cast<float>(a.z);
        s.GrDown = static_cast<float>(b.z);
        // A start at z 100 gives an upstream invert of 98.5, a depth of 1.5.
        s.InvUp = s.GrUp - 1.5f;
        s.InvDown = s.GrDown - 1.6f;
        s.X1 = static_cast<float>(std::round(a.x));
        s.Y1 = static_cast<float>(std::round(a.y));
        s.X2 = static_cast<float>(std::round(b.x));
        s.Y2 = static_cast<float>(std::round(b.y));
        cad::Line l = Line(a, b);
        // The line's data is a copy of the record at this moment. What a test later changes in the
        // record does not reach the drawing.
        l.SetXData(model::LineXDataFromRecord(s));
        data.LineEntities[i] = l.Handle();
        return i;
    }
    cad::Line LineOf(int i) { return cad::Line(doc->HandleToObject(data.LineEntities[i])); }
    // Line `down` receives line `up` at its upstream end.
    void Join(int up, int down) {
        // Both directions are set, but Up holds one line: a second Join to the same `down`
        // replaces it.
        data.LineLinks[up].Down = down;
        data.LineLinks[down].Up = up;
    }

    cad::Text Text(const std::string& s, cad::Point3 at, const std::string& layer, double height = 1) {
        doc->Layers().Add(layer);
        cad::Text t = doc->ModelSpace().AddText(s, at, height);
        t.SetLayer(layer);
        return t;
    }
    std::vector<cad::Text> Texts(const std::string& layer) {
        std::vector<cad::Text> out;
        for (const cad::Entity& e : On("TEXT", layer)) out.emplace_back(e);
        return out;
    }
    std::vector<cad::BlockReference> Inserts(const std::string& block) {
        std::vector<cad::BlockReference> out;
        for (const cad::Entity& e : doc->ModelSpace().Entities())
            if (e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), block)) out.emplace_back(e);
        return out;
    }
};

inline std::string Attr(const cad::BlockReference& b, const std::string& tag) {
    for (const cad::Attribute& a : b.GetAttributes())
        if (common::SameName(common::Trim(a.TagString()), tag)) return a.TextString();
    return "<none>";
}

inline std::string LineNameOf(Net& net, int i) { return LineName(net.data.SewerLines[i]); }

inline double Degrees(double radians) { return radians * 180 / 3.14159265358979; }

}  // namespace talvo::annotation::testing
