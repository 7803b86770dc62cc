/*
 * Reads and writes numbered items of extended entity data, builds default data for new lines,
 * finds lines at a point, and remembers entity states for an undo. Reads outside a list give 0 or
 * an empty text, while writes past the end grow the list first. The journal needs Keep before an
 * entity's first change and Created for each new one; then Rollback undoes the work or Forget
 * accepts it.
 */
#include "capture/drawing_access.h"

#include <cmath>

#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/xdata_formats.h"

namespace talvo::capture {

namespace {

// Pads with real zeros until item k exists: a list of 3 items with k = 5 gains items 3, 4 and 5.
// Codes and values grow together because both are read by the same index.
void Extend(cad::XDataList& list, int k) {
    while (static_cast<int>(list.Size()) <= k) {
        list.codes.push_back(model::kRealCode);
        list.values.emplace_back(0.0);
    }
}

// An item's number as a whole number, 0 for none or one past 32 bits.
std::int32_t WholeOf(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return 0;
    const double r = common::RoundHalfEven(*v);
    // Tested after rounding and before the cast: 2147483647.4 rounds to a value that fits, while
    // casting a double out of range is undefined behaviour.
    if (r < -2147483648.0 || r > 2147483647.0) return 0;
    return static_cast<std::int32_t>(r);
}

}  // namespace

std::int32_t ItemInt(const cad::XDataList& list, int k) {
    if (k < 0 || k >= static_cast<int>(list.Size())) return 0;
    return WholeOf(list.values[k].ToNumber());
}

std::string ItemString(const cad::XDataList& list, int k) {
    if (k < 0 || k >= static_cast<int>(list.Size())) return {};
    return list.values[k].ToText();
}

std::int32_t ItemInt(const cad::XDataView& group, int k) {
    if (k < 0 || k >= static_cast<int>(group.Size())) return 0;
    return WholeOf(group.Number(static_cast<std::size_t>(k)));
}

std::string ItemString(const cad::XDataView& group, int k) {
    if (k < 0 || k >= static_cast<int>(group.Size())) return {};
    return group.Value(static_cast<std::size_t>(k)).ToText();
}

void SetItemNumber(cad::XDataList& list, int k, double value) {
    Extend(list, k);
    if (list.codes[k] == model::kTextCode) {
        list.values[k] = cad::XValue(cad::XValue(value).ToText());
    } else {
        list.codes[k] = model::kRealCode;
        list.values[k] = cad::XValue(value);
    }
}

// A missing item, or a code other than text or real, counts as not held, because SetItemNumber
// would add the item or turn its code into a real.
bool ItemHolds(const cad::XDataView& group, int k, double value) {
    if (k < 1 || k >= static_cast<int>(group.Size())) return false;
    const auto at = static_cast<std::size_t>(k);
    const cad::XValue now = group.Value(at);
    if (group.Code(at) == model::kTextCode) return now == cad::XValue(cad::XValue(value).ToText());
    return group.Code(at) == model::kRealCode && now == cad::XValue(value);
}

void SetItemText(cad::XDataList& list, int k, const std::string& value) {
    Extend(list, k);
    list.codes[k] = model::kTextCode;
    list.values[k] = cad::XValue(value);
}

cad::XDataList DefaultLinkXData(std::int64_t number) {
    cad::XDataList l;
    l.codes.push_back(1001);
    l.values.emplace_back(std::string(model::kLinkApp));
    for (int k = 1; k <= 10; ++k) {
        if (k == 8 || k == 10) {
            l.codes.push_back(model::kTextCode);
            l.values.emplace_back("0");
        } else {
            l.codes.push_back(model::kRealCode);
            l.values.emplace_back(k == 1 ? static_cast<double>(number) : 0.0);
        }
    }
    return l;
}

LinesThroughPoint::LinesThroughPoint(cad::CadDoc& doc, const std::vector<cad::Line>& lines, std::string_view layer)
    : doc_(doc), lines_(lines), layer_(layer), plainName_(layer.find_first_of("*?,") == std::string_view::npos) {}

std::vector<cad::Entity> LinesThroughPoint::At(const cad::Point3& p, std::string_view setName, double reach) {
    const cad::Point3 low{p.x - reach, p.y - reach, p.z}, high{p.x + reach, p.y + reach, p.z};
    // With a NaN coordinate the box comparisons on that axis would be false and turn no line away.
    if (!plainName_ || !std::isfinite(p.x) || !std::isfinite(p.y))
        return model::SelectCrossing(doc_, setName, low, high, LinesOn(layer_));
    if (boxes_.empty()) {
        // A line's plan box is the box of its ends, as the index holds it.
        boxes_.resize(lines_.size());
        for (std::size_t k = 1; k < lines_.size(); ++k) {
            boxes_[k].Add(lines_[k].StartPoint());
            boxes_[k].Add(lines_[k].EndPoint());
        }
    }
    cad::Box3 window;
    window.Add(low);
    window.Add(high);
    // The heights are opened wide so that lines match in plan, whatever their elevation.
    window.min.z = -1e300;
    window.max.z = 1e300;
    const std::string_view name = cad::TrimBlanks(layer_);
    std::vector<cad::Entity> out;
    cad::BlockBoxCache blocks(doc_.drawing());
    for (std::size_t k = 1; k < lines_.size(); ++k) {
        const cad::Box3& b = boxes_[k];
        // Strict comparisons keep boxes that only touch: at reach 0, a point with x = 5 still
        // takes a box from 5 to 9.
        if (high.x < b.min.x || low.x > b.max.x || high.y < b.min.y || low.y > b.max.y) continue;
        const cad::Line& l = lines_[k];
        if (!common::SameName(name, cad::TrimBlanks(l.Layer()))) continue;
        // A box hit is not yet a line hit: (9, 1) lies in the box of a line from (0, 0) to (10,
        // 10) but off the line.
        if (cad::OutlineCrossesBox(cad::RecordOutline(*l.record(), blocks), window)) out.push_back(l);
    }
    return out;
}

DefaultData::DefaultData() : design_(model::DefaultLineXData(0)), link_(DefaultLinkXData(0)) {}

// Overwrites item 1 of one shared list, so a reference from an earlier call shows the new number
// too; Design(7) leaves "* 7".
const cad::XDataList& DefaultData::Design(std::int64_t number) {
    design_.values[1] = cad::XValue("* " + std::to_string(number));
    return design_;
}

const cad::XDataList& DefaultData::Link(std::int64_t number) {
    link_.values[1] = cad::XValue(static_cast<double>(number));
    return link_;
}

void DrawingJournal::Keep(const cad::Entity& e) {
    const cad::Record* r = e.record();
    // Only the first state counts: a later Keep must not replace it with a changed one, and
    // created entities need none because Rollback erases them.
    if (!r || created_.count(r) || saved_.count(r)) return;
    saved_.emplace(r, *r);
    order_.push_back(r);
}

void DrawingJournal::Created(const cad::Entity& e) {
    if (e.record()) created_.insert(e.record());
}

void DrawingJournal::Rollback() {
    for (const cad::Record* r : created_) {
        cad::Entity e = doc_.ObjectOf(r);
        if (!e.Erased()) e.Erase();
    }
    for (const cad::Record* r : order_) doc_.ObjectOf(r).Restore(saved_.at(r));
    Forget();
}

void DrawingJournal::Forget() {
    saved_.clear();
    order_.clear();
    created_.clear();
}

}  // namespace talvo::capture
