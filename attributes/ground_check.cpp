#include "attributes/ground_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "attributes/drawing_ops.h"
#include "attributes/ground_levels.h"
#include "attributes/ordinal_index.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/error_markers.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "model/network_line_name.h"

namespace talvo::attributes {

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

// The ground-level texts by insertion point; the command recolours them
// but never moves, adds or erases one.
class GroundTextIndex {
public:
    explicit GroundTextIndex(std::vector<cad::Entity> texts)
        : texts_(std::move(texts)), points_(InsertionPoints(texts_)), index_(PointBoxes(points_)) {}

    // Positions of the texts whose insertion point lies strictly within
    // `tol` of p in x and in y, in selection order.
    const std::vector<std::uint32_t>& Near(const cad::Point3& p, double tol) const {
        index_.Window(p.x - tol, p.y - tol, p.x + tol, p.y + tol, hits_);
        near_.clear();
        for (std::uint32_t k : hits_) {
            const cad::Point3& q = points_[k];
            if (std::abs(p.x - q.x) < tol && std::abs(p.y - q.y) < tol) near_.push_back(k);
        }
        return near_;
    }
    cad::Text TextAt(std::uint32_t k) const { return cad::Text(texts_[k]); }
    std::size_t Size() const { return texts_.size(); }

private:
    static std::vector<cad::Point3> InsertionPoints(const std::vector<cad::Entity>& texts) {
        std::vector<cad::Point3> out;
        out.reserve(texts.size());
        for (const cad::Entity& t : texts) out.push_back(cad::Text(t).InsertionPoint());
        return out;
    }
    static std::vector<cad::Box3> PointBoxes(const std::vector<cad::Point3>& points) {
        std::vector<cad::Box3> out(points.size());
        for (std::size_t k = 0; k < points.size(); ++k) out[k].Add(points[k]);
        return out;
    }

    std::vector<cad::Entity> texts_;
    std::vector<cad::Point3> points_;
    OrdinalIndex index_;
    mutable std::vector<std::uint32_t> hits_, near_;
};

// Reads the level of every text in tolerance of `p` into p.z (the last
// one decides) and recolours them; false when there was none. A text met
// again (at a junction, by the start and the end passes) already has the
// colour this run gave it: `recoloured` by position.
bool TakeLevel(const GroundTextIndex& index, cad::Point3& p, double tol, std::vector<std::uint8_t>& recoloured) {
    bool any = false;
    for (std::uint32_t k : index.Near(p, tol)) {
        cad::Text t = index.TextAt(k);
        p.z = common::ReadLeadingNumber(t.TextString());
        if (!recoloured[k]) t.SetColor(120);
        recoloured[k] = 1;
        any = true;
    }
    return any;
}

}  // namespace

CommandOutcome SetGroundFromGelv(AttributeContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    // Where the stop came, of how many lines, and what the lines hold then.
    auto cancel = [&](std::int64_t k, std::int64_t n, const std::string& left) {
        model::EndCancelledSaying(ctx, "Gelv",
                                  "at line " + std::to_string(k + 1) + " of " + std::to_string(n) + " " + left +
                                      "; run Gelv again");
        return CommandOutcome::Cancelled;
    };
    try {
        cad::BeginDocumentCommand(ctx.app, doc, rep);
        ctx.esc.Open();
        doc.ZoomExtents();
        cad::ClearErrorMarkers(doc, ctx.prompter);
        EnsureLayer(doc, cad::kErrorLayer);
        const std::vector<cad::Entity> network = model::NetworkLines(ctx);
        std::vector<cad::Line> lines(network.begin(), network.end());
        const GroundTextIndex texts(SelectAll(doc, "TEST2", TypeOn("TEXT", kGroundTextLayer)));
        std::vector<std::uint8_t> recoloured(texts.Size(), 0);
        rep.ShowProgress(0);
        rep.SetStatus("Set GELV [Esc=Cancel]");
        rep.LogMessage("Set Ground elevation From Gelv Text \r\nGelv Text is a text in `Gelv` Layer that inserted end "
                       "of each sewer Line ");
        const auto n = static_cast<std::int64_t>(lines.size());

        // Pass 1: the start level comes from its text, or is 0.
        for (std::int64_t k = 0; k < n; ++k) {
            rep.ReportProgress(k + 1, n);
            if (ctx.esc.EscPressed())
                return cancel(k, n, "of its start levels: the lines before it have their start level from the "
                                    "texts, the others keep the one they had");
            cad::Line& l = lines[k];
            cad::Point3 s = l.StartPoint();
            s.z = 0;
            TakeLevel(texts, s, kStartTolerance, recoloured);
            l.SetStartPoint(s);
        }

        // Pass 2: the end level comes from its text, or stays.
        rep.ShowProgress(0);
        rep.SetStatus("Set GELV [Esc=Cancel]");
        for (std::int64_t k = 0; k < n; ++k) {
            rep.ReportProgress(k + 1, n);
            if (ctx.esc.EscPressed())
                return cancel(k, n, "of its end levels: every start level is set, the lines before it have their "
                                    "end level from the texts, the others keep the one they had");
            cad::Line& l = lines[k];
            cad::Point3 e = l.EndPoint();
            if (TakeLevel(texts, e, kEndTolerance, recoloured)) l.SetEndPoint(e);
        }

        // Pass 3: the check.
        long faults = 0;
        rep.ShowProgress(0);
        rep.SetStatus("Check GELV");
        for (std::int64_t k = 0; k < n; ++k) {
            rep.ReportProgress(k + 1, n);
            if (ctx.esc.EscPressed())
                return cancel(k, n, "of its ground check: every level is set, but only the faults of the lines "
                                    "before it are marked");
            const cad::Line& l = lines[k];
            const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            const double len = common::CalcPlanDistance({s.x, s.y, 0}, {e.x, e.y, 0});
            for (const GroundFault& f : CheckGround(s.z, e.z, len)) {
                // The marker's own log line does not say which line: this one does.
                model::MarkError(ctx, f.at == GroundFault::At::Start ? s : e, f.code, f.message);
                rep.LogMessage(std::string(f.message) + ": " + model::NameOfNetworkLine(l, k + 1));
                ++faults;
            }
        }
        model::ClearPanels(rep);
        rep.LogMessage(faults == 0 ? std::string("Gelv: every line has its ground levels")
                                   : "Gelv: " + std::to_string(faults) + " ground level faults marked");
        rep.LogMessage("Gelv...");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::attributes
