#pragma once
// A small town drawn afresh in a new drawing, as an engineer draws one: lines
// on the sewer layer without data, outlet blocks, spot heights; a session
// over scripted services with the panel's commands bound, its configuration
// kept in a scratch folder of its own.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad.h"
#include "cad/procedures/standard_blocks.h"
#include "common/format.h"
#include "common/text.h"
#include "test_support/scratch_dir.h"

namespace talvo::app::testing {

struct FreshTown {
    explicit FreshTown(const std::string& name)
        : folder(::talvo::scratch::Dir(name)), s(host, reporter, prompter, esc), doc(host.NewDocument(cad::DxfVersion::R2018)) {
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        cad::DefineStandardBlocks(doc);
        doc.Layers().Add("SEWER");
        doc.Layers().Add("ELEVATION");
    }

    cad::Line Line(cad::Point3 a, cad::Point3 b) {
        cad::Line l = doc.ModelSpace().AddLine(a, b);
        l.SetLayer("SEWER");
        return l;
    }
    // An outlet block reading `name` as its manhole's number.
    void Outlet(cad::Point3 at, const std::string& name) {
        cad::BlockReference b = doc.ModelSpace().InsertBlock(at, "Endblock", 1, 1, 1, 0);
        for (cad::Attribute& a : b.GetAttributes()) a.SetTextString(name);
    }
    // A spot height close to a point: Elv-set gives the point its level.
    void SpotHeight(cad::Point3 at, double level) {
        doc.ModelSpace()
            .AddText(std::string(common::Trim(common::FormatNumber(level, 2))), {at.x + 0.5, at.y + 0.5, 0}, 1)
            .SetLayer("ELEVATION");
    }

    std::vector<cad::Line> LinesOn(const std::string& layer) {
        std::vector<cad::Line> out;
        for (const cad::Entity& e : doc.ModelSpace().Entities())
            if (e.Type() == "LINE" && common::SameName(e.Layer(), layer)) out.emplace_back(e);
        return out;
    }
    void Click(Control c) { s.Click(c); }

    std::filesystem::path folder;
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    Session s;
    cad::CadDoc& doc;
};

// The log lines that hold `part`, in order.
inline std::vector<std::string> Said(const cad::MemoryReporter& r, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : r.logLines)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace talvo::app::testing
