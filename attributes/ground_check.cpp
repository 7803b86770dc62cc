#include "attributes/ground_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "attributes/drawing_ops.h"
#include "attributes/ground_levels.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/error_markers.h"
#include "cad/procedures/selection_rule.h"
#include "common/format.h"
#include "common/leading_number.h"

namespace talvo::attributes {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

std::vector<GroundFault> CheckGround(double startLevel, double endLevel, double planLength) {
    std::vector<GroundFault> out;
    if (endLevel == 0) out.push_back({GroundFault::At::End, 5, "Error Gr.El.=0 (Error #5)"});
    if (startLevel == 0) out.push_back({GroundFault::At::Start, 5, "Error Gr.El.=0 (Error #5)"});
    if (!(planLength > 0)) {
        out.push_back({GroundFault::At::Start, 40, "Error : Length =0 (Error #40)"});
        return out;
    }
    const double s = (startLevel - endLevel) / planLength;
    if (s > -0.5 && s < -0.1) out.push_back({GroundFault::At::Start, 51, "Error Gr.Slope <-.1 (error #51)"});
    if (std::abs(s) >= 0.5) out.push_back({GroundFault::At::Start, 151, "Gr.Slope <-.1"});
    return out;
}

namespace {

using BgPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BgBox = bg::model::box<BgPoint>;
using TextEntry = std::pair<BgPoint, std::uint32_t>;

// The ground-level texts by insertion point; the command recolours them
// but never moves, adds or erases one.
class GroundTextIndex {
public:
    explicit GroundTextIndex(std::vector<cad::Entity> texts) : texts_(std::move(texts)) {
        std::vector<TextEntry> entries;
        entries.reserve(texts_.size());
        for (std::uint32_t i = 0; i < texts_.size(); ++i) {
            const cad::Point3 p = cad::Text(texts_[i]).InsertionPoint();
            entries.emplace_back(BgPoint(p.x, p.y), i);
        }
        tree_ = bgi::rtree<TextEntry, bgi::rstar<16>>(entries.begin(), entries.end());
    }

    // Texts whose insertion point lies strictly within `tol` of p in x and
    // in y, in selection order.
    std::vector<cad::Text> Near(const cad::Point3& p, double tol) const {
        std::vector<TextEntry> hits;
        tree_.query(bgi::intersects(BgBox(BgPoint(p.x - tol, p.y - tol), BgPoint(p.x + tol, p.y + tol))),
                    std::back_inserter(hits));
        std::sort(hits.begin(), hits.end(), [](const TextEntry& a, const TextEntry& b) { return a.second < b.second; });
        std::vector<cad::Text> out;
        for (const TextEntry& h : hits) {
            const double x = bg::get<0>(h.first), y = bg::get<1>(h.first);
            if (std::abs(p.x - x) < tol && std::abs(p.y - y) < tol) out.emplace_back(texts_[h.second]);
        }
        return out;
    }

private:
    std::vector<cad::Entity> texts_;
    bgi::rtree<TextEntry, bgi::rstar<16>> tree_;
};

// Reads the level of every text in tolerance of `p` into p.z (the last
// one decides) and recolours them; false when there was none.
bool TakeLevel(const GroundTextIndex& index, cad::Point3& p, double tol) {
    bool any = false;
    for (cad::Text& t : index.Near(p, tol)) {
        p.z = common::ReadLeadingNumber(t.TextString());
        t.SetColor(120);
        any = true;
    }
    return any;
}

}  // namespace

CommandOutcome SetGroundFromGelv(AttributeContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    const cad::Point3 base{ctx.data.BasePoint[0], ctx.data.BasePoint[1], ctx.data.BasePoint[2]};
    auto cancel = [&] {
        ReportCancel(ctx, true);
        return CommandOutcome::Cancelled;
    };
    try {
        cad::BeginDocumentCommand(ctx.app, doc, rep);
        ctx.esc.Open();
        doc.ZoomExtents();
        cad::ClearErrorMarkers(doc, ctx.prompter);
        EnsureLayer(doc, cad::kErrorLayer);
        std::vector<cad::Line> lines;
        if (cad::SelectionSet ss = cad::SelectSewerLines(doc, ctx.sewerLayer, ctx.prompter))
            for (const cad::Entity& e : ss.Entities()) lines.emplace_back(e);
        const GroundTextIndex texts(SelectAll(doc, "TEST2", TypeOn("TEXT", kGroundTextLayer)));
        rep.ShowProgress(0);
        rep.SetStatus("Set GELV [Esc=Cancel]");
        rep.LogMessage("Set Ground elevation From Gelv Text \r\nGelv Text is a text in `Gelv` Layer that inserted end "
                       "of each sewer Line ");
        const auto n = static_cast<std::int64_t>(lines.size());

        // Pass 1: the start level comes from its text, or is 0.
        for (std::int64_t k = 0; k < n; ++k) {
            rep.ReportProgress(k + 1, n);
            if (ctx.esc.EscPressed()) return cancel();
            cad::Line& l = lines[k];
            cad::Point3 s = l.StartPoint();
            s.z = 0;
            TakeLevel(texts, s, kStartTolerance);
            l.SetStartPoint(s);
        }

        // Pass 2: the end level comes from its text, or stays.
        rep.ShowProgress(0);
        rep.SetStatus("Set GELV [Esc=Cancel]");
        for (std::int64_t k = 0; k < n; ++k) {
            rep.ReportProgress(k + 1, n);
            if (ctx.esc.EscPressed()) return cancel();
            cad::Line& l = lines[k];
            cad::Point3 e = l.EndPoint();
            if (TakeLevel(texts, e, kEndTolerance)) l.SetEndPoint(e);
        }

        // Pass 3: the check.
        rep.ShowProgress(0);
        rep.SetStatus("Check GELV");
        for (std::int64_t k = 0; k < n; ++k) {
            rep.ReportProgress(k + 1, n);
            if (ctx.esc.EscPressed()) return cancel();
            const cad::Line& l = lines[k];
            const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            const double len = common::CalcPlanDistance({s.x, s.y, 0}, {e.x, e.y, 0});
            for (const GroundFault& f : CheckGround(s.z, e.z, len))
                cad::MarkError(doc, base, f.at == GroundFault::At::Start ? s : e, f.code, f.message, rep);
        }
        rep.ShowProgress(0);
        rep.SetPercentText("");
        rep.SetStatus("");
        rep.LogMessage("Gelv...");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        rep.ClearProgress();
        return CommandOutcome::Failed;
    }
}

}  // namespace talvo::attributes
