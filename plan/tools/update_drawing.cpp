/*
 * Redraws the network's lines so that their order in the drawing follows its chains. UpdateDrawing
 * reads addresses and links into vectors indexed by address, has ChainOrder turn them into a
 * drawing order, copies each line in that order, erases the old ones and runs Match over the new.
 * Until the first copy is made the lines themselves are only read. From then on the way back needs
 * both the journal, for the drawing, and the saved LineEntities and PathCount, for the project
 * data.
 */
#include "plan/tools/update_drawing.h"

#include <algorithm>

#include "cad/entities/line.h"
#include "cad/xdata.h"
#include "capture/capture_context.h"
#include "capture/drawing_access.h"
#include "capture/match_network.h"
#include "common/rounding.h"
#include "model/imported_lines.h"
#include "model/xdata_formats.h"
#include "plan/tools/classes.h"

namespace talvo::plan {

namespace {

constexpr std::string_view kDesignKeyApp = "SEWER";

}  // namespace

std::optional<std::vector<std::int32_t>> ChainOrder(const std::vector<std::int32_t>& down,
                                                    const std::vector<std::int32_t>& up,
                                                    const std::vector<std::string>& keys, std::string& problem) {
    // Element 0 is filler, so n is one less than the size. The three vectors must be equally long,
    // because up and keys are read at addresses checked only against the size of down.
    const auto n = static_cast<std::int32_t>(down.size()) - 1;
    auto valid = [&](std::int32_t a) { return a >= 1 && a <= n; };
    auto isStart = [&](std::int32_t a) {
        const std::int32_t d = down[static_cast<std::size_t>(a)];
        return d == 0 || !valid(d) || up[static_cast<std::size_t>(d)] != a;
    };
    std::vector<std::int32_t> starts;
    for (std::int32_t a = 1; a <= n; ++a) {
        if (!isStart(a)) continue;
        // Only a chain's first line needs a key; the others take their place from the chain.
        if (keys[static_cast<std::size_t>(a)].empty()) {
            problem = "line " + std::to_string(a) + " starts a chain but has no key (item 8 of its \"SEWER\" data is "
                      "empty); give it the key of its branch in that item, or leave the lines in their order (Match and "
                      "Get Data work on them as they are)";
            return std::nullopt;
        }
        starts.push_back(a);
    }
    // Greatest key first, by character codes; equal keys by address.
    std::stable_sort(starts.begin(), starts.end(), [&](std::int32_t a, std::int32_t b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    });
    std::vector<std::int32_t> order(1, 0);
    order.reserve(static_cast<std::size_t>(n) + 1);
    std::vector<char> placed(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t s : starts) {
        for (std::int32_t a = s; a != 0; a = up[static_cast<std::size_t>(a)]) {
            if (!valid(a)) {
                problem = "a main upstream link points to line " + std::to_string(a) + ", outside 1 to " + std::to_string(n);
                return std::nullopt;
            }
            if (placed[static_cast<std::size_t>(a)]) {
                problem = "line " + std::to_string(a) + " would be drawn twice (the main upstream links run in a cycle or join)";
                return std::nullopt;
            }
            placed[static_cast<std::size_t>(a)] = 1;
            order.push_back(a);
        }
    }
    if (static_cast<std::int32_t>(order.size()) - 1 != n) {
        for (std::int32_t a = 1; a <= n; ++a)
            if (!placed[static_cast<std::size_t>(a)]) {
                problem = "line " + std::to_string(a) + " belongs to no chain (its links run in a cycle)";
                break;
            }
        return std::nullopt;
    }
    return order;
}

CommandOutcome UpdateDrawing(ToolContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    model::ProjectData& data = ctx.data;
    // It would give the imported records the drawing's lines as theirs.
    if (model::RefuseImportedLines(ctx, "Update DWG")) return CommandOutcome::Refused;
    // Saved here because the reading pass overwrites both, and they are put back apart from the
    // journal, which is made over the drawing alone.
    const std::vector<model::EntityHandle> entitiesBefore = data.LineEntities;
    const std::int32_t pathsBefore = data.PathCount;
    capture::DrawingJournal journal(doc);
    // Tells the catch block whether drawing had begun, and so whether there is anything to roll
    // back.
    bool drawing = false;
    try {
        ctx.esc.Open();
        doc.ZoomExtents();
        doc.Layers().Add("TEMP");
        const std::vector<cad::Entity> lines = model::NetworkLines(ctx);
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(lines.size(), INT32_MAX));
        rep.ShowProgress(0);
        rep.SetStatus("Get data");
        rep.LogMessage("Update Dwg");
        // Checked on the full count, before any vector is sized by n.
        if (capture::RefuseLargeNetwork(ctx, static_cast<std::int64_t>(lines.size()))) return CommandOutcome::Stopped;

        // Reading: addresses and links; each address once, within 1..n.
        std::vector<cad::Entity> byAddress(static_cast<std::size_t>(n) + 1);
        std::vector<std::int32_t> down(static_cast<std::size_t>(n) + 1, 0), up(static_cast<std::size_t>(n) + 1, 0);
        std::int32_t paths = 1;
        std::int32_t read = 0;
        for (const cad::Entity& e : lines) {
            // Polled before the line is counted, so the line being waited for is read + 1.
            if (ctx.esc.EscPressed()) {
                model::EndCancelledSaying(ctx, "Update DWG",
                                          "at line " + std::to_string(read + 1) + " of " + std::to_string(n) +
                                              " before it drew a line: the drawing is as it was");
                return CommandOutcome::Cancelled;
            }
            ++read;
            const cad::XDataList dor = e.GetXData(model::kLinkApp);
            const std::optional<double> address = ItemValue(dor, 1);
            if (!address)
                return EndStopped(ctx, "Update DWG: line " + LineName(e) + " has no address in its link data; run Edit and Match first");
            const double a = common::RoundHalfEven(*address);
            // Tested as a double before the cast. Written as a negated range it also refuses a
            // value that is not a number, for which both comparisons are false.
            if (!(a >= 1 && a <= n))
                return EndStopped(ctx, "Update DWG: line " + LineName(e) + " has the address " + GeneralNumber(*address, false) +
                                           ", outside 1 to " + std::to_string(n) + "; run Match first");
            const auto ai = static_cast<std::size_t>(a);
            // With n lines, and each address within 1..n and used once, every slot from 1 to n is
            // filled after the loop. The passes below rely on this and do not test for an empty
            // entity.
            if (byAddress[ai])
                return EndStopped(ctx, "Update DWG: lines " + LineName(byAddress[ai]) + " and " + LineName(e) +
                                           " share the address " + std::to_string(ai) + "; run Match first");
            byAddress[ai] = e;
            // A missing item counts as 0, no link. A value outside 0..n becomes -1, which the test
            // below turns into a refusal.
            auto link = [&](int k) {
                const double v = common::RoundHalfEven(ItemValue(dor, k).value_or(0));
                return v >= 0 && v <= n ? static_cast<std::int32_t>(v) : -1;
            };
            down[ai] = link(2);
            up[ai] = link(3);
            if (down[ai] < 0 || up[ai] < 0)
                return EndStopped(ctx, "Update DWG: the links of line " + LineName(e) + " point outside 1 to " +
                                           std::to_string(n) + "; run Match first");
            // The path count is the largest branch number found, and at least 1. A missing item
            // changes nothing.
            if (const std::optional<double> branch = ItemValue(dor, 7); branch && *branch > paths && *branch < INT32_MAX)
                paths = static_cast<std::int32_t>(*branch);
            rep.SetProgress(static_cast<int>(100.0 * static_cast<double>(ai) / n));
        }
        data.LineEntities.assign(static_cast<std::size_t>(n) + 1, 0);
        for (std::int32_t a = 1; a <= n; ++a) data.LineEntities[static_cast<std::size_t>(a)] = byAddress[static_cast<std::size_t>(a)].Handle();
        data.PathCount = paths;

        std::vector<std::string> keys(static_cast<std::size_t>(n) + 1);
        for (std::int32_t a = 1; a <= n; ++a) {
            const cad::XDataList sewer = byAddress[static_cast<std::size_t>(a)].GetXData(kDesignKeyApp);
            // Item 8 needs nine items, as item 0 is the group's name. An item that is there but
            // empty passes here; ChainOrder refuses it only on a line that starts a chain.
            if (sewer.Size() <= 8)
                return EndStopped(ctx, "Update DWG: line " + LineName(byAddress[static_cast<std::size_t>(a)]) +
                                           " carries no chain key (item 8 of its \"SEWER\" data, which only drawings "
                                           "designed before this program carry); nothing was changed. The lines "
                                           "keep their order: Match and Get Data work on them as they are");
            keys[static_cast<std::size_t>(a)] = sewer.values[8].ToText();
        }
        std::string problem;
        const std::optional<std::vector<std::int32_t>> order = ChainOrder(down, up, keys, problem);
        if (!order) return EndStopped(ctx, "Update DWG: " + problem + "; nothing was changed");

        // Drawing: every step is journalled, so a failure puts it all back.
        rep.SetStatus("Update Dwg");
        drawing = true;
        cad::Space ms = doc.ModelSpace();
        for (std::int32_t p = 1; p <= n; ++p) {
            const cad::Entity old = byAddress[static_cast<std::size_t>((*order)[static_cast<std::size_t>(p)])];
            const cad::Line l(old);
            cad::Line fresh = ms.AddLine(l.StartPoint(), l.EndPoint());
            // Entered as soon as the line exists, so that a failure in the copying below still
            // takes it out again.
            journal.Created(fresh);
            // The old line but for its place in the order: every data group
            // tag for tag, its layer, colour, line type and the rest as stored.
            fresh.CopyPropertiesAndXDataFrom(old);
            // Kept before the layer changes, so that the journal holds the line's own layer. The
            // copy above must also come first, or the new line would be given the temporary layer.
            journal.Keep(old);
            cad::Entity(old).SetLayer("temp");
            const double progress = 100.0 * p / n;
            rep.SetProgress(static_cast<int>(progress));
            rep.SetPercentText(std::to_string(static_cast<int>(progress)));
        }
        // This is the list taken at the start, so the new lines are not in it. The old ones go
        // before Match runs.
        for (const cad::Entity& e : lines) cad::Entity(e).Erase();
        rep.SetProgress(0);
        std::vector<cad::Line> matchedLines;
        const CommandOutcome matched =
            capture::MatchNetwork(ctx, matchedLines, nullptr, capture::MatchStopSaid::ByCaller);
        if (matched != CommandOutcome::Done) {
            // Put back before anything is said, so that the message is true when it appears.
            journal.Rollback();
            data.LineEntities = entitiesBefore;
            data.PathCount = pathsBefore;
            if (matched == CommandOutcome::Cancelled)
                model::EndCancelledSaying(ctx, "Update DWG",
                                          "in its Match of the lines it drew anew: the old lines are back as they "
                                          "were, and the drawing with them");
            else
                rep.LogMessage("Update DWG: Match did not finish; the old lines are back as they were");
            return matched;
        }
        // Match is done: the journal lets go of its steps and the new lines stay. The saved lists
        // are not put back either, as LineEntities must now name the new lines.
        journal.Forget();
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        if (drawing) {
            journal.Rollback();
            data.LineEntities = entitiesBefore;
            data.PathCount = pathsBefore;
            rep.LogMessage("Update DWG failed; the old lines are back as they were");
        }
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::plan
