#include "attributes/plan_lookup.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "cad/shapes.h"
#include "common/text.h"
#include "model/command_helpers.h"

namespace talvo::attributes {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BgPoint = bg::model::d2::point_xy<double>;
using BgBox = bg::model::box<BgPoint>;
using BgPolygon = bg::model::polygon<BgPoint>;
using Value = std::pair<BgBox, std::uint32_t>;
using Tree = bgi::rtree<Value, bgi::rstar<16>>;

// The names a plain kind tests, each a list of alternatives, or nullopt
// for a filter the lookup leaves to the drawing.
struct Names {
    using List = std::vector<std::string_view>;   // trimmed; empty: not tested
    List type, layer, block;
};
std::optional<Names> PlainNames(const cad::SelectionFilter& filter) {
    Names n;
    for (const cad::FilterItem& it : filter) {
        Names::List* slot = it.code == 0 ? &n.type : it.code == 8 ? &n.layer : it.code == 2 ? &n.block : nullptr;
        if (!slot || !slot->empty() || it.value.find_first_of("*?") != std::string::npos) return std::nullopt;
        const std::string_view value = it.value;
        for (std::size_t start = 0;;) {
            const std::size_t comma = value.find(',', start);
            const std::string_view one =
                cad::TrimBlanks(value.substr(start, comma == std::string_view::npos ? value.npos : comma - start));
            // A block name that reads as a number is compared as one.
            if (one.empty() || (it.code == 2 && cad::ParseReal(it.value))) return std::nullopt;
            slot->push_back(one);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    if (n.type.empty()) return std::nullopt;
    return n;
}

bool AnyOf(const Names::List& names, std::string_view value) {
    value = cad::TrimBlanks(value);
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return common::SameName(n, value); });
}

BgBox ToBg(const cad::Box3& b) { return BgBox(BgPoint(b.min.x, b.min.y), BgPoint(b.max.x, b.max.y)); }

bool Meets(const cad::Box3& a, const cad::Box3& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool Within(const cad::Box3& inner, const cad::Box3& outer) {
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

// The box grown on each side by far more than a rounding of its corners.
cad::Box3 Widened(const cad::Box3& b) {
    const double m = 1e-9 * std::max({1.0, std::abs(b.min.x), std::abs(b.max.x), std::abs(b.min.y), std::abs(b.max.y)});
    cad::Box3 out = b;
    out.min.x -= m;
    out.min.y -= m;
    out.max.x += m;
    out.max.y += m;
    return out;
}

// The points' plan box; nullopt when one is not a number (the drawing's
// selection then says so).
std::optional<cad::Box3> PointsBox(const std::vector<cad::Point3>& pts) {
    cad::Box3 b;
    for (const cad::Point3& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        b.Add(p);
    }
    return b;
}

// A polygon asked about, as the selection test reads it (closed, its
// orientation corrected), with the boxes of its edges. A region of a large
// town has hundreds of edges and a box holding thousands of candidates: the
// edges are also kept by the strips of x they span, so that a candidate
// looks at the few edges near it.
struct AskedPolygon {
    std::vector<cad::Point3> points;
    BgPolygon polygon;
    bool valid = false;
    std::vector<cad::Box3> edges;
    double x0 = 0, stripWidth = 0;
    std::vector<std::vector<std::uint32_t>> strips;   // edges by strip, in ring order

    void Set(const std::vector<cad::Point3>& pts) {
        if (pts == points && !edges.empty()) return;
        points = pts;
        polygon.clear();
        for (const cad::Point3& p : pts) bg::append(polygon.outer(), BgPoint(p.x, p.y));
        bg::append(polygon.outer(), BgPoint(pts.front().x, pts.front().y));
        bg::correct(polygon);
        valid = bg::is_valid(polygon);
        edges.clear();
        const auto& ring = polygon.outer();
        cad::Box3 all;
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
            cad::Box3 e;
            e.Add(cad::Point3{ring[i].x(), ring[i].y(), 0});
            e.Add(cad::Point3{ring[i + 1].x(), ring[i + 1].y(), 0});
            edges.push_back(e);
            all.Add(e.min);
            all.Add(e.max);
        }
        const std::size_t count = std::clamp<std::size_t>(edges.size() / 2, 1, 512);
        x0 = all.Empty() ? 0 : all.min.x;
        stripWidth = all.Empty() ? 0 : (all.max.x - all.min.x) / static_cast<double>(count);
        if (!(stripWidth > 0) || !std::isfinite(stripWidth)) stripWidth = 0;
        strips.assign(stripWidth > 0 ? count : 1, {});
        for (std::uint32_t i = 0; i < edges.size(); ++i) {
            // The winding test counts an edge at an x its ends come near
            // within a rounding; the margin takes in many times that.
            const cad::Box3& e = edges[i];
            const double margin = 1e-9 * std::max({1.0, std::abs(e.min.x), std::abs(e.max.x)});
            for (std::size_t k = Strip(e.min.x - margin), last = Strip(e.max.x + margin); k <= last; ++k)
                strips[k].push_back(i);
        }
    }

    // The strip of x; never less for a greater x.
    std::size_t Strip(double x) const {
        if (stripWidth <= 0) return 0;
        const double t = (x - x0) / stripWidth;
        if (!(t >= 0)) return 0;
        if (t >= static_cast<double>(strips.size() - 1)) return strips.size() - 1;
        return static_cast<std::size_t>(t);
    }

    // Whether the box meets the box of an edge.
    bool NearAnEdge(const cad::Box3& b) const {
        for (std::size_t k = Strip(b.min.x), last = Strip(b.max.x); k <= last; ++k)
            for (std::uint32_t i : strips[k])
                if (Meets(edges[i], b)) return true;
        return false;
    }

    // bg::within of the point: the same winding over the edges of the
    // point's strip, as every other edge adds nothing to it.
    bool Contains(const BgPoint& p) const {
        using Winding = bg::strategy::within::cartesian_winding<>;
        Winding::state_type state;
        const auto& ring = polygon.outer();
        if (ring.size() < 4) return false;
        for (std::uint32_t i : strips[Strip(p.x())])
            if (!Winding::apply(p, ring[i], ring[i + 1], state)) break;
        return Winding::result(state) == 1;
    }
};

struct Candidate {
    const cad::Record* record = nullptr;
    std::optional<cad::Box3> box;        // as the drawing's index holds it
    std::optional<cad::Outline> outline; // made when first tested
    cad::Box3 outlineBox;                // of the outline's points
    bool gone = false;                   // no longer of the kind
    bool inTree = false;                 // the tree holds its box as it is
    bool loose = false;                  // in the kind's loose list
};

struct KindData {
    LookupKind kind;
    Names names;
    bool plain = false;
    std::vector<Candidate> candidates;   // in drawing order
    Tree tree;
    // Candidates drawn or moved since the tree was packed, looked at one by
    // one: an insert into the tree costs many times a place in a packing.
    std::vector<std::uint32_t> loose;
    std::unordered_map<const cad::Record*, std::uint32_t> place;

    void Loosen(std::uint32_t at) {
        Candidate& c = candidates[at];
        c.inTree = false;
        if (!c.loose) loose.push_back(at);
        c.loose = true;
    }
    // Packs the tree anew once the loose ones are many.
    void Pack(bool always) {
        if (!always && loose.size() < 64 + candidates.size() / 16) return;
        std::vector<Value> values;
        values.reserve(candidates.size());
        for (std::uint32_t at = 0; at < candidates.size(); ++at) {
            Candidate& c = candidates[at];
            c.inTree = c.box.has_value();
            c.loose = false;
            if (c.box) values.emplace_back(ToBg(*c.box), at);
        }
        tree = Tree(values.begin(), values.end());
        loose.clear();
    }
};

bool checkAnswers = false;
// The selection that checks an answer: a name no command takes.
constexpr std::string_view kCheckSet = "PlanLookup check";

// Where a shared answer and the drawing's own differ: the kind, the
// question and both answers by handle.
void ExpectSameAnswer(const LookupKind& kind, const std::string& question, const std::vector<cad::Entity>& shared,
                      const std::vector<cad::Entity>& asked) {
    if (shared == asked) return;
    auto handles = [](const std::vector<cad::Entity>& found) {
        std::string out;
        for (const cad::Entity& e : found) out += " " + e.HandleText();
        return out;
    };
    std::string filter;
    for (const cad::FilterItem& it : kind.filter) filter += " (" + std::to_string(it.code) + " " + it.value + ")";
    throw std::logic_error("PlanLookup: kind" + filter + ", " + question + ": the lookup gives" + handles(shared) +
                           ", the drawing" + handles(asked));
}

std::string PointsText(const char* what, const std::vector<cad::Point3>& pts) {
    std::string out = what;
    for (const cad::Point3& p : pts) out += " " + cad::FormatReal(p.x) + "," + cad::FormatReal(p.y);
    return out;
}

bool SameBox(const std::optional<cad::Box3>& a, const std::optional<cad::Box3>& b) {
    if (!a || !b) return !a && !b;
    return a->min.x == b->min.x && a->min.y == b->min.y && a->max.x == b->max.x && a->max.y == b->max.y;
}

}  // namespace

struct PlanLookup::Impl {
    cad::CadDoc& doc;
    LookupWay way;
    std::vector<KindData> kinds;
    std::size_t seen = 0;                         // entities of the drawing looked at
    std::uint64_t revision = 0;                   // of the drawing when they were
    AskedPolygon asked;                           // the polygon asked about last
    std::vector<Value> hits;                      // of the tree, in the answer being made
    std::vector<std::uint32_t> order;             // the candidates it looks at
    // Block contents by name: kept while the drawing gains no block.
    std::optional<cad::BlockBoxCache> blockBoxes;
    std::size_t blockCount = 0;

