#include "cad/selection_set.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/dxf/tag.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::cad {

namespace {

// "*" any run, "?" one character; without regard to case. Bounded: the
// classic two-pointer walk with one backtrack point is linear-times-pattern.
bool WildMatch(std::string_view pat, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pat.size() && (pat[p] == '?' || common::ToLowerAscii(pat[p]) == common::ToLowerAscii(text[t]))) {
            ++p;
            ++t;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// Comma-separated alternatives.
bool MatchAny(std::string_view patterns, std::string_view text) {
    text = TrimBlanks(text);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = patterns.find(',', start);
        const std::string_view one = TrimBlanks(patterns.substr(start, comma == std::string_view::npos ? patterns.npos : comma - start));
        if (WildMatch(one, text)) return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

// A record's layer. A record still as read gives the layer the reader
// noted (a packed one, its shape's), or else is searched in its text: most
// records a filter turns away fail on their layer, and splitting each into
// tags for that costs several times the search.
std::string_view LayerOf(const Record& r) {
    if (!r.tags.Unsplit()) return FieldText(r, 8).value_or("0");
    const TagList::Head head = r.tags.NotedHead();
    if (head.noted) return head.layer.value_or("0");
    if (r.tags.IsPacked()) return FieldText(r, 8).value_or("0");   // a layer given as a number
    return FindTagText(r.tags.Text(), 8).value_or("0");
}

// The value of the record's first tag of `code`, as Record::Find finds it.
// A record still as read is searched where it lies: a filter on a block's
// name or a colour meets every record of a type, and splitting each would
// keep its tags split for good.
std::optional<std::string_view> ValueOf(const Record& r, int code, ValueRoom& room) {
    if (r.tags.Unsplit()) return r.tags.FindUnsplit(code, room);
    const Tag* t = r.Find(code);
    return t ? std::optional(t->value()) : std::nullopt;
}

// The value of a filter item as MatchAny reads it. A single name without
// wildcards, as nearly every filter gives, is compared as a name: a filter
// runs over every record of the drawing.
class Pattern {
public:
    explicit Pattern(std::string_view patterns)
        : patterns_(patterns), name_(TrimBlanks(patterns)),
          plain_(patterns.find_first_of("*?,") == std::string_view::npos) {}
    bool Matches(std::string_view text) const {
        return plain_ ? common::SameName(name_, TrimBlanks(text)) : MatchAny(patterns_, text);
    }

private:
    std::string_view patterns_;
    std::string_view name_;
    bool plain_;
};

struct CompiledFilter {
    const SelectionFilter& items;
    std::vector<Pattern> patterns;   // one per item
    bool paperAsked = false;   // without a 67 pair only model space is searched
    // The spaces whose entities can pass: model space unless a 67 pair
    // asks otherwise, paper space only when every 67 pair asks for it.
    bool modelPasses = true, paperPasses = false;
    // The type part of CadDoc::EntityKinds that passes, when an item names
    // one type without wildcards.
    std::optional<std::uint8_t> typeKind;
    std::vector<std::optional<double>> numbers;   // each item's value as a number, read once
    std::vector<std::uint8_t> itemKinds;   // per item: the type part a single common type name gives; else 0

    explicit CompiledFilter(const SelectionFilter& f) : items(f) {
        patterns.reserve(f.size());
        numbers.reserve(f.size());
        itemKinds.reserve(f.size());
        for (const FilterItem& it : f) {
            if (it.code < 0) throw InvalidInput("filter group code " + std::to_string(it.code) + " is not supported");
            if (it.code == 67) {
                const long long space = ParseInt(it.value).value_or(0);
                modelPasses = modelPasses && space == 0;
                paperPasses = (paperAsked ? paperPasses : true) && space == 1;
                paperAsked = true;
            }
            const bool oneType = it.code == 0 && it.value.find_first_of("*?,") == std::string::npos;
            itemKinds.push_back(oneType ? CadDoc::TypeKind(it.value) : 0);
            if (oneType) typeKind = itemKinds.back();
            patterns.emplace_back(it.value);
            numbers.push_back(ParseReal(it.value));
        }
    }

    // `kind`: the record's entry in CadDoc::EntityKinds, when the caller
    // has it: its space, and a common type, are then read there.
    bool Matches(const Record& r, std::optional<std::uint8_t> kind = std::nullopt) const {
        if (r.erased) return false;
        const std::uint8_t typePart = kind ? std::uint8_t(*kind & ~CadDoc::kPaperKind) : 0;
        // The entity type is at hand, the layer near it; most records fail
        // on these, before any search of their tags.
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].code == 0 && !(typePart != 0 && itemKinds[k] == typePart) && !patterns[k].Matches(r.Type()))
                return false;
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].code == 8 && !patterns[k].Matches(LayerOf(r))) return false;
        const bool paper = kind ? (*kind & CadDoc::kPaperKind) != 0 : InPaperSpace(r);
        if (!paperAsked && paper) return false;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const FilterItem& it = items[k];
            switch (it.code) {
            case 0:
            case 8:
                break;
            case 67:
                if (ParseInt(it.value).value_or(0) != (paper ? 1 : 0)) return false;
                break;
            case 62: {
                const auto want = ParseInt(it.value);
                ValueRoom room;
                const std::optional<std::string_view> v = ValueOf(r, 62, room);
                const long long colour = v ? ParseInt(*v).value_or(256) : 256;   // as FieldInt(r, 62, 256)
                if (!want || *want != colour) return false;
                break;
            }
            default: {
                ValueRoom room;
                const std::optional<std::string_view> v = ValueOf(r, it.code, room);
                if (!v) return false;
                const auto a = ParseReal(*v);
                const std::optional<double>& b = numbers[k];
                if (a && b) {
                    if (*a != *b) return false;
                } else if (!patterns[k].Matches(*v)) {
                    return false;
                }
            }
            }
        }
        return true;
    }
};

