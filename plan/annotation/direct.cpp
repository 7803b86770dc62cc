#include "plan/annotation/direct.h"

#include <optional>
#include <string>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entity_batch.h"
#include "common/text.h"
#include "model/design_since_load.h"
#include "model/imported_lines.h"
#include "model/line_symbols.h"
#include "model/xdata_formats.h"
#include "plan/annotation/annotation_blocks.h"
#include "plan/annotation/label_rules.h"

namespace talvo::annotation {
namespace {

// A line without a record named by the manholes its own data holds.
std::string NameFromDrawing(const cad::Entity& e) {
    const cad::XDataList g = e.GetXData(model::kLineApp);
    if (g.Size() > 2)
        return std::string(common::Trim(g.values[1].ToText())) + " - " + std::string(common::Trim(g.values[2].ToText()));
    return "with handle " + e.HandleText();
}

CommandOutcome Run(AnnotationContext& ctx) {
    cad::CadDoc& doc = ctx.doc;
    cad::Reporter& rep = ctx.reporter;
    if (model::RefuseImportedLines(ctx, "Direct")) return CommandOutcome::Refused;
    doc.ZoomExtents();
    const std::string layer = AddLayer(doc, "direct");

    // The lines of other packages keep their arrows and markers, colours and all.
    const RecordLines records(ctx);
    const OutsidePlaces others(records, model::SymbolPlaces);
    const std::vector<cad::Entity> lines = model::NetworkLines(ctx);
    // A line's symbols go, whichever of Direct and Depth-Velocity drew them;
    // the engineer's own elsewhere stay.
    std::vector<cad::Line> drawnFor;
    for (const cad::Entity& e : lines)
        if (!records.Outside(e)) drawnFor.emplace_back(e);
    const model::LineSymbolPlaces places(drawnFor);
    cad::SelectionSet old = MakeSelectionSet(doc, "TEST_SS1");
    old.Select(cad::SelectMode::All, {{0, "INSERT"}, {2, "SWD"}});
    old.Select(cad::SelectMode::All, {{0, "INSERT"}, {2, "MHB"}});
    rep.SetStatus("Clear Direct Layer");
    EraseWhere(rep, old.Entities(), [&](const cad::Entity& e) {
        return !others.Holds(e) && (model::MadeAsLineSymbol(e) || places.Holds(e));
    });

    rep.SetStatus("set Direction & Manhole Block");
    rep.LogMessage("Set Manhole Block (Mhb) and Dirrection block (SWD) ");
    if (!lines.empty()) {
        // The drawing's own definitions serve; missing ones are made once, after telling the user.
        for (std::string_view block : {kArrowBlock, kManholeBlock})
            if (!doc.Blocks().Find(block)) {
                ctx.prompter.Message(cad::BlockNotDefined(std::string(block)).what());
                DefineDirectBlocks(doc);
            }
    }
    const model::ProjectData& d = ctx.data;
    // The mark's group is made once and copied. The first reference takes
    // the Space call and the setters, which register the mark's
    // application; the others are built whole with the mark by a batch,
    // which notes their boxes for the extents the next zoom reads.
    Marker mark(doc, kDirectMark);
    std::optional<cad::EntityBatch> batch;
    auto place = [&](const cad::Line& line, std::string_view block, const cad::Point3& at, double rotation,
                     int colour) {
        if (const cad::XDataGroup* made = mark.Made(line.Handle())) {
            if (!batch) batch.emplace(doc.ModelSpace());
            cad::EntityBatch::InsertLook look;
            look.layer = batch->Layer(layer);
            look.colour = colour ? colour : cad::kColorByLayer;
            look.xdata = made;
            try {
                batch->InsertBlock(at, block, 1, 1, 1, rotation, nullptr, &look);
            } catch (const cad::BlockNotDefined&) {
                DefineDirectBlocks(doc);
                batch->InsertBlock(at, block, 1, 1, 1, rotation, nullptr, &look);
            }
            return;
        }
        cad::BlockReference b = InsertDefining(doc, block, at, rotation, [&] { DefineDirectBlocks(doc); });
        mark(b, line.Handle());
        if (colour) b.SetColor(colour);
        b.SetLayer(layer);
    };
    std::vector<std::string> unpaired;
    bool paired = false;
    const auto n = static_cast<std::int64_t>(lines.size());
    for (std::int64_t k = 0; k < n; ++k) {
        rep.SetProgress(static_cast<int>(100.0 * static_cast<double>(k + 1) / static_cast<double>(n)));
        const cad::Line line(lines[static_cast<std::size_t>(k)]);
        if (records.Outside(line)) continue;
        const std::int32_t i = records.RecordOf(line);

        int arrowColour = 0, markerColour = 0;
        if (i > 0) {
            const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
            // Velocities of no design (cleared by a load, or left by a stopped run) colour nothing.
            if (d.DesignSinceLoad) arrowColour = ArrowColour(d.LineResults[static_cast<std::size_t>(i)].Vd);
            markerColour = MarkerColour(s.GrUp - s.InvUp);
        }
        // Each reference is set up while it is the drawing's last entity,
        // which the drawing finds without a look-up.
        place(line, kArrowBlock, model::PlanMidpoint(line), line.Angle(), arrowColour);
        place(line, kManholeBlock, line.StartPoint(), 0, markerColour);
        if (i > 0)
            paired = true;
        else
            unpaired.push_back("Direct: the line " + NameFromDrawing(line) +
                               " has no loaded record; its arrow and marker have no colour (run Get Data and Solve, "
                               "then Direct again)");
    }
    rep.SetProgress(0);
    rep.LogMessage("Dirrect...");
    // The lines hold no design: the arrows of the loaded lines have no colour.
    if (!d.DesignSinceLoad && d.LineCount > 0)
        rep.LogMessage("Direct: the arrows have no velocity colour: " + model::NoDesignText(d));
    if (!unpaired.empty()) {
        model::LogLinesWithoutRecord(rep, unpaired, paired);
        rep.LogMessage("Direct: " + std::to_string(unpaired.size()) + " of " + std::to_string(n) +
                       " lines have no loaded record; their arrows and markers have no colour (run Get Data and "
                       "Solve)");
        return CommandOutcome::Stopped;
    }
    return CommandOutcome::Done;
}

}  // namespace

CommandOutcome Direct(AnnotationContext& ctx) {
    try {
        return Run(ctx);
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::annotation
