#pragma once
// A designed tree network (the Solve benchmark's generator, then Solve),
// the profile view a viewer would set up for it, and stand-in format blocks
// of the profile output, for the plotter's whole-sheet tests and benchmark.

#include <algorithm>
#include <string>

#include "cad/cad_doc.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/config_file.h"
#include "model/project_data.h"
#include "profile/plotter/profile_view.h"

namespace talvo::profile::plotter::testing {

// `lines` lines designed by Solve (which also divides them into sheets).
inline bool DesignTree(model::ProjectData& d, int lines, unsigned seed = 2024) {
    engine::testing::GenerateTreeNetwork(d, {lines, seed, false});
    d.ProfileRows = model::DefaultProfileRows();
    engine::MemoryServices sv;
    return engine::Solve(d, sv.services).completed && d.SheetCount > 0;
}

// The key plan of the whole network at the view's scale, as the viewer
// places it: the reduced minimum corner at sheet (2, 2).
inline void PlaceKeyPlan(const model::ProjectData& d, ProfileView& v) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        x0 = std::min({x0, double(s.X1), double(s.X2)});
        y0 = std::min({y0, double(s.Y1), double(s.Y2)});
        x1 = std::max({x1, double(s.X1), double(s.X2)});
        y1 = std::max({y1, double(s.Y1), double(s.Y2)});
    }
    const double margin = 20;
    v.ExtMinX = x0 - margin, v.ExtMinY = y0 - margin, v.ExtMaxX = x1 + margin, v.ExtMaxY = y1 + margin;
    v.KeyPlanScale = std::max(100.0, (v.ExtMaxX - v.ExtMinX) / 20);
    v.KeyPlanX = v.ExtMinX / v.KeyPlanScale - 2;
    v.KeyPlanY = v.ExtMinY / v.KeyPlanScale - 2;
}

// The drawing's network lines, so that the sheet-index labels find them.
inline void DrawNetwork(model::ProjectData& d, cad::CadDoc& doc) {
    d.LineEntities.assign(static_cast<std::size_t>(d.LineCount) + 1, 0);
    doc.Layers().Add("sewer");
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        cad::Line l = doc.ModelSpace().AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        l.SetLayer("sewer");
        d.LineEntities[static_cast<std::size_t>(i)] = l.Handle();
    }
}

// Stand-ins of the profile format blocks with the tags the plotter fills.
inline void DefineFormatBlocks(const model::ProjectData& d, cad::CadDoc& doc) {
    auto block = [&](const char* name, std::vector<std::string> tags) {
        if (doc.Blocks().Find(name)) return;
        cad::BlockDef b = doc.Blocks().Add({0, 0, 0}, name);
        b.AddLine({0, 0, 0}, {1, 0, 0});
        double y = 0;
        for (const std::string& t : tags) b.AddAttribute(0.18, 0, t, {0, y -= 0.3, 0}, t, "");
    };
    std::vector<std::string> rows;
    for (int r = 1; r <= 16; ++r) {
        const model::ProfileRow& row = d.ProfileRows[static_cast<std::size_t>(r)];
        if (row.Visible.View() == "Y") {
            std::string n(row.Name.Content());
            n.erase(0, n.find_first_not_of(' '));
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            rows.push_back(n);
        }
    }
    block("KADR", {"DWG", "DIA1", "DIA2", "DIA3", "MH1", "MH2", "MH3", "LEN1", "LEN2", "LEN3"});
    block("KEYPLAN", {});
    block("TITLE", {});
    block("RL", {});
    block("TABLE", {});
    block("DIABLOCK", {"DIA", "Q", "V", "H/D", "FR"});
    block("Bedblock", {"BED", "Q", "V", "H", "FR", "DROP", "DROPLEN1", "DROPLEN"});
    block("Next-Last", {"MH", "DIA", "SLOPE", "DWG"});
    block("Text1", rows);
    block("Text2", rows);
    block("From", {"INV", "DWG", "MH", "DIAS"});
}

}  // namespace talvo::profile::plotter::testing