Box3 BoxOf(const std::vector<Point3>& pts) {
    Box3 b;
    for (const Point3& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw InvalidInput("a selection point that is not a number");
        b.Add(p);
    }
    return b;
}

}  // namespace

bool PassesFilter(const Record& record, const SelectionFilter& filter) { return CompiledFilter(filter).Matches(record); }

// The items live beside the compiled form that reads them.
struct FilterTest::Compiled {
    explicit Compiled(SelectionFilter f) : items(std::move(f)), test(items) {}
    SelectionFilter items;
    CompiledFilter test;
};
FilterTest::FilterTest(SelectionFilter filter) : compiled_(std::make_unique<Compiled>(std::move(filter))) {}
FilterTest::~FilterTest() = default;
bool FilterTest::Passes(const Record& record) const { return compiled_->test.Matches(record); }
const SelectionFilter& FilterTest::filter() const { return compiled_->items; }

std::string SelectionSet::Name() const { return data_ ? data_->name : std::string(); }

namespace {

void CheckLive(const std::shared_ptr<SelectionSetData>& d) {
    if (!d || d->deleted) throw InvalidInput("the selection set was deleted");
}

void Merge(SelectionSetData& s, const std::vector<std::uint32_t>& found) {
    std::vector<std::uint32_t> merged;
    merged.reserve(s.ordinals.size() + found.size());
    std::set_union(s.ordinals.begin(), s.ordinals.end(), found.begin(), found.end(), std::back_inserter(merged));
    s.ordinals = std::move(merged);
    s.liveGeneration = ~std::uint64_t{0};
}

// Candidates from the index of the space the filter lets through (a 67
// pair cannot let both through), in drawing order, kept when the filter
// and the test pass.
template <class Test>
std::vector<std::uint32_t> Geometric(CadDoc& doc, const Box3& area, const CompiledFilter& filter, Test test) {
    std::vector<std::uint32_t> out;
    if (!filter.modelPasses && !filter.paperPasses) return out;
    const auto& ents = doc.drawing().entities;
    BlockBoxCache blocks(doc.drawing());
    for (std::uint32_t i : doc.QueryIndex(area, filter.paperPasses)) {
        const Record& r = *ents[i];
        if (filter.Matches(r) && test(r, blocks)) out.push_back(i);
    }
    return out;
}

}  // namespace

