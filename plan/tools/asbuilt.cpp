/*
 * Gives the network lines their as-built record from the design data, and colours lines by how the
 * two diameters they carry compare. Both commands collect the lines, walk them with a 1-based k
 * while reporting progress, and end with a summary in the log. They are linked only through the
 * drawing: the first writes extended data to the entities, and the second reads that group and the
 * design group back from them.
 */
#include "plan/tools/asbuilt.h"

#include <cmath>

#include "common/counted.h"
#include "model/imported_lines.h"
#include "model/xdata_formats.h"
#include "plan/tools/classes.h"

namespace talvo::plan {

// Lines and records are paired by position alone, so the order in which NetworkLines returns the
// lines decides which record each one gets.
CommandOutcome WriteAsBuiltFromDesign(ToolContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    if (model::RefuseImportedLines(ctx, "As-built data")) return CommandOutcome::Refused;
    try {
        const std::vector<cad::Entity> lines = model::NetworkLines(ctx);
        const std::int32_t records = ctx.data.LineCount;
        if (records <= 0) {
            rep.LogMessage("As-built data: no line records are loaded; run Get Data first");
            return CommandOutcome::Stopped;
        }
        const auto n = static_cast<std::int64_t>(lines.size());
        std::int64_t unpaired = 0, written = 0;
        // Runs over every line, not just those with a record, so that the surplus is counted: 12
        // lines and 10 records give written 10 and unpaired 2.
        for (std::int64_t k = 1; k <= n; ++k) {
            rep.SetProgress(static_cast<int>(100.0 * k / n));
            rep.SetPercentText("Send data to asbilt");
            if (k > records) {
                ++unpaired;
                continue;
            }
            // Records count from 1 and the vector from 0: line k is element k - 1 and takes
            // SewerLines[k].
            cad::Entity(lines[static_cast<std::size_t>(k - 1)])
                .SetXData(model::AsBuiltFromRecord(ctx.data.SewerLines[static_cast<std::size_t>(k)], false));
            ++written;
        }
        rep.ClearProgress();
        // At least one record exists here, so nothing written means that the list of lines was
        // empty.
        if (written == 0) {
            rep.LogMessage("As-built data: no network line found on " + ctx.sewerLayer + " or EDIT; nothing written");
            return CommandOutcome::Stopped;
        }
        rep.LogMessage("As-built data: " + common::Counted(written, "line", "lines") +
                       " got as-built data from the design");
        if (unpaired > 0)
            rep.LogMessage("As-built data: " + std::to_string(unpaired) + " network line(s) beyond the " +
                           std::to_string(records) + " loaded records got none; run Get Data again");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

CommandOutcome CompareAsBuiltDiameters(ToolContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    rep.LogMessage("Asbuilt Dia Compare");
    rep.LogMessage("if Dia>asbuilt color=21 ");
    rep.LogMessage("if Dia<asbilt  color=151  color=6 and  No asbilt color=6  ");
    try {
        const std::vector<cad::Entity> lines = NetworkLinesAnd(ctx, "sewer1");
        const auto n = static_cast<std::int64_t>(lines.size());
        std::int64_t unread = 0, compared = 0, larger = 0, smaller = 0;
        for (std::int64_t k = 1; k <= n; ++k) {
            cad::Entity e = lines[static_cast<std::size_t>(k - 1)];
            const cad::XDataList asBuilt = e.GetXData(model::kAsBuiltApp);
            const cad::XDataList design = e.GetXData(model::kLineApp);
            // Counts every line with an as-built record, including those that get colour 6 or keep
            // their colour below, so the total in the log can exceed the diameters really
            // compared.
            if (!asBuilt.Empty()) ++compared;
            if (asBuilt.Empty() || design.Empty()) {
                // Nothing to compare: no as-built record, or no design diameter.
                e.SetColor(6);
            } else {
                // Item 9 is the diameter in both groups.
                const std::optional<double> a = ItemValue(asBuilt, 9), d = ItemValue(design, 9);
                // A value that is not a number leaves the line's colour.
                if (a && d && !std::isnan(*a) && !std::isnan(*d)) {
                    const int colour = AsBuiltDiaColour(true, *a, *d);
                    e.SetColor(colour);
                    // Each comparison adds 1 or 0; equal diameters, or an as-built 0 against a
                    // design of 200, add to neither count.
                    larger += colour == kAsBuiltLarger;
                    smaller += colour == kAsBuiltSmaller;
                } else {
                    ++unread;
                }
            }
            rep.SetProgress(static_cast<int>(100.0 * k / n));
        }
        rep.SetProgress(0);
        if (unread > 0)
            rep.LogMessage("Asbuilt- dia: " + std::to_string(unread) + " line(s) with a diameter that is not a number kept their colour");
        if (compared == 0)
            rep.LogMessage("Asbuilt- dia: no line carries as-built data (written by Command39 or from a worksheet); "
                           "nothing was compared");
        else
            rep.LogMessage("Asbuilt- dia: " + std::to_string(larger + smaller) + " of " +
                           common::Counted(compared, "line", "lines") +
                           " with as-built data differ from the diameter in their line data (" +
                           std::to_string(larger) + " larger as built, " + std::to_string(smaller) + " smaller)");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        // Lines coloured before the exception keep their new colour; this handler does not restore
        // them.
        ctx.prompter.Message(e.what());
        ctx.prompter.Message("Error #30");
        return CommandOutcome::Failed;
    }
}

}  // namespace talvo::plan
