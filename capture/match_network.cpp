/*
 * Numbers the network lines and writes their neighbours into their link data in two passes. The
 * first reads end points and lateral names into a plain table and writes nothing to the lines, so
 * a cancel there leaves the links as they were. The neighbours are then computed from that table,
 * or taken from the caller's forecast if it was made for an identical one. The second pass marks
 * junctions with too many branches and writes items 1 to 6 line by line.
 */
#include "capture/match_network.h"

#include <cstring>
#include <string>
#include <vector>

#include "cad/entities/line.h"
#include "capture/drawing_access.h"
#include "capture/match_links.h"
#include "model/xdata_formats.h"

namespace talvo::capture {

namespace {

// Items 1 to 6 of the link data hold the address and the neighbours.
constexpr int kLinkItemsWritten = 6;

// The match depends on nothing but this table, so equal tables allow the forecast's links to be
// used unchecked. A needless difference, such as 0.0 against -0.0, costs only a new computation.
bool SameTable(const std::vector<MatchLine>& a, const std::vector<MatchLine>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t p = 1; p < a.size(); ++p) {
        const MatchLine &x = a[p], &y = b[p];
        // Bit for bit: a not-a-number end must be one too.
        if (std::memcmp(&x.x1, &y.x1, sizeof x.x1) || std::memcmp(&x.y1, &y.y1, sizeof x.y1) ||
            std::memcmp(&x.x2, &y.x2, sizeof x.x2) || std::memcmp(&x.y2, &y.y2, sizeof x.y2) || x.key != y.key)
            return false;
    }
    return true;
}

// Items 1 to 6 already as the match writes them.
bool HoldsRow(const cad::XDataView& dor, const MatchRow& row) {
    // Items count from 0, so item 6 exists only from a size of 7 up.
    if (static_cast<int>(dor.Size()) <= kLinkItemsWritten) return false;
    for (int k = 1; k <= kLinkItemsWritten; ++k)
        if (!ItemHolds(dor, k, row[k])) return false;
    return true;
}

}  // namespace

CommandOutcome MatchNetwork(CaptureContext& ctx) {
    std::vector<cad::Line> matched;
    return MatchNetwork(ctx, matched);
}

// The lines are handed over in matched only on Done; on other outcomes it stays as the caller
// passed it. A stop or exception in the writing pass leaves the lines before it written, and
// nothing here takes them back: the lateral naming relies on its own journal for that.
CommandOutcome MatchNetwork(CaptureContext& ctx, std::vector<cad::Line>& matched, const MatchForecast* forecast,
                            MatchStopSaid stopSaid) {
    cad::Reporter& rep = ctx.reporter;
    ctx.esc.Open();
    rep.LogMessage("Match ");
    try {
        ctx.app.Activate(ctx.doc);
        const std::vector<cad::Entity> found = model::NetworkLines(ctx);
        rep.LogMessage("Active Document =" + ctx.doc.Name());
        rep.ShowProgress(0);
        rep.SetStatus("Get data");
        rep.LogMessage("Get Data");

        // The empty first entry makes a line's index its address, in step with the table and the
        // link rows.
        std::vector<cad::Line> lines(1);
        for (const cad::Entity& e : found) lines.emplace_back(e);
        const auto n = static_cast<std::int64_t>(lines.size()) - 1;
        if (RefuseLargeNetwork(ctx, n)) return CommandOutcome::Stopped;

        // Gathering: end points and lateral names, nothing written yet.
        std::vector<MatchLine> table(n + 1);
        std::vector<model::EntityHandle> entities(n + 1, 0);
        for (std::int64_t p = 1; p <= n; ++p) {
            if (ctx.esc.EscPressed()) {
                // The lateral naming runs this within its own work and logs its own text on
                // Cancelled, so a second one from here would be too many.
                if (stopSaid == MatchStopSaid::ByCaller)
                    model::EndCancelled(ctx);
                else
                    model::EndCancelledSaying(ctx, "Match",
                                              "at line " + std::to_string(p) + " of " + std::to_string(n) +
                                                  " before it wrote a link: the lines keep the links they had");
                return CommandOutcome::Cancelled;
            }
            rep.ReportProgress(p, n);
            const cad::Line& l = lines[p];
            const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            table[p].x1 = s.x;
            table[p].y1 = s.y;
            table[p].x2 = e.x;
            table[p].y2 = e.y;
            const cad::XDataView dor = GroupOf(l, model::kLinkApp);
            // Checked for the whole network before the first write, so a line with too few items
            // stops the command while the links are still untouched.
            if (static_cast<int>(dor.Size()) <= kLinkItemsWritten) {
                rep.LogMessage("Edit Error ");
                return CommandOutcome::Stopped;
            }
            table[p].key = ItemString(dor, 8);
            entities[p] = l.Handle();
        }
        // Replaced only once all lines are read; a cancel or stop above keeps the former list.
        ctx.data.LineEntities = entities;

        rep.SetStatus("Match SewerNet Address");
        rep.LogMessage("Match SewerNet Address");
        rep.SetProgress(0);
        MatchLinks computed;
        const bool foreseen = forecast && SameTable(forecast->table, table);
        if (!foreseen) computed = ComputeMatchLinks(table);
        const MatchLinks& links = foreseen ? forecast->links : computed;
        std::size_t overflow = 0;
        for (std::int64_t i = 1; i <= n; ++i) {
            // One cursor is enough because the overflows come in ascending line order. A line with
            // two surplus branches has two entries in a row, and both are marked before moving on.
            for (; overflow < links.overflows.size() && links.overflows[overflow].line == i; ++overflow) {
                const cad::Point3 junction = lines[links.overflows[overflow].extra].EndPoint();
                model::MarkError(ctx, junction, 44, "More branches! (Error #44)");
            }
            // Being fresh is not enough to skip a line: its items are compared with the row as
            // well, so a forecast that proved wrong still gets the right links written.
            if (forecast && forecast->fresh.count(lines[i].record()) &&
                HoldsRow(GroupOf(lines[i], model::kLinkApp), links.rows[i])) {
                rep.ReportProgress(i, n);
                continue;
            }
            cad::XDataList dor = lines[i].GetXData(model::kLinkApp);
            if (static_cast<int>(dor.Size()) <= kLinkItemsWritten) {
                rep.LogMessage("Edit Error ");
                return CommandOutcome::Stopped;
            }
            // The list is the line's full link data, so the items after the sixth, the lateral
            // name among them, go back as they were read.
            for (int k = 1; k <= kLinkItemsWritten; ++k) SetItemNumber(dor, k, links.rows[i][k]);
            lines[i].SetXData(dor);
            rep.ReportProgress(i, n);
        }
        rep.ClearProgress();
        rep.LogMessage("Match...");
        matched = std::move(lines);
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        return CommandOutcome::Failed;
    }
}

}  // namespace talvo::capture
