/*
 * Gives the attribute commands their shared ways to recognise, select and change what lies in a
 * drawing. Entities are recognised by their mark or, failing that, by layer, type and shape;
 * SelectAllOnLayers merges many layer requests into few walks and sorts the finds back to each
 * request. The remaining helpers write items of a line's data group, look up block attributes by
 * tag, and handle layers and the progress bar.
 */
#include "attributes/drawing_ops.h"

#include <algorithm>
#include <cmath>

#include "cad/entities/polyline.h"
#include "cad/entities/text.h"
#include "cad/record_fields.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

void TagAsMade(cad::Entity& e, std::string_view command) { cad::WriteMadeMark(e, command); }

bool IsMade(const cad::Entity& e) { return cad::HasMadeMark(e); }

bool IsRegionWork(const cad::Entity& e) {
    if (IsMade(e)) return true;
    const std::string_view type = e.Type();
    const std::string layer = e.Layer();
    if (common::SameName(layer, "DEN-TXT")) {
        if (type == "LINE") return true;
        return type == "TEXT" && common::StartsWithNoCase(cad::Text(e).TextString(), "A=");
    }
    const bool area = common::SameName(layer, "AREA-PLine"), density = common::SameName(layer, "DEN-Pline");
    if (type != "POLYLINE" || !(area || density)) return false;
    const double width = area ? 0.3 : 1.2;
    const cad::Polyline outline(e);
    const std::vector<cad::Point3> v = outline.Coordinates();
    // Closed means that the last point repeats the first exactly, so the smallest outline, a
    // triangle, has four points.
    if (v.size() < 4 || v.front().x != v.back().x || v.front().y != v.back().y) return false;
    // Both ends of each segment must have the expected width; one differing segment makes the
    // polyline count as somebody else's work.
    for (std::size_t s = 0; s + 1 < v.size(); ++s) {
        double w0 = 0, w1 = 0;
        outline.GetWidth(s, w0, w1);
        if (std::abs(w0 - width) > 1e-9 || std::abs(w1 - width) > 1e-9) return false;
    }
    return true;
}

// The parameter is const, so the call goes through a copy of the entity, which refers to the same
// record.
void SplitMade(const cad::Entity& e) { cad::Entity(e).KeepSplit(); }

bool IsPipeLabel(const cad::Entity& e) {
    // Looked at over the record's tags: the group's values are not needed.
    return e.Type() == "TEXT" && !cad::XDataView(*e.record(), kPipeLabelApp).Empty();
}

// The result runs parallel to the requests: out[k] answers requests[k], and stays empty when
// nothing matches.
std::vector<std::vector<cad::Entity>> SelectAllOnLayers(cad::CadDoc& doc, std::string_view setName,
                                                        const std::vector<LayerRequest>& requests) {
    std::vector<std::vector<cad::Entity>> out(requests.size());
    if (requests.empty()) return out;
    auto plain = [](const std::string& s) { return s.find_first_of("*?,") == std::string::npos; };
    // One request with a wildcard, a list or a blank layer sends all requests down the separate
    // path. One request without a type makes all share a single untyped walk: beside typed walks,
    // an untyped one would find the same entity twice and list it twice.
    bool allPlain = true, allTyped = true;
    for (const LayerRequest& r : requests) {
        allPlain = allPlain && plain(r.layer) && plain(r.type) && !cad::TrimBlanks(r.layer).empty();
        allTyped = allTyped && !cad::TrimBlanks(r.type).empty();
    }
    auto filterOf = [](const LayerRequest& r) {
        return cad::TrimBlanks(r.type).empty() ? cad::SelectionFilter{{8, r.layer}} : TypeOn(r.type, r.layer);
    };
    // Wildcards and lists keep a selection of their own.
    if (!allPlain) {
        for (std::size_t k = 0; k < requests.size(); ++k) out[k] = SelectAll(doc, setName, filterOf(requests[k]));
        return out;
    }
    // One walk per type, for all its layers: a walk of one type passes the
    // other types by without reading their records. Requests without a
    // type share one walk of all types.
    std::vector<std::pair<std::string_view, std::string>> walks;   // the type, its layers
    for (const LayerRequest& r : requests) {
        const std::string_view type = allTyped ? cad::TrimBlanks(r.type) : std::string_view{};
        auto it = std::find_if(walks.begin(), walks.end(),
                               [&](const auto& w) { return common::SameName(w.first, type); });
        if (it == walks.end()) it = walks.insert(walks.end(), {type, std::string()});
        // The layers become one comma-separated filter value, which is why a name holding a comma
        // was ruled out above. Requests TEXT on A, TEXT on B and LINE on A give two walks: TEXT
        // with "A,B" and LINE with "A".
        it->second += (it->second.empty() ? "" : ",") + r.layer;
    }
    for (const auto& [type, layers] : walks) {
        cad::SelectionFilter filter{{8, layers}};
        if (allTyped) filter.insert(filter.begin(), {0, std::string(type)});
        // An entity is of one type: only its type's walk finds it, and each
        // request's entities come in drawing order.
        for (const cad::Entity& e : SelectAll(doc, setName, filter)) {
            const std::string entityType(e.Type()), layer = e.Layer();
            // A walk returns entities of all its joined layers, so each is matched again against
            // every request. The loop does not stop at the first match, because several requests
            // may ask for the same entity.
            for (std::size_t k = 0; k < requests.size(); ++k) {
                const LayerRequest& r = requests[k];
                if (!common::SameName(cad::TrimBlanks(r.layer), cad::TrimBlanks(layer))) continue;
                if (!cad::TrimBlanks(r.type).empty() &&
                    !common::SameName(cad::TrimBlanks(r.type), cad::TrimBlanks(entityType)))
                    continue;
                out[k].push_back(e);
            }
        }
    }
    return out;
}

