#pragma once
// A designed tree network in a drawing: generated records, one LINE per
// record on layer "sewer", Solve run so that paths and sheets exist.

#include <functional>

#include "cad/cad_app.h"
#include "cad/entities/line.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "test_support/tree_network.h"
#include "model/config_file.h"
#include "model/project_data.h"

namespace talvo::profile::output::testing {

// The records' lines drawn into `doc`'s model space; LineEntities follows.
inline void DrawNetwork(model::ProjectData& d, cad::CadDoc& doc) {
    doc.Layers().Add("sewer");
    cad::Space ms = doc.ModelSpace();
    d.LineEntities.assign(static_cast<std::size_t>(d.LineCount) + 1, 0);
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        cad::Line line = ms.AddLine({s.X1, s.Y1, s.GrUp}, {s.X2, s.Y2, s.GrDown});
        line.SetLayer("sewer");
        d.LineEntities[static_cast<std::size_t>(i)] = line.Handle();
    }
}

// Generated, drawn and solved; false when Solve did not complete.
// `beforeSolve` changes the records as a command before Solve would.
inline bool DesignedNetwork(model::ProjectData& d, cad::CadDoc& doc, const engine::testing::TreeOptions& network,
                            const std::function<void(model::ProjectData&)>& beforeSolve = {}) {
    engine::testing::GenerateTreeNetwork(d, network);
    d.ProfileRows = model::DefaultProfileRows();
    DrawNetwork(d, doc);
    if (beforeSolve) beforeSolve(d);
    engine::MemoryServices sv;
    return engine::Solve(d, sv.services).completed && d.SheetCount > 0;
}

inline bool DesignedNetwork(model::ProjectData& d, cad::CadDoc& doc, int lines, unsigned seed = 2024) {
    return DesignedNetwork(d, doc, {lines, seed, false});
}

}  // namespace talvo::profile::output::testing
