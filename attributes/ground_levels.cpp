#include "attributes/ground_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "attributes/drawing_ops.h"
#include "attributes/ordinal_index.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/error_markers.h"
#include "cad/procedures/selection_rule.h"
#include "common/format.h"
#include "common/print_form.h"
#include "common/leading_number.h"
#include "common/rounding.h"

namespace talvo::attributes {

LevelFound SearchLevel(double px, double py, const std::vector<SpotHeight>& spots) {
    struct Slot {
        bool used = false;
        SpotHeight s;
    };
    std::array<std::array<Slot, 5>, 4> quad{};
    const common::Point3 p{px, py, 0};
    LevelFound missed;
    for (const SpotHeight& s : spots) {
        const double d = common::CalcPlanDistance(p, {s.x, s.y, 0});
        if (d < 2) return {LevelFound::Kind::Close, s.level};
        ++missed.met;
        if (!(s.level > 0)) ++missed.levelless;
        const double dx = s.x - px, dy = s.y - py;
        int q;
        if (dx >= 0 && dy >= 0) q = 0;
        else if (dx < 0 && dy > 0) q = 1;
        else if (dx < 0 && dy < 0) q = 2;
        else if (dx > 0 && dy < 0) q = 3;
        else {
            if (s.level > 0) ++missed.aside;   // due west or due south: in no quadrant
            continue;
        }
        auto& slots = quad[q];
        auto empty = std::find_if(slots.begin(), slots.end(), [](const Slot& k) { return !k.used; });
        if (empty != slots.end()) {
            *empty = {true, s};
            continue;
        }
        // A full quadrant: the first of slots 1 to 4 farther than the newcomer
        // gives way; slot 5 never does.
        for (int k = 0; k < 4; ++k) {
            if (common::CalcPlanDistance(p, {slots[k].s.x, slots[k].s.y, 0}) > d) {
                slots[k].s = s;
                break;
            }
        }
    }
    double w = 0, sum = 0;
    int m = 0;
    SpotHeight only;
    double onlyDistance = 0;
    for (int q : {0, 2, 3, 1}) {
        for (const Slot& k : quad[q]) {
            if (!k.used || !(k.s.level > 0)) continue;
            const double d = common::CalcPlanDistance(p, {k.s.x, k.s.y, 0});
            if (!(d > 0)) continue;
            w += 1 / (d * d);
            sum += k.s.level / (d * d);
            ++m;
            only = k.s;
            onlyDistance = d;
        }
    }
    if (m >= 2) return {LevelFound::Kind::Interpolated, common::RoundHalfEven(100 * sum / w) / 100};
    if (m == 1 && onlyDistance < 10) return {LevelFound::Kind::Single, only.level};
    if (m == 1) missed.singleDistance = onlyDistance;
    return missed;
}

std::string NoLevelMessage(double px, double py, double radius, const LevelFound& found) {
    const std::string r = common::PlainForm(radius);
    const std::string at = common::PlainForm(px) + "," + common::PlainForm(py);
    if (found.met == 0) return "Elv-set: no spot height within " + r + " of the line end at " + at;
    const std::string head = "Elv-set: the line end at " + at + " got no level: ";
    if (found.singleDistance > 0)
        return head + "the only spot height within " + r + " of it that has a level above 0 lies " +
               common::PlainForm(common::RoundHalfEven(100 * found.singleDistance) / 100) +
               " from it, and a single spot height counts only nearer than 10";
    // None took part: each was left out by a level of 0 or less or by lying
    // in no quadrant (or dropped from a full quadrant, which needs others used).
    std::string why;
    auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    if (found.levelless > 0) why = count(found.levelless, " has a level of 0 or less", " have a level of 0 or less");
    if (found.aside > 0) {
        if (!why.empty()) why += " and ";
        why += count(found.aside, " lies due west or due south of it", " lie due west or due south of it");
    }
    return head + "of the " + count(found.met, " spot height", " spot heights") + " within " + r + " of it, " + why +
           ", and such take no part in the level";
}

namespace {

// The spot heights with the box a crossing selection tests, indexed once
// per run: the command adds no spot heights while it searches.
class SpotIndex {
public:
    explicit SpotIndex(const std::vector<cad::Entity>& texts) : index_(Read(texts, spots_)) {}