    cad::BlockBoxCache& Blocks() {
        const std::size_t n = doc.drawing().blocks.size();
        if (!blockBoxes || n != blockCount) {
            blockBoxes.emplace(doc.drawing());
            blockCount = n;
        }
        return *blockBoxes;
    }

    Impl(cad::CadDoc& d, LookupWay w) : doc(d), way(w) {}

    bool Shared(const KindData& k) const { return way == LookupWay::Shared && k.plain; }

    // The outline the selections test. A reference's is the ring of its box,
    // which the candidate holds as it is now (made from the attributes'
    // texts, it costs many times a line's).
    cad::Outline OutlineOf(const Candidate& c) {
        const std::string_view type = c.record->Type();
        if (type == "INSERT" && c.box) {
            cad::Outline o;
            o.kind = cad::Outline::Kind::Area;
            o.paths.push_back(cad::RingOfBox(*c.box));
            return o;
        }
        return cad::RecordOutline(*c.record, Blocks());
    }

    // The selection filter's test of type, layer and block name for a plain kind.
    // The type and the layer (an entity's, "0" when it names none) first:
    // most entities of a walk fail on them.
    bool OfKind(const KindData& k, const cad::Record& r) {
        if (r.erased || !AnyOf(k.names.type, r.Type())) return false;
        if (!k.names.layer.empty() && !AnyOf(k.names.layer, cad::FieldText(r, 8).value_or("0"))) return false;
        if (!k.names.block.empty()) {
            const std::optional<std::string_view> name = cad::FieldText(r, 2);
            if (!name || !AnyOf(k.names.block, *name)) return false;
        }
        return !cad::InPaperSpace(r);
    }