void SelectionSet::Select(SelectMode mode, const SelectionFilter& filter) {
    if (mode != SelectMode::All) throw InvalidInput("this selection mode needs corner points");
    Select(mode, Point3{}, Point3{}, filter);
}

void SelectionSet::Select(SelectMode mode, const Point3& c1, const Point3& c2, const SelectionFilter& filter) {
    CheckLive(data_);
    const CompiledFilter f(filter);
    std::vector<std::uint32_t> found;
    const auto& ents = doc_->drawing().entities;
    Box3 window = BoxOf({c1, c2});
    window.min.z = -1e300;
    window.max.z = 1e300;
    switch (mode) {
    case SelectMode::All: {
        // The kinds turn away the other space and other types without
        // reading their records.
        const std::vector<std::uint8_t>& kinds = doc_->EntityKinds();
        constexpr std::uint8_t kPaper = CadDoc::kPaperKind;
        for (std::size_t i = 0; i < ents.size(); ++i) {
            const std::uint8_t kind = kinds[i];
            if (!((kind & kPaper) ? f.paperPasses : f.modelPasses)) continue;
            if (f.typeKind && (kind & ~kPaper) != *f.typeKind) continue;
            if (f.Matches(*ents[i], kind)) found.push_back(std::uint32_t(i));
        }
        break;
    }
    case SelectMode::Window:
        found = Geometric(*doc_, window, f, [&](const Record& r, BlockBoxCache& blocks) {
            auto b = RecordBox(r, blocks);
            return b && b->min.x >= window.min.x && b->max.x <= window.max.x && b->min.y >= window.min.y &&
                   b->max.y <= window.max.y;
        });
        break;
    case SelectMode::Crossing:
        found = Geometric(*doc_, window, f, [&](const Record& r, BlockBoxCache& blocks) {
            return OutlineCrossesBox(RecordOutline(r, blocks), window);
        });
        break;
    default:
        throw InvalidInput("selection mode " + std::to_string(int(mode)) + " takes a point list (SelectByPolygon)");
    }
    Merge(*data_, found);
}

void SelectionSet::SelectByPolygon(SelectMode mode, const std::vector<Point3>& points, const SelectionFilter& filter) {
    CheckLive(data_);
    const CompiledFilter f(filter);
    std::vector<std::uint32_t> found;
    Box3 area = BoxOf(points);
    switch (mode) {
    case SelectMode::Fence:
        if (points.size() < 2) throw InvalidInput("a fence needs two points or more");
        found = Geometric(*doc_, area, f, [&](const Record& r, BlockBoxCache& blocks) {
            return OutlineCrossesFence(RecordOutline(r, blocks), points);
        });
        break;
    case SelectMode::WindowPolygon:
        if (points.size() < 3) throw InvalidInput("a polygon needs three points or more");
        found = Geometric(*doc_, area, f, [&](const Record& r, BlockBoxCache& blocks) {
            return OutlineInsidePolygon(RecordOutline(r, blocks), points);
        });
        break;
    case SelectMode::CrossingPolygon:
        if (points.size() < 3) throw InvalidInput("a polygon needs three points or more");
        found = Geometric(*doc_, area, f, [&](const Record& r, BlockBoxCache& blocks) {
            return OutlineCrossesPolygon(RecordOutline(r, blocks), points);
        });
        break;
    default:
        throw InvalidInput("selection mode " + std::to_string(int(mode)) + " is not a polygon or fence mode");
    }
    Merge(*data_, found);
}

