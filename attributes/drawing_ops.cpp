#include "attributes/drawing_ops.h"

#include "cad/entities/text.h"
#include "cad/procedures/selection_rule.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

void TagAsMade(cad::Entity& e, std::string_view command) {
    e.SetXData({1001, 1000}, {cad::XValue(kMadeApp), cad::XValue(command)});
}

bool IsMade(const cad::Entity& e) { return !e.GetXData(kMadeApp).Empty(); }

bool IsPipeLabel(const cad::Entity& e) { return e.Type() == "TEXT" && !e.GetXData(kPipeLabelApp).Empty(); }

cad::SelectionFilter TypeOn(std::string_view type, std::string_view layer) {
    return {{0, std::string(type)}, {8, std::string(layer)}};
}

namespace {

template <typename Fill>
std::vector<cad::Entity> SelectWith(cad::CadDoc& doc, std::string_view set, Fill fill) {
    cad::SelectionSet ss = cad::MakeSelectionSet(doc, set);
    std::vector<cad::Entity> out;
    try {
        fill(ss);
        out = ss.Entities();
    } catch (...) {
        ss.Delete();
        throw;
    }
    ss.Delete();
    return out;
}

}  // namespace

std::vector<cad::Entity> SelectAll(cad::CadDoc& doc, std::string_view set, const cad::SelectionFilter& filter) {
    return SelectWith(doc, set, [&](cad::SelectionSet& ss) { ss.Select(cad::SelectMode::All, filter); });
}

std::vector<cad::Entity> SelectCrossing(cad::CadDoc& doc, std::string_view set, const cad::Point3& c1,
                                        const cad::Point3& c2, const cad::SelectionFilter& filter) {
    return SelectWith(doc, set, [&](cad::SelectionSet& ss) { ss.Select(cad::SelectMode::Crossing, c1, c2, filter); });
}

std::vector<cad::Entity> SelectInsidePolygon(cad::CadDoc& doc, std::string_view set,
                                             const std::vector<cad::Point3>& polygon,
                                             const cad::SelectionFilter& filter) {
    if (polygon.size() < 3) return {};
    return SelectWith(doc, set, [&](cad::SelectionSet& ss) {
        ss.SelectByPolygon(cad::SelectMode::WindowPolygon, polygon, filter);
    });
}

std::vector<cad::Entity> SelectFence(cad::CadDoc& doc, std::string_view set, const std::vector<cad::Point3>& fence,
                                     const cad::SelectionFilter& filter) {
    if (fence.size() < 2) return {};
    return SelectWith(doc, set, [&](cad::SelectionSet& ss) {
        ss.SelectByPolygon(cad::SelectMode::Fence, fence, filter);
    });
}

std::string CadNumberText(double v) { return common::PlainForm(v, common::Precision::Double); }

void SetLineRealItem(cad::XDataList& group, int k, double value) {
    if (group.Empty()) {
        group.codes.push_back(1001);
        group.values.emplace_back(model::kLineApp);
    }
    while (static_cast<int>(group.Size()) <= k) {
        const int item = static_cast<int>(group.Size());
        if (model::IsLineTextItem(item)) {
            group.codes.push_back(model::kTextCode);
            group.values.emplace_back("0");
        } else {
            group.codes.push_back(model::kRealCode);
            group.values.emplace_back(0.0);
        }
    }
    group.codes[k] = model::kRealCode;
    group.values[k] = cad::XValue(value);
}

cad::Point3 ReferencePoint(const cad::Entity& e) {
    const std::string_view t = e.Type();
    if (t == "TEXT") return cad::Text(e).InsertionPoint();
    if (t == "INSERT") return cad::BlockReference(e).InsertionPoint();
    if (auto box = e.BoundingBox()) return {(box->min.x + box->max.x) / 2, (box->min.y + box->max.y) / 2, 0};
    return {};
}

cad::Attribute FindAttribute(const cad::BlockReference& b, std::string_view tag) {
    for (cad::Attribute& a : b.GetAttributes())
        if (common::SameName(common::Trim(a.TagString()), tag)) return a;
    return {};
}

std::string EnsureLayer(cad::CadDoc& doc, std::string_view name, int colour) {
    cad::LayerEntry layer = doc.Layers().Add(name);
    if (colour > 0) layer.SetColor(colour);
    return layer.Name();
}

void ReportCancel(AttributeContext& ctx, bool logCancel) {
    ctx.reporter.ShowCancelled();
    if (logCancel) ctx.reporter.LogMessage("Cancel");
}

}  // namespace talvo::attributes