    void Add(KindData& k, const cad::Record* r, cad::BlockBoxCache& blocks) {
        const auto at = static_cast<std::uint32_t>(k.candidates.size());
        Candidate c;
        c.record = r;
        c.box = cad::RecordBox(*c.record, blocks);
        k.candidates.push_back(std::move(c));
        k.place.emplace(r, at);
        k.Loosen(at);
    }

    // One walk of the drawing for every kind, in drawing order. As the
    // drawing's selection does, the type numbers of the entities turn away
    // the other types without reading their records.
    void Gather() {
        const auto& ents = doc.drawing().entities;
        std::vector<std::pair<KindData*, std::vector<bool>>> walking;   // the kind, the type numbers it takes
        for (KindData& k : kinds) {
            if (!Shared(k)) continue;
            std::vector<bool> types(256, false);
            for (std::string_view type : k.names.type) types[cad::CadDoc::TypeKind(type)] = true;
            walking.emplace_back(&k, std::move(types));
        }
        if (!walking.empty()) {
            // The records of each kind first: a candidate is many times a
            // record's address, and a list grown one by one would move them
            // all again and again.
            std::vector<std::vector<const cad::Record*>> found(walking.size());
            const std::vector<std::uint8_t>& typeKinds = doc.EntityKinds();
            for (std::size_t i = 0; i < ents.size(); ++i) {
                const std::uint8_t kind = typeKinds[i];
                if (kind & cad::CadDoc::kPaperKind) continue;
                for (std::size_t w = 0; w < walking.size(); ++w) {
                    auto& [k, types] = walking[w];
                    if (types[kind] && OfKind(*k, *ents[i])) found[w].push_back(ents[i].get());
                }
            }
            cad::BlockBoxCache& blocks = Blocks();
            for (std::size_t w = 0; w < walking.size(); ++w) {
                KindData& k = *walking[w].first;
                k.candidates.reserve(found[w].size());
                k.place.reserve(found[w].size());
                for (const cad::Record* r : found[w]) {
                    const auto at = static_cast<std::uint32_t>(k.candidates.size());
                    Candidate& c = k.candidates.emplace_back();
                    c.record = r;
                    c.box = cad::RecordBox(*c.record, blocks);
                    k.place.emplace(r, at);
                }
                k.Pack(true);
            }
        }
        seen = ents.size();
        revision = doc.Revision();
    }