    // Spot heights inside or crossing the window, in selection order.
    void Window(double x0, double y0, double x1, double y1, std::vector<SpotHeight>& out) {
        index_.Window(x0, y0, x1, y1, hits_);
        out.clear();
        for (std::uint32_t k : hits_) out.push_back(spots_[k]);
    }

private:
    // The spot heights into `spots`, their boxes (a text without one by its
    // insertion point) as the result.
    static std::vector<cad::Box3> Read(const std::vector<cad::Entity>& texts, std::vector<SpotHeight>& spots) {
        std::vector<cad::Box3> boxes;
        boxes.reserve(texts.size());
        spots.reserve(texts.size());
        for (const cad::Entity& e : texts) {
            cad::Text t(e);
            const cad::Point3 ip = t.InsertionPoint();
            cad::Box3 b = cad::ApproximateTextBox(t);
            if (b.Empty()) b.Add(ip);
            boxes.push_back(b);
            spots.push_back({ip.x, ip.y, common::ReadLeadingNumber(t.TextString())});
        }
        return boxes;
    }

    std::vector<SpotHeight> spots_;
    OrdinalIndex index_;
    std::vector<std::uint32_t> hits_;
};

cad::Point3 LevelPoint(const cad::Entity& e) {
    if (e.Type() == "LINE") return cad::Line(e).StartPoint();
    return cad::BlockReference(e).InsertionPoint();
}

}  // namespace

CommandOutcome InterpolateGroundLevels(AttributeContext& ctx, std::string_view radiusText, ElvSetCounts* counts) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    ElvSetCounts n;
    const double radius = common::ReadLeadingNumber(radiusText);
    if (!(radius > 0) || !std::isfinite(radius)) {
        ctx.prompter.Message("Value : the search radius must be a number greater than 0");
        return CommandOutcome::Refused;
    }
    try {
        cad::BeginDocumentCommand(ctx.app, doc, rep);
        ctx.app.SetVisible(true);
        ctx.esc.Open();
        rep.LogMessage("Ground Elevation Set to `Gelv` layer from  code in `elevation` layer with interpolation");
        doc.ZoomExtents();

        // The level points: the lines first, then the outlet blocks.
        std::vector<cad::Entity> points;
        if (cad::SelectionSet ss = cad::SelectSewerLines(doc, ctx.sewerLayer, ctx.prompter)) {
            points = ss.Entities();
            ss.Delete();
        }
        for (const cad::Entity& b : SelectAll(doc, "TEST2", {{0, "INSERT"}, {2, "endblock"}})) points.push_back(b);
        n.total = static_cast<long>(points.size());

        // Pass 1: the level of every point without one, found before
        // anything changes, so that a stop leaves the levels and the
        // ground-level texts (which Gelv reads) as they were.
        std::vector<LevelFound> found(points.size());
        {
            SpotIndex spots(SelectAll(doc, "TEST2", TypeOn("TEXT", kSpotLayer)));
            std::vector<SpotHeight> window;
            rep.ShowProgress(0);
            rep.SetStatus("Set GELV [Esc=Cancel]");
            for (std::size_t k = 0; k < points.size(); ++k) {
                if (ctx.esc.EscPressed()) {
                    model::EndCancelledSaying(
                        ctx, "Elv-set",
                        "at line end " + std::to_string(k + 1) + " of " + std::to_string(points.size()) +
                            " before it changed the drawing: the ground levels and the ground-level texts on "
                            "layer \"" + std::string(kGroundTextLayer) + "\" are as they were");
                    if (counts) *counts = n;
                    return CommandOutcome::Cancelled;
                }
                rep.ReportProgress(static_cast<std::int64_t>(k + 1), static_cast<std::int64_t>(points.size()));
                const cad::Point3 p = LevelPoint(points[k]);
                if (p.z != 0) continue;
                ++n.missing;
                spots.Window(p.x - radius, p.y - radius, p.x + radius, p.y + radius, window);
                found[k] = SearchLevel(p.x, p.y, window);
                if (found[k].kind != LevelFound::Kind::None) ++n.found;
            }
        }

        // Pass 2: every text on the ground-level layer goes, whoever wrote
        // it; the levels found go into the points.
        cad::ClearErrorMarkers(doc, ctx.prompter);
        if (!doc.Layers().Has(kGroundTextLayer)) EnsureLayer(doc, kGroundTextLayer, 2);
        EnsureLayer(doc, cad::kErrorLayer);
        {
            const std::vector<cad::Entity> old = SelectAll(doc, "temp", TypeOn("TEXT", kGroundTextLayer));
            rep.ShowProgress(0);
            rep.SetStatus("Clear GELV Layer");
            for (std::size_t k = 0; k < old.size(); ++k) {
                cad::Entity e = old[k];
                e.Erase();
                rep.ReportProgress(static_cast<std::int64_t>(k + 1), static_cast<std::int64_t>(old.size()));
            }
        }
        std::vector<std::pair<cad::Point3, LevelFound>> unresolved;   // points left without a level
        for (std::size_t k = 0; k < points.size(); ++k) {
            cad::Point3 p = LevelPoint(points[k]);
            if (p.z != 0) continue;
            if (found[k].kind == LevelFound::Kind::None) {
                unresolved.emplace_back(p, found[k]);
                continue;
            }
            p.z = found[k].level;
            // An outlet keeps its level too, so that its ground-level text
            // carries it to the outlet line's end.
            cad::Entity e = points[k];
            if (e.Type() == "LINE") cad::Line(e).SetStartPoint(p);
            else cad::BlockReference(e).SetInsertionPoint(p);
            if (found[k].kind == LevelFound::Kind::Single) {
                cad::Text t = doc.ModelSpace().AddText(CadNumberText(found[k].level), p, 0.4);
                t.SetLayer(kGroundTextLayer);
            }
        }
        doc.ZoomExtents();

        // Pass 3: a ground-level text at every level point.
        rep.ShowProgress(0);
        rep.SetStatus("SEt Glv Text");
        for (std::size_t k = 0; k < points.size(); ++k) {
            rep.ReportProgress(static_cast<std::int64_t>(k), static_cast<std::int64_t>(points.size()));
            const cad::Point3 p = LevelPoint(points[k]);
            cad::Text t = doc.ModelSpace().AddText(common::FormatNumber(p.z, 2), p, 0.4);
            t.SetLayer(kGroundTextLayer);
            t.SetColor(cad::kColorByLayer);
        }
        rep.ShowProgress(0);
        rep.SetStatus("");
        if (counts) *counts = n;
        // A point left without a level gives its lines a ground of 0 and a
        // design far below the ground: say how many, and mark each.
        std::string left;
        if (!unresolved.empty()) {
            const std::string r = common::PlainForm(radius);
            left = std::to_string(unresolved.size()) + (unresolved.size() == 1 ? " line end" : " line ends") +
                   " got no level from the spot heights within the search radius (the \"Value\" box, " + r + ")";
            for (const auto& [p, f] : unresolved) {
                rep.LogMessage(NoLevelMessage(p.x, p.y, radius, f));
                model::MarkError(ctx, p, 5, "");
            }
            rep.LogMessage("Elv-set: " + left + ": marked on layer \"ERROR\"; type a larger radius in Value, or "
                           "add spot heights near them (two or more within the radius, or one nearer than 10), "
                           "and run Elv-set again");
        }
        ctx.prompter.Message("Total =" + std::to_string(n.total) + "\nGelv0 =" + std::to_string(n.missing) +
                             "\nFind Gelv =" + std::to_string(n.found) + (left.empty() ? "" : "\n" + left));
        rep.LogMessage("Elv set...");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        if (counts) *counts = n;
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::attributes
