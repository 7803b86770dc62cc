// A manhole has one chainage: the distance along its path from the path's
// end, on the sheets the profile window divides, on the sheets Solve
// divides, and in Set Data's station blocks where the drawing's own "st"
// block carries a "KM" attribute. The end of a path reads 0 on its sheets.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/sample_session.h"
#include "cad/entities/block_reference.h"
#include "common/text.h"
#include "model/records_watch.h"
#include "profile/output/install_output.h"

namespace talvo::app {
namespace {

using Labels = std::set<std::pair<std::string, std::string>>;   // manhole, chainage

std::string Attribute(const cad::BlockReference& b, std::string_view tag) {
    for (const cad::Attribute& a : b.GetAttributes())
        if (common::SameName(common::Trim(a.TagString()), tag)) return std::string(common::Trim(a.TextString()));
    return "<none>";
}

// The chainage of each manhole as the references of `block` from entity
// `from` on name it by `nameTag`.
Labels LabelsOf(const std::vector<cad::Entity>& entities, std::size_t from, std::string_view block,
                std::string_view nameTag) {
    Labels labels;
    for (std::size_t k = from; k < entities.size(); ++k) {
        if (entities[k].Type() != "INSERT") continue;
        const cad::BlockReference b(entities[k]);
        if (common::SameName(b.Name(), block)) labels.emplace(Attribute(b, nameTag), Attribute(b, "KM"));
    }
    return labels;
}

bool Zero(const std::string& chainage) { return chainage == "0+000" || chainage == "0+00"; }

struct DesignedTown {
    explicit DesignedTown(const std::string& name) : sample(name), window(sample) {
        s().Click(Control::Start);
        // The drawing's own station block, with a chainage.
        cad::BlockDef st = s().doc->Blocks().Add({0, 0, 0}, "st");
        st.AddAttribute(1, cad::kAttributeNormal, "Station", {0, 1, 0}, "STATION", "-");
        st.AddAttribute(1, cad::kAttributeNormal, "KM", {0, -1, 0}, "KM", "-");
        for (Control c : {Control::Edit, Control::Match, Control::ElvSet, Control::Gelv, Control::Region,
                          Control::SetArea, Control::SetLateral, Control::GetData})
            s().Click(c);
        attributes::testing::EnterSampleCriteria(s().data);
        s().Click(Control::Solve);
        profile::output::InstallProfileOutput(profile(), sample.host, sample.reporter, sample.prompter, sample.esc);
        profile().view.ExplodeAttrib = false;   // "Explode Attrib" unticked: the blocks keep their values
    }
    Session& s() { return sample.s; }
    profile::editor::ProfileController& profile() { return window.controller; }

    // Set Data's station blocks: the chainage of each manhole a line starts at.
    std::map<std::string, std::string> Stations() {
        s().Click(Control::SetData);
        std::map<std::string, std::string> stations;
        for (const auto& [name, chainage] : LabelsOf(s().doc->ModelSpace().Entities(), 0, "st", "STATION")) {
            EXPECT_TRUE(stations.emplace(name, chainage).second) << name << " has two station blocks";
        }
        return stations;
    }
    // Draw All's manhole labels.
    Labels Sheets() {
        const std::size_t before = s().doc->PaperSpace().Entities().size();
        sample.prompter.points.push_back(cad::Point3{0, 0, 0});
        profile().RunOutput(profile().output.drawAll, "Draw All");
        return LabelsOf(s().doc->PaperSpace().Entities(), before, "Text1", "MHNAME");
    }
    // The manholes where a path ends.
    std::set<std::string> PathEnds() {
        std::set<std::string> ends;
        const model::ProjectData& d = s().data;
        for (std::int32_t k = 1; k <= d.PathCount; ++k)
            if (const std::int32_t end = d.PathTable[static_cast<std::size_t>(k)].End; d.IsLine(end))
                ends.insert(std::string(common::Trim(d.SewerLines[static_cast<std::size_t>(end)].St2.View())));
        return ends;
    }

    testing::SampleSession sample;
    testing::SampleProfile window;
    model::RecordsWatch watch{sample.s.data, [this] { return std::vector<model::RecordsView*>{&window.controller}; }};
};

TEST(ProfileChainage, EveryManholeHasOneChainageOnEverySheetAndInItsStationBlock) {
    DesignedTown o("profile-chainage");
    const std::map<std::string, std::string> stations = o.Stations();
    ASSERT_EQ(stations.size(), static_cast<std::size_t>(o.s().data.LineCount));

    o.profile().Open();   // the window divides the sheets by lateral name
    const Labels window = o.Sheets();
    o.s().Click(Control::Solve);   // Solve divides them, the window left open
    o.watch.Look();
    const Labels solved = o.Sheets();
    EXPECT_EQ(o.Stations(), stations);

    const std::set<std::string> ends = o.PathEnds();
    for (const auto& [kind, labels] : {std::pair{"the window's sheets", window}, {"Solve's sheets", solved}}) {
        SCOPED_TRACE(kind);
        ASSERT_FALSE(labels.empty());
        for (const auto& [manhole, chainage] : labels) {
            const auto station = stations.find(manhole);
            const bool pathEnd = ends.count(manhole) != 0 && Zero(chainage);
            EXPECT_TRUE(pathEnd || (station != stations.end() && station->second == chainage))
                << manhole << " reads " << chainage << " where its station block reads "
                << (station == stations.end() ? "nothing" : station->second);
        }
    }
    EXPECT_EQ(window, solved);
}

}  // namespace
}  // namespace talvo::app