    // Takes in what the drawing says was drawn, edited and erased since
    // the last answer; everything anew when it cannot say.
    void CatchUp() {
        const auto& ents = doc.drawing().entities;
        if (seen == ents.size() && revision == doc.Revision()) return;
        const auto changed = seen <= ents.size() ? doc.EntityChangesSince(revision, seen) : std::nullopt;
        if (!changed) return Regather();
        // A block or text style added since gives what named it another box.
        const bool renamed = doc.BoxNamesAddedSince(revision);
        cad::BlockBoxCache& blocks = Blocks();
        for (const cad::CadDoc::EntityChanged& change : *changed) {
            const cad::Record* r = ents[change.ordinal].get();
            for (KindData& k : kinds) {
                if (!Shared(k)) continue;
                auto it = k.place.find(r);
                if (it != k.place.end()) {
                    // A change of look alone keeps the box and the outline
                    // of a candidate that stays of the kind.
                    const Candidate& c = k.candidates[it->second];
                    const bool lookAlone = change.what == cad::Change::Look && !c.gone && OfKind(k, *r);
                    if (!lookAlone) Reread(k, it->second, blocks);
                }
                // An entity that became of the kind would need its place
                // in drawing order: from here on the drawing answers.
                else if (OfKind(k, *r)) k.plain = false;
            }
        }
        if (renamed)
            for (KindData& k : kinds)
                for (std::uint32_t at = 0; Shared(k) && at < k.candidates.size(); ++at)
                    if (!OfPlainGeometry(k.candidates[at].record->Type())) Reread(k, at, blocks);
        for (; seen < ents.size(); ++seen) {
            const cad::Record* r = ents[seen].get();
            for (KindData& k : kinds)
                if (Shared(k) && OfKind(k, *r)) Add(k, r, blocks);
        }
        revision = doc.Revision();
        for (KindData& k : kinds)
            if (Shared(k)) k.Pack(false);
    }

