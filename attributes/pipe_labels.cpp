#include "attributes/pipe_labels.h"

#include <optional>

#include "attributes/drawing_ops.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/entity_batch.h"
#include "cad/xdata.h"
#include "common/rounding.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

double LabelItem(const cad::Entity& label, int k) {
    const cad::XDataView d(*label.record(), kPipeLabelApp);
    return static_cast<int>(d.Size()) > k ? d.Number(static_cast<std::size_t>(k)).value_or(0) : 0;
}

std::pair<cad::Point3, cad::Point3> LabelWindow(const cad::Point3& p) {
    return {{p.x + 0.5, p.y + 0.5, p.z}, {p.x - 0.5, p.y - 0.5, p.z}};
}

std::vector<cad::Entity> LinesAtLabel(AttributeContext& ctx, const cad::Point3& p) {
    const auto [a, b] = LabelWindow(p);
    return SelectCrossing(ctx.doc, "TEST_SSET2", a, b, TypeOn("LINE", ctx.sewerLayer));
}

bool WritePipeLabels(AttributeContext& ctx, const PipeLabelRun& run) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    if (run.setArea) {
        rep.ShowProgress(0);
        rep.SetPercentText("");
        rep.SetStatus("Set Pipe number");
    } else {
        rep.SetStatus("Set Pipe No.");
        rep.LogMessage("Set Pipe Number ");
        rep.ShowProgress(0);
    }
    // Only the program's own texts go: an engineer's note on the sewer
    // layer stays.
    for (cad::Entity& t : SelectAll(doc, run.setArea ? "TEST_SS1" : "reg_sset4", TypeOn("TEXT", ctx.sewerLayer))) {
        if (!IsPipeLabel(t) && !IsMade(t)) continue;
        t.Erase();
        if (!run.setArea && ctx.esc.EscPressed()) {
            model::EndCancelled(ctx);
            return false;
        }
    }
    const std::vector<cad::Entity> lines = model::NetworkLines(ctx);
    const auto n = static_cast<std::int64_t>(lines.size());
    // The first label is made call by call: its group registers the
    // label's application after the label takes its handle. The others are
    // built whole, each record as those calls would leave it.
    std::optional<cad::EntityBatch> batch;
    cad::EntityBatch::TextLook look;
    look.height = 0.01;
    cad::XDataGroup group;
    for (std::int64_t k = 0; k < n; ++k) {
        rep.ReportProgress(k + 1, n);
        cad::Line line(lines[k]);
        const cad::Point3 s = line.StartPoint(), e = line.EndPoint();
        const cad::Point3 mid{(s.x + e.x) / 2, (s.y + e.y) / 2, (s.z + e.z) / 2};
        // Read over the record's tags: only the address is needed.
        const cad::XDataView link(*line.record(), model::kLinkApp);
        if (!run.setArea && ctx.esc.EscPressed()) {
            model::EndCancelled(ctx);
            return false;
        }
        if (link.Size() < 2) {
            model::MarkError(ctx, mid, 50, "Edit Error");
            continue;
        }
        const cad::XValue address = link.Value(1);
        const cad::XDataList data{{1001, 1040, 1040, 1040, 1040, 1040},
                                  {cad::XValue(kPipeLabelApp), cad::XValue(address.ToNumber().value_or(0)),
                                   cad::XValue(common::RoundHalfEven(cad::Line::Length(s, e))), cad::XValue(0.0),
                                   cad::XValue(0.0), cad::XValue(0.0)}};
        if (batch) {
            group.Assign(doc, data);
            look.xdata = &group;
            SplitMade(batch->AddText(address.ToText(), mid, look));
        } else {
            cad::Text label = doc.ModelSpace().AddText(address.ToText(), mid, 0.01);
            label.SetLayer(ctx.sewerLayer);
            label.SetXData(data);
            batch.emplace(doc.ModelSpace());
            look.layer = batch->Layer(ctx.sewerLayer);
        }
    }
    if (!run.setArea) rep.SetPercentText("");
    return true;
}

void ResetCatchmentItems(const std::vector<cad::Entity>& lines, const std::unordered_set<const cad::Record*>& skip) {
    for (const cad::Entity& e : lines) {
        if (skip.count(e.record())) continue;
        // Lines without link data get no label and keep their values.
        if (cad::XDataView(*e.record(), model::kLinkApp).Size() < 2) continue;
        cad::Line line(e);
        // The drop and inlet time that share the group are the engineer's
        // and stay.
        cad::XDataList data = line.GetXData(model::kLineApp);
        if (!data.Empty()) {
            SetLineRealItem(data, 4, 0);
            SetLineRealItem(data, 5, 0);
            line.SetXData(data);
        }
        if (!cad::XDataView(*line.record(), kAreaDensityApp).Empty())
            line.SetXData({1001, 1040, 1040}, {cad::XValue(kAreaDensityApp), cad::XValue(0.0), cad::XValue(0.0)});
    }
}

}  // namespace talvo::attributes
