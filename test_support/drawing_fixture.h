/*
 * Sets up what a drawing command needs, so that a test can run it through Context and read back
 * what it did. Line and Outlet put the input into the model space; On picks entities out of it by
 * type and layer, and LinesOn, Markers and Count build on On. Signature turns the model space into
 * text, to be taken before and after a command and compared.
 */
#pragma once
// A drawing with the services around it, for the tests of the drawing
// commands (the attribute commands' tests build on it too).

#include <map>
#include <string>
#include <vector>

#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/procedures/standard_blocks.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "capture/capture_context.h"
#include "capture/drawing_access.h"
#include "common/text.h"
#include "model/project_data.h"
#include "model/xdata_formats.h"

namespace talvo::capture::testing {

struct DrawingBench {
    cad::CadApp app;
    // Set from app in the first constructor, so app has to stay declared before it: members are
    // initialised in the order of declaration.
    cad::CadDoc* doc = nullptr;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::ScriptedEscPoll esc;
    model::ProjectData data;

    explicit DrawingBench(std::int64_t escAtPoll = 0, cad::DxfVersion version = cad::DxfVersion::R2013)
        : doc(&app.NewDocument(version)), esc(escAtPoll) {
        doc->Layers().Add("SEWER");
        doc->Layers().Add("ERROR");  // Start adds it to every drawing
        cad::DefineStandardBlocks(*doc);
    }
    // Works on a drawing held elsewhere, which must outlive the bench. No layers or blocks are
    // added; it has just those it came with.
    explicit DrawingBench(cad::CadDoc& opened) : doc(&opened) {}

    // The layer handed over is always "SEWER", the one Line draws on by default.
    CaptureContext Context() { return {app, *doc, "SEWER", reporter, prompter, esc, data}; }

    cad::Line Line(cad::Point3 a, cad::Point3 b, const std::string& layer = "SEWER") {
        cad::Line l = doc->ModelSpace().AddLine(a, b);
        // Called for a layer that is there already too, such as "SEWER" from the constructor.
        doc->Layers().Add(layer);
        l.SetLayer(layer);
        return l;
    }
    void Outlet(cad::Point3 at, const std::string& tag = "Mh Name ", const std::string& name = "OUT") {
        cad::BlockReference b = doc->ModelSpace().InsertBlock(at, "Endblock", 1, 1, 1, 0);
        // Each attribute of the block gets the same tag and text. The default tag ends in a space,
        // so a lookup has to allow for it.
        for (cad::Attribute& a : b.GetAttributes()) {
            a.SetTagString(tag);
            a.SetTextString(name);
        }
    }

    std::vector<cad::Entity> On(const std::string& type, const std::string& layer) {
        std::vector<cad::Entity> out;
        for (const cad::Entity& e : doc->ModelSpace().Entities())
            if (e.Type() == type && common::SameName(e.Layer(), layer)) out.push_back(e);
        return out;
    }
    std::vector<cad::Line> LinesOn(const std::string& layer) {
        std::vector<cad::Line> out;
        // An explicit conversion from Entity to Line, right here because On has let only "LINE"
        // entities through.
        for (const cad::Entity& e : On("LINE", layer)) out.emplace_back(e);
        return out;
    }
    // Error markers by code: how many of each.
    std::map<int, int> Markers() {
        std::map<int, int> out;
        // The code is the line's colour: two markers of colour 1 and one of colour 3 give {1: 2,
        // 3: 1}. A colour without markers has no entry.
        for (const cad::Line& l : LinesOn("ERROR")) ++out[l.Color()];
        return out;
    }
    std::size_t Count(const std::string& type, const std::string& layer) { return On(type, layer).size(); }
    // Everything a command may change, entity by entity, for before/after comparisons.
    std::vector<std::string> Signature() {
        std::vector<std::string> out;
        for (const cad::Entity& e : doc->ModelSpace().Entities()) {
            // The handle is part of the text, so an entity erased and drawn again in the same
            // place still shows as a change.
            std::string s = std::string(e.Type()) + " " + e.HandleText() + " " + e.Layer() + " " +
                            std::to_string(e.Color());
            for (const char* app : {"DOR", "talvo"})
                for (const cad::XValue& v : e.GetXData(app).values) s += "|" + v.ToText();
            if (e.Type() == "LINE") {
                cad::Line l(e);
                // Only lines add their end points, written with six decimals; a smaller shift may
                // not show.
                s += " " + std::to_string(l.StartPoint().x) + "," + std::to_string(l.StartPoint().y) + ">" +
                     std::to_string(l.EndPoint().x) + "," + std::to_string(l.EndPoint().y);
            }
            out.push_back(s);
        }
        return out;
    }
};

// Items of a line's data as text and as whole numbers.
inline std::string DesignItem(const cad::Line& l, int k) { return ItemString(l.GetXData("talvo"), k); }
// Reads the "DOR" data where DesignItem reads "talvo", so the same k means different items in the
// two.
inline std::int32_t LinkItem(const cad::Line& l, int k) { return ItemInt(l.GetXData("DOR"), k); }

}  // namespace talvo::capture::testing
