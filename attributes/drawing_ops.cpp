#include "attributes/drawing_ops.h"

#include "cad/entities/text.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

void TagAsMade(cad::Entity& e, std::string_view command) {
    e.SetXData({1001, 1000}, {cad::XValue(kMadeApp), cad::XValue(command)});
}

bool IsMade(const cad::Entity& e) { return !e.GetXData(kMadeApp).Empty(); }

bool IsPipeLabel(const cad::Entity& e) { return e.Type() == "TEXT" && !e.GetXData(kPipeLabelApp).Empty(); }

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

void SetBar(cad::Reporter& reporter, std::size_t done, std::size_t total) {
    reporter.SetProgress(static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

std::string EnsureLayer(cad::CadDoc& doc, std::string_view name, int colour) {
    cad::LayerEntry layer = doc.Layers().Add(name);
    if (colour > 0) layer.SetColor(colour);
    return layer.Name();
}

}  // namespace talvo::attributes