    // Whether an entity of the type is boxed without a block or a style.
    static bool OfPlainGeometry(std::string_view type) {
        return type == "LINE" || type == "LWPOLYLINE" || type == "POLYLINE" || type == "CIRCLE" || type == "ARC" ||
               type == "POINT";
    }

    // The candidate as its record is now.
    void Reread(KindData& k, std::uint32_t at, cad::BlockBoxCache& blocks) {
        Candidate& c = k.candidates[at];
        c.outline.reset();
        c.gone = !OfKind(k, *c.record);
        std::optional<cad::Box3> now = c.gone ? std::nullopt : cad::RecordBox(*c.record, blocks);
        if (SameBox(now, c.box)) return;
        c.box = now;
        k.Loosen(at);
    }

    // Every kind gathered again from the drawing as it is.
    void Regather() {
        ++gathered;
        blockBoxes.reset();
        for (KindData& k : kinds) {
            k.candidates.clear();
            k.place.clear();
            k.loose.clear();
            k.tree.clear();
        }
        Gather();
    }
    int gathered = 0;

    // Kind k, what changed since the last answer taken in first: an entity
    // that became of the kind turns the kind over to the drawing before
    // the answer that would miss it.
    KindData& UpToDate(std::size_t k) {
        KindData& kind = kinds.at(k);
        if (Shared(kind)) CatchUp();
        return kind;
    }