std::string CadNumberText(double v) { return common::PlainForm(v, common::Precision::Double); }

// Item 0 is the application name, so k must be at least 1. On an empty group, k = 3 first writes
// the name, then pads items 1 to 3, and finally overwrites item 3 with the value. Codes and values
// are two parallel lists and must grow together.
void SetLineRealItem(cad::XDataList& group, int k, double value) {
    if (group.Empty()) {
        group.codes.push_back(1001);
        group.values.emplace_back(model::kLineApp);
    }
    while (static_cast<int>(group.Size()) <= k) {
        const int item = static_cast<int>(group.Size());
        // Padding keeps each item's own kind: text items get "0", the others a real zero.
        if (model::IsLineTextItem(item)) {
            group.codes.push_back(model::kTextCode);
            group.values.emplace_back("0");
        } else {
            group.codes.push_back(model::kRealCode);
            group.values.emplace_back(0.0);
        }
    }
    // The code is set again along with the value, since an item that was already there may have
    // had another code.
    group.codes[k] = model::kRealCode;
    group.values[k] = cad::XValue(value);
}

// Other types than texts and blocks use the middle of their bounding box in plan: corners (0,0)
// and (4,2) give (2,1). An entity without a box gives a default point.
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

// Tags are trimmed once here and share their index with attributes_. Find does not trim the tag it
// is asked for, so callers must pass it without blanks.
BlockAttributes::BlockAttributes(const cad::BlockReference& b) : attributes_(b.GetAttributes()) {
    tags_.reserve(attributes_.size());
    for (const cad::Attribute& a : attributes_) tags_.emplace_back(common::Trim(a.TagString()));
}

cad::Attribute BlockAttributes::Find(std::string_view tag) const {
    for (std::size_t k = 0; k < attributes_.size(); ++k)
        if (common::SameName(tags_[k], tag)) return attributes_[k];
    return {};
}

// Const because only the drawing's attribute changes, not the two lists. A missing tag is passed
// over silently, where SetAttribute would return false.
void BlockAttributes::Set(std::string_view tag, std::string_view value) const {
    cad::Attribute a = Find(tag);
    if (a) a.SetTextString(value);
}

// The total must be above zero, as it is the divisor. The percentage is cut, not rounded: 3 of 8
// gives 37.
void SetBar(cad::Reporter& reporter, std::size_t done, std::size_t total) {
    reporter.SetProgress(static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

std::string EnsureLayer(cad::CadDoc& doc, std::string_view name, int colour) {
    cad::LayerEntry layer = doc.Layers().Add(name);
    // A colour above zero is applied to a layer that already existed as well; the default 0 leaves
    // the layer's colour alone.
    if (colour > 0) layer.SetColor(colour);
    return layer.Name();
}

}  // namespace talvo::attributes