void SelectionSet::AddItems(const std::vector<Entity>& entities) {
    CheckLive(data_);
    std::vector<std::uint32_t> found;
    for (const Entity& e : entities) {
        const std::size_t i = doc_->OrdinalOf(e.record());
        if (i == std::string::npos) throw InvalidInput("only entities of model or paper space can be added to a selection set");
        found.push_back(std::uint32_t(i));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    Merge(*data_, found);
}

void SelectionSet::RemoveItems(const std::vector<Entity>& entities) {
    CheckLive(data_);
    std::vector<std::uint32_t> drop;
    for (const Entity& e : entities) {
        const std::size_t i = doc_->OrdinalOf(e.record());
        if (i != std::string::npos) drop.push_back(std::uint32_t(i));
    }
    std::sort(drop.begin(), drop.end());
    std::vector<std::uint32_t> kept;
    std::set_difference(data_->ordinals.begin(), data_->ordinals.end(), drop.begin(), drop.end(), std::back_inserter(kept));
    data_->ordinals = std::move(kept);
    data_->liveGeneration = ~std::uint64_t{0};
}

namespace {
const std::vector<std::uint32_t>& Live(CadDoc& doc, SelectionSetData& s) {
    if (s.liveGeneration != doc.EntityGeneration()) {
        const auto& ents = doc.drawing().entities;
        s.live.clear();
        for (std::uint32_t i : s.ordinals)
            if (i < ents.size() && !ents[i]->erased) s.live.push_back(i);
        s.liveGeneration = doc.EntityGeneration();
    }
    return s.live;
}
}  // namespace

std::size_t SelectionSet::Count() const {
    CheckLive(data_);
    return Live(*doc_, *data_).size();
}

Entity SelectionSet::Item(std::size_t index) const {
    CheckLive(data_);
    const auto& live = Live(*doc_, *data_);
    if (index >= live.size()) throw InvalidInput("item " + std::to_string(index) + " of a set of " + std::to_string(live.size()));
    return doc_->ObjectOf(doc_->drawing().entities[live[index]].get());
}

std::vector<Entity> SelectionSet::Entities() const {
    CheckLive(data_);
    std::vector<Entity> out;
    for (std::uint32_t i : Live(*doc_, *data_)) out.push_back(doc_->ObjectOf(doc_->drawing().entities[i].get()));
    return out;
}

void SelectionSet::Clear() {
    CheckLive(data_);
    data_->ordinals.clear();
    data_->liveGeneration = ~std::uint64_t{0};
}

void SelectionSet::Erase() {
    for (Entity& e : Entities()) e.Erase();
    Clear();
}

void SelectionSet::Delete() {
    CheckLive(data_);
    data_->deleted = true;
    doc_->selectionSets().erase(common::ToUpper(data_->name));
}

bool SelectionSet::Deleted() const { return !data_ || data_->deleted; }

// ---- the document's sets

SelectionSet SelectionSetTable::Add(std::string_view name) {
    const std::string key = common::ToUpper(TrimBlanks(name));
    if (key.empty()) throw InvalidInput("an empty selection set name");
    auto& sets = doc_->selectionSets();
    if (sets.count(key)) throw SelectionSetNameTaken(std::string(TrimBlanks(name)));
    auto data = std::make_shared<SelectionSetData>();
    data->name = std::string(TrimBlanks(name));
    sets.emplace(key, data);
    return SelectionSet(doc_, data);
}

std::optional<SelectionSet> SelectionSetTable::Find(std::string_view name) const {
    auto& sets = doc_->selectionSets();
    auto it = sets.find(common::ToUpper(TrimBlanks(name)));
    if (it == sets.end()) return std::nullopt;
    return SelectionSet(doc_, it->second);
}

SelectionSet SelectionSetTable::Item(std::string_view name) const {
    if (auto s = Find(name)) return *s;
    throw KeyNotFound(std::string(name));
}

std::size_t SelectionSetTable::Count() const { return doc_->selectionSets().size(); }

}  // namespace talvo::cad