    // The candidates of k whose box meets `area`, in drawing order, that
    // pass `test`.
    template <class Test>
    std::vector<cad::Entity> Answer(KindData& k, const cad::Box3& area, Test test) {
        CatchUp();
        // The lists of one answer are kept for the next: thousands of
        // questions would otherwise each take them anew.
        hits.clear();
        k.tree.query(bgi::intersects(ToBg(area)), std::back_inserter(hits));
        order.clear();
        order.reserve(hits.size() + k.loose.size());
        for (const Value& h : hits)
            if (k.candidates[h.second].inTree) order.push_back(h.second);
        for (std::uint32_t at : k.loose) {
            const Candidate& c = k.candidates[at];
            if (c.box && Meets(*c.box, area)) order.push_back(at);
        }
        std::sort(order.begin(), order.end());
        std::vector<cad::Entity> out;
        for (std::uint32_t at : order) {
            Candidate& c = k.candidates[at];
            if (c.gone || c.record->erased) continue;
            if (!c.outline) {
                c.outline = OutlineOf(c);
                c.outlineBox = cad::Box3{};
                for (const auto& path : c.outline->paths)
                    for (const cad::Point3& p : path) c.outlineBox.Add(p);
            }
            if (test(c)) out.push_back(doc.ObjectOf(c.record));
        }
        return out;
    }
};

PlanLookup::PlanLookup(cad::CadDoc& doc, std::vector<LookupKind> kinds, LookupWay way)
    : impl_(std::make_unique<Impl>(doc, way)) {
    // The names point into the kinds' filters: no kind moves once made.
    impl_->kinds.reserve(kinds.size());
    for (LookupKind& kind : kinds) {
        impl_->kinds.emplace_back();
        KindData& k = impl_->kinds.back();
        k.kind = std::move(kind);
        const std::optional<Names> names = PlainNames(k.kind.filter);
        k.plain = names.has_value();
        if (names) k.names = *names;
    }
    impl_->Gather();
}

PlanLookup::~PlanLookup() = default;

std::vector<cad::Entity> PlanLookup::Inside(std::size_t k, const std::vector<cad::Point3>& polygon) {
    KindData& kind = impl_->UpToDate(k);
    const std::optional<cad::Box3> area = PointsBox(polygon);
    if (!impl_->Shared(kind) || !area || polygon.size() < 3)
        return model::SelectInsidePolygon(impl_->doc, kind.kind.setName, polygon, kind.kind.filter);
    AskedPolygon& asked = impl_->asked;
    asked.Set(polygon);
    std::vector<cad::Entity> found = impl_->Answer(kind, *area, [&](const Candidate& c) {
        // Wholly inside keeps every point of the outline within the polygon's box.
        if (!Within(c.outlineBox, *area)) return false;
        // Most outlines lie far from every edge of a valid polygon: their box,
        // which no edge meets, is then wholly inside or wholly outside, as any
        // one of its points is. The others take the full test.
        const auto& o = *c.outline;
        const bool paths = (o.kind == cad::Outline::Kind::Lines || o.kind == cad::Outline::Kind::Area) &&
                           !o.paths.empty() &&
                           std::all_of(o.paths.begin(), o.paths.end(), [](const auto& p) { return p.size() >= 2; });
        if (asked.valid && paths && !asked.NearAnEdge(c.outlineBox)) {
            const cad::Point3& p = o.paths.front().front();
            return asked.Contains(BgPoint(p.x, p.y));
        }
        return cad::OutlineInsidePolygon(o, polygon);
    });
    if (checkAnswers)
        ExpectSameAnswer(kind.kind, PointsText("inside", polygon), found,
                         model::SelectInsidePolygon(impl_->doc, kCheckSet, polygon, kind.kind.filter));
    return found;
}

std::vector<cad::Entity> PlanLookup::Fence(std::size_t k, const std::vector<cad::Point3>& fence) {
    KindData& kind = impl_->UpToDate(k);
    const std::optional<cad::Box3> area = PointsBox(fence);
    if (!impl_->Shared(kind) || !area || fence.size() < 2)
        return model::SelectFence(impl_->doc, kind.kind.setName, fence, kind.kind.filter);
    // A fence of many legs round a catchment has many candidates in its
    // box and few near a leg: only an outline whose box meets a leg's box
    // can meet that leg. The legs are taken as a closed ring's edges (the
    // fence's and one more) and the box widened by many roundings.
    const bool legs = fence.size() > 2;
    AskedPolygon& asked = impl_->asked;
    if (legs) asked.Set(fence);
    std::vector<cad::Entity> found = impl_->Answer(kind, *area, [&](const Candidate& c) {
        if (!Meets(c.outlineBox, *area)) return false;
        if (legs && !asked.NearAnEdge(Widened(c.outlineBox))) return false;
        return cad::OutlineCrossesFence(*c.outline, fence);
    });
    if (checkAnswers)
        ExpectSameAnswer(kind.kind, PointsText("fence", fence), found,
                         model::SelectFence(impl_->doc, kCheckSet, fence, kind.kind.filter));
    return found;
}

std::vector<cad::Entity> PlanLookup::Crossing(std::size_t k, const cad::Point3& corner1, const cad::Point3& corner2) {
    KindData& kind = impl_->UpToDate(k);
    const std::optional<cad::Box3> area = PointsBox({corner1, corner2});
    if (!impl_->Shared(kind) || !area)
        return model::SelectCrossing(impl_->doc, kind.kind.setName, corner1, corner2, kind.kind.filter);
    cad::Box3 window = *area;
    window.min.z = -1e300;
    window.max.z = 1e300;
    std::vector<cad::Entity> found = impl_->Answer(kind, window, [&](const Candidate& c) {
        return Meets(c.outlineBox, window) && cad::OutlineCrossesBox(*c.outline, window);
    });
    if (checkAnswers)
        ExpectSameAnswer(kind.kind, PointsText("crossing", {corner1, corner2}), found,
                         model::SelectCrossing(impl_->doc, kCheckSet, corner1, corner2, kind.kind.filter));
    return found;
}

int PlanLookup::Gathered() const { return impl_->gathered; }

void CheckLookupAnswers(bool on) { checkAnswers = on; }

}  // namespace talvo::attributes
