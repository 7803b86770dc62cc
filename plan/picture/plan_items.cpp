#include "plan/picture/plan_items.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "cad/cad_doc.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"
#include "cad/shapes.h"
#include "common/format.h"
#include "common/text.h"
#include "common/vector_state.h"
#include "plan/picture/block_picture.h"
#include "plan/picture/plan_index.h"

namespace talvo::picture {

// Shared pictures of large blocks, by block, layer "0" stands for, colour
// "by block" stands for and depth; none for those that cannot be shared.
// One build makes each once for all its runs, and a picture made up to date
// from it takes them over, less those that looked up a name added since
// (other changes of blocks and layers build it whole): the first run that
// meets a block makes it, others that meet it meanwhile wait for it. (A block waits only for blocks deeper than
// itself, so no two wait on each other.)
class PlanBlockPictures {
public:
    using Key = std::tuple<const cad::Block*, std::string, std::uint32_t, int>;
    using Picture = std::shared_ptr<const PlanBlockPicture>;
    template <class Make>
    Picture Get(const Key& key, Make&& make) {
        std::promise<Picture> promise;
        std::shared_future<Picture> made;
        bool mine = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto [at, added] = made_.try_emplace(key);
            if (added) {
                at->second = promise.get_future().share();
                mine = true;
            }
            made = at->second;
        }
        if (mine) {
            try {
                promise.set_value(make());
            } catch (...) {
                {   // a later build tries it again
                    std::lock_guard<std::mutex> lock(mutex_);
                    made_.erase(key);
                }
                promise.set_exception(std::current_exception());
                throw;
            }
        }
        return made.get();
    }

    // The pictures made, less those that looked up one of `names` (keys of
    // CadDoc::NameKey, ascending) in vain and any that could not be shared,
    // for a picture made up to date after those names were added.
    std::shared_ptr<PlanBlockPictures> Without(const std::vector<std::string>& names) {
        auto out = std::make_shared<PlanBlockPictures>();
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, made] : made_) {
            if (made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
            Picture picture;
            try {
                picture = made.get();
            } catch (...) {
                continue;
            }
            if (!picture) continue;
            const std::vector<std::string>& unfound = picture->unfound;
            const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return std::binary_search(unfound.begin(), unfound.end(), name);
            });
            if (!named) out->made_.emplace(key, made);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::map<Key, std::shared_future<Picture>> made_;
};

namespace {

constexpr int kMaxBlockDepth = 16;
constexpr double kPi = 3.14159265358979323846;
// Copies of one array reference drawn at most; the rest are counted as not shown.
constexpr long long kMaxArrayCopies = 10000;
// Pattern strokes of one hatch at most; beyond, the hatch is filled lightly.
constexpr std::size_t kMaxPatternStrokes = 20000;
constexpr std::uint8_t kLightFill = 70;
// Records one model-space entity may expand to through its blocks: nesting
// depth alone does not bound a block that refers to itself many times.
constexpr std::size_t kMaxRecordsPerEntity = 200'000;
// Blocks that show more items than this are made once and shared by their
// references; smaller ones (manholes, arrows) are copied into each.
constexpr std::size_t kSharedBlockItems = 64;
std::atomic<bool> shareLargeBlocks{true};

// Numbers are read as the drawing host reads them, so the picture shows what the commands see.
double Num(const cad::Record& r, int code, double fallback = 0) { return cad::FieldReal(r, code, fallback); }
long long Int(const cad::Record& r, int code, long long fallback = 0) { return cad::FieldInt(r, code, fallback); }
double Num(const cad::Fields& r, int code, double fallback = 0) { return r.Real(code, fallback); }
long long Int(const cad::Fields& r, int code, long long fallback = 0) { return r.Int(code, fallback); }

// A true colour (code 420) as 0xRRGGBB.
std::uint32_t TrueColour(const cad::Tag& t) {
    return static_cast<std::uint32_t>(cad::ParseInt(t.value()).value_or(0)) & 0xFFFFFF;
}

// Layer names compare without regard to case.
std::string LayerKey(std::string_view name) { return common::ToUpper(cad::TrimBlanks(name)); }

std::uint32_t RgbOfAci(long long aci) {
    // ConvertAciToRgb gives 0x00BBGGRR; the picture wants 0xRRGGBB.
    const std::uint32_t bgr = common::ConvertAciToRgb(static_cast<int>(std::clamp(aci, -1LL, 1000LL)));
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

struct Layer {
    std::uint32_t rgb = 0xFFFFFF;
    bool visible = true;
};

using Affine = PlanAffine;

const Affine kMirrorX{-1, 0, 0, 1, 0, 0};

PlanPoints Map(const Affine& xf, const std::vector<cad::Point3>& pts) {
    PlanPoints out;
    out.reserve(pts.size());
    for (const cad::Point3& p : pts) out.push_back(xf(p));
    return out;
}

// Strokes of a hatch's pattern lines inside its boundary (even-odd), in the
// hatch's coordinates as pairs of points; empty when there are too many.
std::vector<cad::Point3> PatternStrokes(const cad::HatchData& h) {
    std::vector<cad::Point3> out;
    for (const auto& family : h.lines) {
        const double a = family.angle * kPi / 180;
        const double dx = std::cos(a), dy = std::sin(a);
        const double nx = -dy, ny = dx;
        const double spacing = family.offset.x * nx + family.offset.y * ny;
        if (!(std::abs(spacing) > 1e-9) || !std::isfinite(spacing)) continue;
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& loop : h.loops)
            for (const cad::Point3& p : loop) {
                const double s = (p.x - family.base.x) * nx + (p.y - family.base.y) * ny;
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        if (!(lo <= hi)) continue;
        double k0 = std::floor(lo / spacing), k1 = std::ceil(hi / spacing);
        if (k0 > k1) std::swap(k0, k1);
        if (k1 - k0 > double(kMaxPatternStrokes)) return {};
        double length = 0;
        for (double dash : family.dashes) length += std::abs(dash);
        std::vector<double> ts;
        for (double k = k0; k <= k1; ++k) {
            const double ox = family.base.x + k * family.offset.x, oy = family.base.y + k * family.offset.y;
            ts.clear();
            for (const auto& loop : h.loops)
                for (std::size_t i = 0; i < loop.size(); ++i) {
                    const cad::Point3& p = loop[i];
                    const cad::Point3& q = loop[(i + 1) % loop.size()];
                    const double sp = (p.x - ox) * nx + (p.y - oy) * ny, sq = (q.x - ox) * nx + (q.y - oy) * ny;
                    if ((sp >= 0) == (sq >= 0)) continue;
                    const double u = sp / (sp - sq);
                    const double x = p.x + u * (q.x - p.x), y = p.y + u * (q.y - p.y);
                    ts.push_back((x - ox) * dx + (y - oy) * dy);
                }
            std::sort(ts.begin(), ts.end());
            for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
                const double t0 = ts[i], t1 = ts[i + 1];
                auto stroke = [&](double s0, double s1) {
                    out.push_back({ox + s0 * dx, oy + s0 * dy, 0});
                    out.push_back({ox + s1 * dx, oy + s1 * dy, 0});
                };
                if (family.dashes.empty() || !(length > 1e-9)) {
                    stroke(t0, t1);
                } else {
                    if ((t1 - t0) / length > double(kMaxPatternStrokes)) return {};
                    double s = std::floor(t0 / length) * length;
                    while (s < t1) {
                        for (double dash : family.dashes) {
                            const double e = s + std::abs(dash);
                            if (dash >= 0 && e >= t0 && s <= t1) {
                                const double from = std::max(s, t0), to = std::min(e, t1);
                                stroke(from, std::max(to, from + length * 1e-3));   // dots as short strokes
                            }
                            s = e;
                        }
                    }
                }
                if (out.size() / 2 > kMaxPatternStrokes) return {};
            }
        }
    }
    return out;
}

// What every part of a build reads: layers and blocks by name. Made of a
// drawing whose shared records are split, so that no run is the first to
// read one while another reads it too.
struct Tables {
    explicit Tables(const cad::SharedRecordsSplit& split) : drawing(split.drawing()) {
        if (const cad::Table* table = const_cast<cad::Drawing&>(drawing).FindTable("LAYER")) {
            for (const auto& entry : table->entries) {
                if (!entry || entry->erased || entry->Type() != "LAYER") continue;
                const cad::Tag* name = entry->Find(2);
                if (!name) continue;
                Layer layer;
                const long long colour = Int(*entry, 62, 7);
                layer.visible = colour >= 0 && (Int(*entry, 70) & 1) == 0;
                const cad::Tag* tc = entry->Find(420);
                layer.rgb = tc ? TrueColour(*tc) : RgbOfAci(std::abs(colour));
                layers[LayerKey(name->value())] = layer;
            }
        }
        for (const auto& b : drawing.blocks)
            if (b && !b->begin.erased) blocks.emplace(common::ToUpper(cad::TrimBlanks(b->Name())), b.get());
        if (const cad::Table* table = const_cast<cad::Drawing&>(drawing).FindTable("STYLE"))
            for (const auto& entry : table->entries)
                if (entry && !entry->erased)
                    if (const cad::Tag* name = entry->Find(2))
                        styleWidths[LayerKey(name->value())] = Num(*entry, 41, 1);
        if (const cad::Table* table = const_cast<cad::Drawing&>(drawing).FindTable("DIMSTYLE"))
            for (const auto& entry : table->entries)
                if (entry && !entry->erased)
                    if (const cad::Tag* name = entry->Find(2)) {
                        const double scale = Num(*entry, 40, 1);
                        arrowSizes[LayerKey(name->value())] = Num(*entry, 41, 2.5) * (scale > 0 ? scale : 1);
                    }
    }
    // Arrow size of a dimension style; 2.5 when the style is not there.
    double ArrowSize(const cad::Fields& r) const {
        const cad::Tag* style = r.Find(3);
        auto it = arrowSizes.find(LayerKey(style ? style->value() : std::string_view("Standard")));
        return it == arrowSizes.end() ? 2.5 : it->second;
    }
    std::unordered_map<std::string, double> arrowSizes;
    // The width factor of a style, which a text without one of its own
    // takes; nullptr when the drawing lacks the style.
    const double* StyleWidth(std::string_view style) const {
        auto it = styleWidths.find(LayerKey(style));
        return it == styleWidths.end() ? nullptr : &it->second;
    }
    std::unordered_map<std::string, Layer> layers;
    std::unordered_map<std::string, double> styleWidths;
    std::unordered_map<std::string, const cad::Block*> blocks;
    const cad::Drawing& drawing;
};

// Builds the items of a run of model-space entities; runs are built side
// by side and joined in drawing order.
class Builder {
public:
    // paper: the entities of paper space instead of model space. boxLater:
    // the runs' items are boxed and indexed where they are joined (see
    // Part::boxed).
    Builder(const Tables& tables, PlanBlockPictures& shared, bool paper, bool boxLater = false)
        : drawing_(tables.drawing), tables_(tables), blockBoxes_(drawing_), paper_(paper), boxLater_(boxLater),
          shared_(shared) {}

    void Run(std::size_t begin, std::size_t end) {
        Start(end - begin);
        for (std::size_t i = begin; i < end; ++i) AddEntity(i);
        itemStarts_->push_back(std::uint32_t(items_.size()));
        // Paper space's sheets are seen all at once or a few at a time: its
        // trees wait for a view that needs them.
        if (!boxLater_) index_ = std::make_shared<PlanIndex>(picture_.boxes, 0, paper_);
    }
    // The items of those entities of a run alone, with no index.
    void RunSome(const std::vector<std::size_t>& entities) {
        Start(entities.size());
        for (std::size_t i : entities) AddEntity(i);
        itemStarts_->push_back(std::uint32_t(items_.size()));
    }

    void Start(std::size_t entities) {
        runUnfound_.clear();
        blockBoxes_.ForgetUnfound();
        // Room is made once the run shows anything: a run of the other
        // space's entities holds none.
        room_ = entities * 5 / 4;
        itemStarts_ = std::make_shared<std::vector<std::uint32_t>>();
        itemStarts_->reserve(entities + 1);
        reachedBy_ = {PlanPicture::BuiltRun::npos, PlanPicture::BuiltRun::npos, PlanPicture::BuiltRun::npos,
                      PlanPicture::BuiltRun::npos};
    }

    void AddEntity(std::size_t i) {
        itemStarts_->push_back(std::uint32_t(items_.size()));
        const cad::Record* e = drawing_.entities[i].get();
        if (!e || e->erased) return;
        const cad::Fields fields(*e, entityTags_);
        if ((Int(fields, 67) == 1) != paper_) return;
        Context top;
        top.handle = e->Handle();
        known_.reset();
        top_ = e;
        budget_ = kMaxRecordsPerEntity;
        Emit(fields, top, 0);
        // The host's box, from the shapes already read where the host reads the same.
        const std::optional<cad::Box3> box = known_ ? known_ : cad::RecordBox(fields, blockBoxes_);
        if (box && !box->Empty()) {
            const PlanBounds before = picture_.bounds;
            PlanBounds& b = picture_.bounds;
            b.Add(box->min.x, box->min.y);
            b.Add(box->max.x, box->max.y);
            const bool was = !before.empty;
            if (!b.empty && (!was || b.minX != before.minX)) reachedBy_[0] = i;
            if (!b.empty && (!was || b.minY != before.minY)) reachedBy_[1] = i;
            if (!b.empty && (!was || b.maxX != before.maxX)) reachedBy_[2] = i;
            if (!b.empty && (!was || b.maxY != before.maxY)) reachedBy_[3] = i;
        }
    }
    // What the last run made; the builder is then ready for the next run.
    struct Part {
        std::vector<PlanItem> items;
        std::vector<PlanBox> boxes;
        PlanBounds bounds;
        std::shared_ptr<PlanIndex> index;   // counted from the run's first item
        // Whether the boxes and index are made; if not, they are made where
        // the run joins the picture, straight into the picture's own boxes:
        // the run's boxes would otherwise be held twice for a while, as
        // large as all the items' boxes together, in the building threads'
        // memory that keeps what they free.
        bool boxed = true;
        std::unordered_set<const cad::Record*> notShown;
        std::shared_ptr<const std::vector<std::string>> unfound;
        std::shared_ptr<const std::vector<std::uint32_t>> itemStarts;
        std::array<std::size_t, 4> reachedBy;
    };
    Part Take() {
        // The run is kept as long as the picture: it takes no more room than
        // its items, and the builder keeps its own room for the next run
        // (rooms left behind to grow or shrink into would stay with the
        // building threads' memory, as large as the items together).
        std::vector<PlanItem> items(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
        items_.clear();
        Part part{std::move(items), std::move(picture_.boxes), picture_.bounds, std::move(index_), !boxLater_,
                  std::move(notShown_), Unfound(), std::move(itemStarts_), reachedBy_};
        picture_ = {};
        index_ = {};
        notShown_ = {};
        return part;
    }

private:
    struct Context {
        Affine xf;
        // What layer "0" inside a block stands for; views into the drawing's
        // own strings, which outlive the build.
        std::string_view insertLayer = "0";
        std::uint32_t blockRgb = 0xFFFFFF;
        std::uint64_t handle = 0;
    };

    // A layer, block or text style the drawing lacks, named by an entity of
    // the run, or of a block (whose walks later runs of the builder reuse).
    void NoteUnfound(std::string key) {
        std::set<std::string>& names = blockLevel_ > 0 ? blockUnfound_ : runUnfound_;
        if (names.find(key) == names.end()) names.insert(std::move(key));
    }

    const cad::Block* FindBlock(std::string_view name) {
        auto it = tables_.blocks.find(common::ToUpper(cad::TrimBlanks(name)));
        if (it != tables_.blocks.end()) return it->second;
        NoteUnfound(cad::CadDoc::NameKey(cad::CadDoc::NameTable::Block, name));
        return nullptr;
    }

    // Layers by the name as stored, so that each spelling is upper-cased once.
    const Layer& LayerNamed(std::string_view stored) {
        auto it = seenLayers_.find(stored);
        if (it == seenLayers_.end()) {
            auto known = tables_.layers.find(LayerKey(stored));
            SeenLayer seen;
            if (known != tables_.layers.end()) seen.layer = known->second;
            else seen.unfound = cad::CadDoc::NameKey(cad::CadDoc::NameTable::Layer, stored);
            it = seenLayers_.emplace(stored, std::move(seen)).first;
        }
        if (!it->second.unfound.empty()) NoteUnfound(it->second.unfound);
        return it->second.layer;
    }

    double StyleWidth(const cad::Fields& text) {
        const cad::Tag* style = text.Find(7);
        const std::string_view name = style ? style->value() : std::string_view("Standard");
        if (const double* width = tables_.StyleWidth(name)) return *width;
        NoteUnfound(cad::CadDoc::NameKey(cad::CadDoc::NameTable::TextStyle, name));
        return 1.0;
    }

    // The names the run looked up in vain: the run may look otherwise once
    // one of them is added.
    std::shared_ptr<const std::vector<std::string>> Unfound() {
        std::set<std::string> names = blockUnfound_;
        names.insert(runUnfound_.begin(), runUnfound_.end());
        for (const std::string& name : blockBoxes_.UnfoundBlocks())
            names.insert(cad::CadDoc::NameKey(cad::CadDoc::NameTable::Block, name));
        for (const std::string& name : blockBoxes_.UnfoundStyles())
            names.insert(cad::CadDoc::NameKey(cad::CadDoc::NameTable::TextStyle, name));
        if (!unfoundList_ || !std::equal(unfoundList_->begin(), unfoundList_->end(), names.begin(), names.end()))
            unfoundList_ = std::make_shared<const std::vector<std::string>>(names.begin(), names.end());
        return unfoundList_;
    }

    bool Resolve(const cad::Fields& r, const Context& ctx, int depth, std::uint32_t& rgb) {
        if (Int(r, 60) == 1) return false;  // invisible entity
        const cad::Tag* layerTag = r.Find(8);
        std::string_view layerName = layerTag ? layerTag->value() : std::string_view("0");
        if (depth > 0 && cad::TrimBlanks(layerName) == "0") layerName = ctx.insertLayer;
        const Layer layer = LayerNamed(layerName);
        if (!layer.visible) return false;
        if (const cad::Tag* tc = r.Find(420)) {
            rgb = TrueColour(*tc);
            return true;
        }
        const long long colour = Int(r, 62, 256);
        if (colour == 256)
            rgb = layer.rgb;
        else if (colour == 0)
            rgb = depth > 0 ? ctx.blockRgb : 0xFFFFFF;
        else
            rgb = RgbOfAci(colour);
        return true;
    }

    // Boxed while the item is at hand (a second pass over a large drawing's
    // items fetches them from memory again), unless the run is boxed where
    // it joins the picture (see Part::boxed).
    void Add(PlanItem&& item, const PlacedSource& source = {}) {
        if (items_.capacity() == 0) items_.reserve(room_);
        if (!inBlock_ && !boxLater_ && picture_.boxes.capacity() == 0) picture_.boxes.reserve(room_);
        if (inBlock_)
            sources_.push_back(source);   // boxed once the block is whole
        else if (!boxLater_)
            picture_.boxes.push_back(ItemBox(item));
        items_.push_back(std::move(item));
    }

    PlanItem Item(PlanItem::Kind kind, const Context& ctx, std::uint32_t rgb) const {
        PlanItem item;
        item.kind = kind;
        item.rgb = rgb;
        item.handle = ctx.handle;
        return item;
    }

    void AddPolyline(PlanPoints&& pts, bool closed, const Context& ctx, std::uint32_t rgb) {
        if (pts.empty()) return;
        PlanItem item = Item(pts.size() == 1 ? PlanItem::Kind::Point : PlanItem::Kind::Polyline, ctx, rgb);
        item.points = std::move(pts);
        item.closed = closed;
        Add(std::move(item));
    }

    void AddFill(const std::vector<std::vector<cad::Point3>>& rings, const Affine& xf, const Context& ctx,
                 std::uint32_t rgb, bool evenOdd, std::uint8_t alpha) {
        PlanItem item = Item(PlanItem::Kind::Fill, ctx, rgb);
        item.evenOdd = evenOdd;
        item.alpha = alpha;
        std::size_t total = 0, count = 0;
        for (const auto& ring : rings)
            if (ring.size() >= 3) total += ring.size(), ++count;
        if (count == 0) return;
        item.points.reserve(total);
        std::vector<std::uint32_t> ends;
        ends.reserve(count);
        for (const auto& ring : rings) {
            if (ring.size() < 3) continue;
            for (const cad::Point3& p : ring) item.points.push_back(xf(p));
            ends.push_back(static_cast<std::uint32_t>(item.points.size()));
        }
        item.SetRingEnds(std::move(ends));
        Add(std::move(item));
    }

    // TEXT and attributes: one line at its alignment point.
    void AddText(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int vCode) {
        PlanItem item = Item(PlanItem::Kind::Text, ctx, rgb);
        const cad::Tag* text = r.Find(1);
        if (!text) return;
        const std::string plain = cad::PlainText(text->value());
        if (plain.empty()) return;
        item.SetText(plain);
        PlacedSource source;
        source.kind = PlacedSource::Kind::Text;
        source.mirrored = cad::ExtrusionDown(r);
        const Affine xf = source.mirrored ? kMirrorX.Then(ctx.xf) : ctx.xf;
        const long long h = Int(r, 72), v = Int(r, vCode);
        const bool useSecond = (h != 0 && h != 3 && h != 5) || v != 0;
        source.x = useSecond && r.Find(11) ? Num(r, 11) : Num(r, 10);
        source.y = useSecond && r.Find(21) ? Num(r, 21) : Num(r, 20);
        source.size = std::abs(Num(r, 40, 1));
        source.a0 = Num(r, 50);
        const cad::Tag* wf = r.Find(41);
        const double widthFactor = std::clamp(std::abs(wf ? Num(r, 41, 1) : StyleWidth(r)), 0.01, 100.0);
        item.SetHAlign((h == 1 || h == 4) ? 1 : h == 2 ? 2 : 0);
        item.SetVAlign(h == 4 ? 2 : v == 3 ? 3 : v == 2 ? 2 : 0);
        if ((h == 3 || h == 5) && r.Find(11)) {
            source.fitted = true;
            source.ex = Num(r, 11);
            source.ey = Num(r, 21);
        }
        PlaceText(item, source, xf, widthFactor);
        Add(std::move(item), source);
    }

    void AddMText(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
        const cad::MTextLayout m = cad::LayoutMText(r);
        if (depth == 0) Know(m.corners);
        PlanItem item = Item(PlanItem::Kind::Text, ctx, rgb);
        std::string lines;
        for (std::size_t i = 0; i < m.lines.size(); ++i) {
            if (i) lines += '\n';
            lines += m.lines[i];
        }
        if (lines.find_first_not_of(" \n") == std::string::npos) return;
        item.SetText(lines);
        PlacedSource source;
        source.kind = PlacedSource::Kind::Note;
        source.x = m.at.x;
        source.y = m.at.y;
        source.size = m.height;
        source.a0 = m.rotation;
        source.a1 = m.pitch;
        PlaceNote(item, source, ctx.xf);
        item.SetHAlign((m.attachment - 1) % 3);
        const int row = (m.attachment - 1) / 3;
        item.SetVAlign(row == 0 ? 3 : row == 1 ? 2 : 1);
        Add(std::move(item), source);
    }

    void AddPath(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
        cad::PathData& path = path_;   // its room kept from one polyline to the next
        cad::ReadPath(r, path);
        if (path.pts.empty()) {
            if (r.Type() == "POLYLINE" && (Int(r, 70) & (16 | 64))) Skip(r);   // meshes are not drawn
            return;
        }
        const bool mirrored = cad::ExtrusionDown(r);
        const Affine xf = mirrored ? kMirrorX.Then(ctx.xf) : ctx.xf;
        const std::size_t n = path.pts.size();
        const std::size_t segs = path.closed ? n : n - 1;
        if (depth == 0 && n >= 2) KnowPath(r, path, mirrored);
        PlanPoints line{xf(path.pts[0])};
        std::vector<std::vector<cad::Point3>> quads;
        std::vector<cad::Point3>& pts = segment_;
        for (std::size_t i = 0; i < segs; ++i) {
            pts.clear();
            cad::AppendBulgePoints(pts, path.pts[i], path.pts[(i + 1) % n], path.bulges[i]);
            for (std::size_t k = 1; k < pts.size(); ++k) line.push_back(xf(pts[k]));
            const double w0 = path.startWidths[i], w1 = path.endWidths[i];
            if (!(w0 > 0 || w1 > 0) || !std::isfinite(w0) || !std::isfinite(w1)) continue;
            const std::size_t m = pts.size() - 1;
            for (std::size_t k = 0; k < m; ++k) {
                const cad::Point3& a = pts[k];
                const cad::Point3& b = pts[k + 1];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                if (len == 0) continue;
                const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
                const double wa = (w0 + (w1 - w0) * double(k) / double(m)) / 2;
                const double wb = (w0 + (w1 - w0) * double(k + 1) / double(m)) / 2;
                quads.push_back({{a.x + nx * wa, a.y + ny * wa, 0}, {b.x + nx * wb, b.y + ny * wb, 0},
                                 {b.x - nx * wb, b.y - ny * wb, 0}, {a.x - nx * wa, a.y - ny * wa, 0}});
            }
        }
        if (path.closed && line.size() > 2) line.pop_back();   // back at the start
        AddPolyline(std::move(line), path.closed && n > 2, ctx, rgb);
        if (!quads.empty()) AddFill(quads, xf, ctx, rgb, false, 255);
    }

    void AddCircleOrArc(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, bool arc, int depth) {
        const bool mirrored = cad::ExtrusionDown(r);
        const Affine xf = mirrored ? kMirrorX.Then(ctx.xf) : ctx.xf;
        const double cx = Num(r, 10), cy = Num(r, 20), rr = std::abs(Num(r, 40));
        if (depth == 0 && !arc && !mirrored && rr > 0) Know({{cx - rr, cy - rr, 0}, {cx + rr, cy + rr, 0}});
        PlacedSource source;
        source.kind = PlacedSource::Kind::CircleOrArc;
        source.mirrored = mirrored;
        source.arc = arc;
        source.x = cx;
        source.y = cy;
        source.size = rr;
        source.a0 = arc ? Num(r, 50) : 0;
        source.a1 = arc ? Num(r, 51) : 360;
        Add(PlaceCircleOrArc(Item(PlanItem::Kind::Circle, ctx, rgb), source, xf), source);
    }

    void AddHatch(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
        const cad::HatchData h = cad::ReadHatch(r);
        if (depth == 0) {
            cad::Box3 box;
            for (const auto& loop : h.loops)
                for (const cad::Point3& p : loop) box.Add(p);
            known_ = box;
        }
        if (h.loops.empty()) {
            Skip(r);
            return;
        }
        if (h.solid) {
            AddFill(h.loops, ctx.xf, ctx, rgb, true, 255);
            return;
        }
        for (const auto& loop : h.loops) AddPolyline(Map(ctx.xf, loop), true, ctx, rgb);
        const std::vector<cad::Point3> strokes = PatternStrokes(h);
        if (strokes.empty()) {
            AddFill(h.loops, ctx.xf, ctx, rgb, true, kLightFill);
            return;
        }
        PlanItem item = Item(PlanItem::Kind::Segments, ctx, rgb);
        item.points = Map(ctx.xf, strokes);
        Add(std::move(item));
    }

    // Returns whether anything of the entity could be drawn (hidden counts).
    bool Emit(const cad::Fields& r, const Context& ctx, int depth) {
        if (inBlock_) {
            ++records_;
        } else {
            if (budget_ == 0) {   // blocks that nest many references of each other
                Skip(*top_);
                return false;
            }
            --budget_;
        }
        std::uint32_t rgb = 0;
        if (!Resolve(r, ctx, depth, rgb)) return true;
        const std::string_view type = r.Type();
        if (type == "LINE") {
            const cad::Point3 a{Num(r, 10), Num(r, 20), 0}, b{Num(r, 11), Num(r, 21), 0};
            if (depth == 0) Know({a, b});
            AddPolyline({ctx.xf(a), ctx.xf(b)}, false, ctx, rgb);
        } else if (type == "LWPOLYLINE" || type == "POLYLINE") {
            AddPath(r, ctx, rgb, depth);
        } else if (type == "CIRCLE" || type == "ARC") {
            AddCircleOrArc(r, ctx, rgb, type == "ARC", depth);
        } else if (type == "ELLIPSE" || type == "SPLINE") {
            const std::vector<cad::Point3> pts = type == "ELLIPSE" ? cad::EllipsePoints(r) : cad::SplinePoints(r);
            if (depth == 0) Know(pts);
            AddPolyline(Map(ctx.xf, pts), false, ctx, rgb);
        } else if (type == "POINT") {
            AddPolyline({ctx.xf(Num(r, 10), Num(r, 20))}, false, ctx, rgb);
        } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
            std::vector<cad::Point3> corners;
            // Solids and traces are stored in "Z" order, faces in order round.
            static constexpr int kRound[] = {10, 11, 12, 13}, kZ[] = {10, 11, 13, 12};
            for (int code : type == "3DFACE" ? kRound : kZ)
                if (auto p = r.Point(code)) corners.push_back(*p);
            const long long hidden = type == "3DFACE" ? Int(r, 70) & 15 : 0;   // edges drawn invisible
            if (type == "3DFACE" && hidden == 0) {
                AddPolyline(Map(ctx.xf, corners), true, ctx, rgb);
            } else if (type == "3DFACE") {
                PlanItem edges = Item(PlanItem::Kind::Segments, ctx, rgb);
                for (std::size_t k = 0; k < corners.size(); ++k)
                    if (!(hidden & (1LL << k))) {
                        edges.points.push_back(ctx.xf(corners[k]));
                        edges.points.push_back(ctx.xf(corners[(k + 1) % corners.size()]));
                    }
                if (!edges.points.empty()) Add(std::move(edges));
            } else {
                const Affine xf = cad::ExtrusionDown(r) ? kMirrorX.Then(ctx.xf) : ctx.xf;
                AddFill({corners}, xf, ctx, rgb, false, 255);
            }
        } else if (type == "HATCH") {
            AddHatch(r, ctx, rgb, depth);
        } else if (type == "TEXT") {
            AddText(r, ctx, rgb, 73);
        } else if (type == "MTEXT") {
            AddMText(r, ctx, rgb, depth);
        } else if (type == "INSERT" || type == "ACAD_TABLE") {
            EmitInsert(r, ctx, rgb, depth);
        } else if (type == "DIMENSION") {
            // Its block holds its lines, arrows and text in drawing coordinates.
            const cad::Block* block = FindBlock(r.Text(2).value_or(""));
            if (!block || depth >= kMaxBlockDepth) {
                Skip(r);
                return false;
            }
            const std::string_view layer = LayerOf(r, ctx, depth);
            if (!PlaceShared(*block, layer, rgb, Affine{}, false, true, ctx, depth))
                EmitBlock(*block, ctx.xf, layer, rgb, ctx, depth);
        } else if (type == "LEADER") {
            const std::vector<cad::Point3> pts = cad::LeaderPoints(r);
            AddPolyline(Map(ctx.xf, pts), false, ctx, rgb);
            const double size = tables_.ArrowSize(r);
            if (Int(r, 71, 1) != 0 && pts.size() >= 2 && size > 0 && std::isfinite(size)) {
                // A closed filled arrow at the first vertex, along the first segment.
                const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y, len = std::hypot(dx, dy);
                if (len > 0) {
                    const double ux = dx / len * size, uy = dy / len * size;
                    AddFill({{pts[0], {pts[0].x + ux - uy / 6, pts[0].y + uy + ux / 6, 0},
                              {pts[0].x + ux + uy / 6, pts[0].y + uy - ux / 6, 0}}},
                            ctx.xf, ctx, rgb, false, 255);
                }
            }
        } else if (type == "ATTDEF" || type == "VIEWPORT") {
            // Attribute definitions show through their references; viewports belong to paper space.
        } else {
            Skip(r);
            return false;
        }
        return true;
    }

    void Skip(const cad::Record& r) { notShown_.insert(&r); }
    void Skip(const cad::Fields& r) { Skip(r.record()); }

    template <class Points>
    void Know(const Points& pts) {
        cad::Box3 box;
        for (const cad::Point3& p : pts) box.Add(p);
        known_ = box;
    }
    void Know(std::initializer_list<cad::Point3> pts) { Know<std::initializer_list<cad::Point3>>(pts); }

    // A polyline's box as the host bounds it: its segments and arcs, widened
    // by its widest width, turned over when seen from below (lightweight ones).
    void KnowPath(const cad::Fields& r, const cad::PathData& path, bool mirrored) {
        cad::Box3 box;
        cad::AddPathBox(box, path.pts, path.bulges, path.closed);
        if (box.Empty()) return;   // the host has more to say
        if (r.Find(43) || r.Find(40) || r.Find(41) || !r.record().subs.empty()) {
            double w = 0;
            for (std::size_t i = 0; i < path.startWidths.size(); ++i)
                w = std::max({w, std::fabs(path.startWidths[i]), std::fabs(path.endWidths[i])});
            if (w > 0 && std::isfinite(w)) {
                box.Add(cad::Point3{box.min.x - w / 2, box.min.y - w / 2, box.min.z});
                box.Add(cad::Point3{box.max.x + w / 2, box.max.y + w / 2, box.max.z});
            }
        }
        if (mirrored && r.Type() == "LWPOLYLINE") {
            const double lo = -box.max.x, hi = -box.min.x;
            box.min.x = lo;
            box.max.x = hi;
        }
        known_ = box;
    }

    std::string_view LayerOf(const cad::Fields& r, const Context& ctx, int depth) const {
        const cad::Tag* layerTag = r.Find(8);
        std::string_view layer = layerTag ? cad::TrimBlanks(layerTag->value()) : std::string_view("0");
        if (depth > 0 && layer == "0") layer = ctx.insertLayer;
        return layer;
    }

    void EmitBlock(const cad::Block& block, const Affine& xf, std::string_view insertLayer, std::uint32_t rgb,
                   const Context& ctx, int depth) {
        Context inner;
        inner.xf = xf;
        inner.insertLayer = insertLayer;
        inner.blockRgb = rgb;
        inner.handle = ctx.handle;
        auto [at, added] = blockFields_.try_emplace(&block);
        if (added) at->second.reserve(block.entities.size());
        if (added)
            for (const auto& e : block.entities)
                if (e && !e->erased) at->second.emplace_back(*e);
        ++blockLevel_;
        struct Leave {
            int& level;
            ~Leave() { --level; }
        } leave{blockLevel_};
        for (const cad::Fields& e : at->second) Emit(e, inner, depth + 1);
    }

    // A block's shared picture for references on this layer and in this
    // colour at this depth, made the first time; none when it cannot be
    // made within the bounds a copy is held to.
    std::shared_ptr<const PlanBlockPicture> SharedBlock(const cad::Block& block, std::string_view insertLayer,
                                                        std::uint32_t rgb, int depth) {
        return shared_.Get(std::make_tuple(&block, std::string(insertLayer), rgb, depth),
                           [&] { return MakeSharedBlock(block, insertLayer, rgb, depth); });
    }

    std::shared_ptr<const PlanBlockPicture> MakeSharedBlock(const cad::Block& block, std::string_view insertLayer,
                                                            std::uint32_t rgb, int depth) {
        // Made in the builder's own rooms, those of the entity at hand set aside.
        std::vector<PlanItem> items;
        std::vector<PlacedSource> sources;
        std::unordered_set<const cad::Record*> skipped;
        std::swap(items, items_);
        std::swap(sources, sources_);
        std::swap(skipped, notShown_);
        const bool wasInBlock = inBlock_, wasOver = over_;
        const std::size_t wasRecords = records_;
        // The names the block looks up in vain, apart from the builder's.
        std::set<std::string> wasUnfound;
        std::swap(wasUnfound, blockUnfound_);
        inBlock_ = true;
        over_ = false;
        records_ = 0;
        items_.reserve(block.entities.size());
        sources_.reserve(block.entities.size());
        EmitBlock(block, Affine{}, insertLayer, rgb, Context{}, depth);
        auto picture = std::make_shared<PlanBlockPicture>();
        picture->items = std::move(items_);
        picture->sources = std::move(sources_);
        picture->records = records_;
        picture->notShown.assign(notShown_.begin(), notShown_.end());
        picture->unfound.assign(blockUnfound_.begin(), blockUnfound_.end());
        blockUnfound_.insert(wasUnfound.begin(), wasUnfound.end());
        const bool usable = !over_ && records_ <= kMaxRecordsPerEntity;
        items_ = std::move(items);
        sources_ = std::move(sources);
        notShown_ = std::move(skipped);
        inBlock_ = wasInBlock;
        over_ = wasOver;
        records_ = wasRecords;
        for (const PlanItem& item : picture->items)
            picture->flatCount += item.kind == PlanItem::Kind::Instance ? item.Instance()->block->flatCount : 1;
        picture->Finish();
        std::shared_ptr<const PlanBlockPicture> made;
        if (usable) made = std::move(picture);
        return made;
    }

    // One reference (or array cell) of a block as an instance of its shared
    // picture, when that is how it is drawn: always inside a shared block,
    // elsewhere when the block is large and the entity may still walk all
    // the block's records. `own` and `mirrored` place the block within the
    // reference's context, `direct` takes that context as it is.
    bool PlaceShared(const cad::Block& block, std::string_view insertLayer, std::uint32_t rgb, const Affine& own,
                     bool mirrored, bool direct, const Context& ctx, int depth) {
        if (!inBlock_ && !shareLargeBlocks) return false;
        std::shared_ptr<const PlanBlockPicture> shared = SharedBlock(block, insertLayer, rgb, depth);
        if (inBlock_) {
            if (!shared) {   // the block holding it cannot be shared either
                over_ = true;
                return true;
            }
            records_ += shared->records;
        } else {
            if (!shared || shared->flatCount <= kSharedBlockItems || budget_ < shared->records) return false;
            budget_ -= shared->records;
        }
        auto instance = std::make_shared<PlanInstance>();
        instance->own = own;
        instance->mirrored = mirrored;
        instance->direct = direct;
        instance->xf = instance->PlacedIn(ctx.xf);
        for (const void* skipped : shared->notShown) notShown_.insert(static_cast<const cad::Record*>(skipped));
        // What the block looked up in vain, though another run may have made its picture.
        for (const std::string& name : shared->unfound) NoteUnfound(name);
        instance->block = std::move(shared);
        PlanItem item = Item(PlanItem::Kind::Instance, ctx, rgb);
        item.SetInstance(std::move(instance));
        Add(std::move(item));
        return true;
    }

    void EmitInsert(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
        const cad::Tag* name = r.Find(2);
        const std::string_view insertLayer = LayerOf(r, ctx, depth);
        const cad::Block* block = name ? FindBlock(name->value()) : nullptr;
        if (!block) Skip(r);
        // The host's box of a top-level reference, from the fields read here.
        const bool isInsert = r.Type() == "INSERT";
        cad::Box3 box;
        if (depth == 0) cad::AddInsertBox(box, r, blockBoxes_);
        if (block && depth < kMaxBlockDepth) {
            const double rot = Num(r, 50) * kPi / 180;
            const double sx = Num(r, 41, 1), sy = Num(r, 42, 1);
            const Affine ocs = cad::ExtrusionDown(r) ? kMirrorX.Then(ctx.xf) : ctx.xf;
            const Affine base{1, 0, 0, 1, -Num(block->begin, 10), -Num(block->begin, 20)};
            // Only block references repeat as arrays; a table's 70 and 71 mean other things.
            const bool array = isInsert;
            const long long cols = array ? std::max(1LL, Int(r, 70, 1)) : 1, rows = array ? std::max(1LL, Int(r, 71, 1)) : 1;
            const double dc = Num(r, 44), dr = Num(r, 45);
            // The cap bounds the whole array: the copies beyond it, in rows
            // and in columns, are never walked.
            if (cols > kMaxArrayCopies / rows) Skip(r);
            long long drawn = 0;
            for (long long row = 0; row < rows && drawn < kMaxArrayCopies; ++row)
                for (long long col = 0; col < cols && drawn < kMaxArrayCopies; ++col, ++drawn) {
                    // Array copies step along the reference's turned axes.
                    const double u = double(col) * dc, v = double(row) * dr;
                    const Affine local{sx * std::cos(rot), -sy * std::sin(rot), sx * std::sin(rot), sy * std::cos(rot),
                                       Num(r, 10) + u * std::cos(rot) - v * std::sin(rot),
                                       Num(r, 20) + u * std::sin(rot) + v * std::cos(rot)};
                    const Affine own = base.Then(local);
                    if (!PlaceShared(*block, insertLayer, rgb, own, cad::ExtrusionDown(r), false, ctx, depth))
                        EmitBlock(*block, own.Then(ocs), insertLayer, rgb, ctx, depth);
                }
        }
        for (const cad::Record& attribute : r.record().subs) {
            if (attribute.erased || attribute.Type() != "ATTRIB") continue;
            const cad::Fields sub(attribute, attributeTags_);
            if (Int(sub, 70) & 1) continue;
            if (depth == 0 && isInsert) cad::AddTextBox(box, sub, blockBoxes_);
            std::uint32_t attRgb = 0;
            if (Resolve(sub, ctx, depth, attRgb)) AddText(sub, ctx, attRgb, 74);
        }
        if (depth == 0) {
            if (isInsert && !box.Empty() && cad::ExtrusionDown(r)) {   // seen from below
                const double lo = -box.max.x, hi = -box.min.x;
                box.min.x = lo;
                box.max.x = hi;
            }
            known_ = box;
        }
    }

    const cad::Drawing& drawing_;
    const Tables& tables_;
    cad::BlockBoxCache blockBoxes_;
    // Keys (CadDoc::NameKey) of the names looked up in vain by the run, and
    // inside blocks by every run so far; the last list made of them.
    std::set<std::string> runUnfound_, blockUnfound_;
    std::shared_ptr<const std::vector<std::string>> unfoundList_;
    int blockLevel_ = 0;   // blocks being walked
    std::shared_ptr<std::vector<std::uint32_t>> itemStarts_;   // of the run
    std::array<std::size_t, 4> reachedBy_{};
    bool paper_ = false;
    bool boxLater_ = false;
    struct SeenLayer {
        Layer layer;
        std::string unfound;   // the key of a layer the drawing lacks
    };
    std::unordered_map<std::string_view, SeenLayer> seenLayers_;
    std::unordered_set<const cad::Record*> notShown_;
    // The fields of block entities, read once for all references of the block.
    std::unordered_map<const cad::Block*, std::vector<cad::Fields>> blockFields_;
    std::optional<cad::Box3> known_;   // the top-level entity's box, when read while drawing it
    PlanBlockPictures& shared_;
    bool inBlock_ = false;               // making a shared block's picture
    bool over_ = false;                  // ... which cannot be shared
    std::size_t records_ = 0;            // ... and the records it walks
    std::vector<PlacedSource> sources_;  // ... and how its items are placed
    // Room for the tags of the entity and the attribute at hand.
    std::vector<cad::Tag> entityTags_, attributeTags_;
    cad::PathData path_;                  // room for the polyline at hand
    std::vector<cad::Point3> segment_;    // room for the points of one of its segments
    const cad::Record* top_ = nullptr;
    std::size_t budget_ = 0;           // records the top-level entity may still expand to
    std::vector<PlanItem> items_;
    std::size_t room_ = 0;   // items the run is expected to show
    std::shared_ptr<PlanIndex> index_;
    PlanPicture picture_;   // all but the items
};

double SegmentDistance(PlanPoint a, PlanPoint b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

namespace {

// Whether two numbers are the same to the bit (-0 is not 0): a setter that
// changes nothing makes no extra.
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The looks texts share: a drawing's hundreds of thousands of texts have a
// few hundred between them. Added to, never changed nor moved, so that a
// look is read without a lock; bounded, a text past it keeps its own.
class LookTable {
public:
    static constexpr std::uint32_t kChunkBits = 10, kChunkSize = 1u << kChunkBits, kChunks = 64;
    LookTable() { Add(PlanItemExtra::Look{}, Hash(PlanItemExtra::Look{})); }
    const PlanItemExtra::Look& At(std::uint32_t index) const {
        return chunks_[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
    }
    std::size_t Count() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    std::optional<std::uint32_t> Find(const PlanItemExtra::Look& look, bool add) {
        // Each thread remembers the looks it found last: most texts repeat one.
        struct Seen {
            std::uint64_t hash = 0;
            std::uint32_t index = 0;
            bool known = false;
        };
        thread_local std::array<Seen, 64> seen;
        const std::uint64_t hash = Hash(look);
        Seen& slot = seen[(hash >> 32) & 63];
        if (slot.known && slot.hash == hash && Equal(At(slot.index), look)) return slot.index;
        std::optional<std::uint32_t> index;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            auto [it, end] = byHash_.equal_range(hash);
            for (; it != end && !index; ++it)
                if (Equal(At(it->second), look)) index = it->second;
            if (!index && add && count_ < kChunkSize * kChunks) index = Add(look, hash);
        }
        if (index) slot = Seen{hash, *index, true};
        return index;
    }

private:
    static std::array<std::uint64_t, 5> Bits(const PlanItemExtra::Look& l) {
        return {std::bit_cast<std::uint64_t>(l.height), std::bit_cast<std::uint64_t>(l.rotation),
                std::bit_cast<std::uint64_t>(l.widthFactor), std::bit_cast<std::uint64_t>(l.pitch),
                std::bit_cast<std::uint64_t>(l.fitWidth)};
    }
    static bool Equal(const PlanItemExtra::Look& a, const PlanItemExtra::Look& b) { return Bits(a) == Bits(b); }
    static std::uint64_t Hash(const PlanItemExtra::Look& look) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint64_t b : Bits(look)) {
            h = (h ^ b) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        return h;
    }
    // Under the lock (or alone, at construction).
    std::uint32_t Add(const PlanItemExtra::Look& look, std::uint64_t hash) {
        const std::uint32_t index = count_++;
        auto& chunk = chunks_[index >> kChunkBits];
        PlanItemExtra::Look* room = chunk.load(std::memory_order_relaxed);
        if (!room) {
            room = new PlanItemExtra::Look[kChunkSize];
            room[0] = look;
            chunk.store(room, std::memory_order_release);
        } else {
            room[index & (kChunkSize - 1)] = look;
        }
        byHash_.emplace(hash, index);
        return index;
    }
    std::array<std::atomic<PlanItemExtra::Look*>, kChunks> chunks_{};
    std::mutex mutex_;
    std::unordered_multimap<std::uint64_t, std::uint32_t> byHash_;
    std::uint32_t count_ = 0;
};

// Never destroyed: items held by other statics may be read at exit.
LookTable& Looks() {
    static LookTable* const table = new LookTable;
    return *table;
}

// A text's block with room for its characters, and for a look of its own
// when it has one.
PlanItemText* MakeText(std::string_view chars, bool ownLook = false) {
    void* room = ::operator new((ownLook ? sizeof(PlanItemOwnLookText) : sizeof(PlanItemText)) + chars.size());
    PlanItemText* text = ownLook ? new (room) PlanItemOwnLookText() : new (room) PlanItemText();
    if (ownLook) text->look = PlanItemText::kOwnLook;
    text->length = std::uint32_t(chars.size());
    std::memcpy(text->Chars(), chars.data(), chars.size());
    return text;
}

// `was`'s text with other characters, or with room for its own look or
// not; its alignment, and its look when that is held the same way, kept.
PlanItemText* RemakeText(const PlanItemText& was, std::string_view chars, bool ownLook) {
    PlanItemText* made = MakeText(chars, ownLook);
    made->hAlign = was.hAlign;
    made->vAlign = was.vAlign;
    if (!ownLook && was.look != PlanItemText::kOwnLook) made->look = was.look;
    if (ownLook && was.look == PlanItemText::kOwnLook)
        static_cast<PlanItemOwnLookText*>(made)->own = static_cast<const PlanItemOwnLookText&>(was).own;
    return made;
}

}  // namespace

const PlanItemExtra::Look& SharedLook(std::uint32_t index) { return Looks().At(index); }
std::optional<std::uint32_t> ShareLook(const PlanItemExtra::Look& look, bool add) { return Looks().Find(look, add); }
std::size_t SharedLookCount() { return Looks().Count(); }

PlanItemExtra* PlanItem::CopyExtra(const PlanItemExtra& extra) {
    switch (extra.form) {
    case PlanItemExtra::Form::Curve:
        return new PlanItemCurve(static_cast<const PlanItemCurve&>(extra));
    case PlanItemExtra::Form::Text: {
        const auto& text = static_cast<const PlanItemText&>(extra);
        return RemakeText(text, {text.Chars(), text.length}, text.look == PlanItemText::kOwnLook);
    }
    case PlanItemExtra::Form::Whole:
        break;
    }
    return new PlanItemWhole(static_cast<const PlanItemWhole&>(extra));
}

void PlanItem::FreeExtra(PlanItemExtra* extra) noexcept {
    if (!extra) return;
    switch (extra->form) {
    case PlanItemExtra::Form::Curve:
        delete static_cast<PlanItemCurve*>(extra);
        return;
    case PlanItemExtra::Form::Text:
        static_cast<PlanItemText*>(extra)->~PlanItemText();
        ::operator delete(extra);
        return;
    case PlanItemExtra::Form::Whole:
        delete static_cast<PlanItemWhole*>(extra);
        return;
    }
}

PlanItemWhole& PlanItem::WholeToSet() {
    if (extra_ && extra_->form == PlanItemExtra::Form::Whole) return *static_cast<PlanItemWhole*>(extra_);
    auto whole = std::make_unique<PlanItemWhole>();
    if (extra_) {
        whole->hAlign = extra_->hAlign;
        whole->vAlign = extra_->vAlign;
        if (extra_->form == PlanItemExtra::Form::Curve) {
            whole->curve = static_cast<const PlanItemCurve*>(extra_)->curve;
        } else {
            const auto* text = static_cast<const PlanItemText*>(extra_);
            whole->look = text->LookRef();
            whole->text.assign(text->Chars(), text->length);
        }
    }
    FreeExtra(extra_);
    extra_ = whole.release();
    return *static_cast<PlanItemWhole*>(extra_);
}

PlanItemExtra::Curve& PlanItem::CurveToSet() {
    if (!extra_) extra_ = new PlanItemCurve();
    if (extra_->form == PlanItemExtra::Form::Curve) return static_cast<PlanItemCurve*>(extra_)->curve;
    return WholeToSet().curve;
}

void PlanItem::SetLook(const PlanItemExtra::Look& look) {
    const PlanItemExtra::Look& was = LookOf();
    if (Same(was.height, look.height) && Same(was.rotation, look.rotation) &&
        Same(was.widthFactor, look.widthFactor) && Same(was.pitch, look.pitch) && Same(was.fitWidth, look.fitWidth))
        return;
    HoldLook(look, true);
}

void PlanItem::HoldLook(const PlanItemExtra::Look& look, bool add) {
    if (extra_ && extra_->form != PlanItemExtra::Form::Text) {
        WholeToSet().look = look;
        return;
    }
    if (!extra_) extra_ = MakeText({});
    auto* text = static_cast<PlanItemText*>(extra_);
    const std::optional<std::uint32_t> shared = ShareLook(look, add);
    if (shared.has_value() == (text->look == PlanItemText::kOwnLook)) {
        // Held the other way from now on.
        PlanItemText* made = RemakeText(*text, {text->Chars(), text->length}, !shared);
        FreeExtra(extra_);
        extra_ = text = made;
    }
    if (shared)
        text->look = *shared;
    else
        static_cast<PlanItemOwnLookText*>(text)->own = look;
}

PlanItemExtra& PlanItem::AlignToSet() {
    if (!extra_) extra_ = MakeText({});
    return *extra_;
}

void PlanItem::SetRadius(double v) {
    if (!Same(Radius(), v)) CurveToSet().radius = v;
}
void PlanItem::SetStartAngle(double v) {
    if (!Same(StartAngle(), v)) CurveToSet().startAngle = v;
}
void PlanItem::SetEndAngle(double v) {
    if (!Same(EndAngle(), v)) CurveToSet().endAngle = v;
}
void PlanItem::SetLookField(double PlanItemExtra::Look::*field, double v) {
    if (Same(LookOf().*field, v)) return;
    PlanItemExtra::Look look = LookOf();
    look.*field = v;
    HoldLook(look, false);
}
void PlanItem::SetHeight(double v) { SetLookField(&PlanItemExtra::Look::height, v); }
void PlanItem::SetRotation(double v) { SetLookField(&PlanItemExtra::Look::rotation, v); }
void PlanItem::SetWidthFactor(double v) { SetLookField(&PlanItemExtra::Look::widthFactor, v); }
void PlanItem::SetPitch(double v) { SetLookField(&PlanItemExtra::Look::pitch, v); }
void PlanItem::SetFitWidth(double v) { SetLookField(&PlanItemExtra::Look::fitWidth, v); }
void PlanItem::SetHAlign(int v) {
    if (HAlign() != v) AlignToSet().hAlign = std::int8_t(v);
}
void PlanItem::SetVAlign(int v) {
    if (VAlign() != v) AlignToSet().vAlign = std::int8_t(v);
}

void PlanItem::SetText(std::string_view text) {
    if (Text() == text) return;
    if (extra_ && extra_->form != PlanItemExtra::Form::Text) {
        WholeToSet().text.assign(text);
        return;
    }
    // The characters follow the text's look: made anew at their length.
    const auto* was = static_cast<const PlanItemText*>(extra_);
    PlanItemText* made = was ? RemakeText(*was, text, was->look == PlanItemText::kOwnLook) : MakeText(text);
    FreeExtra(extra_);
    extra_ = made;
}

void PlanItem::SetRingEnds(std::vector<std::uint32_t> ends) {
    if (ends.empty() && RingEnds().empty()) return;
    WholeToSet().ringEnds = std::move(ends);
}

void PlanItem::SetInstance(std::shared_ptr<const PlanInstance> instance) {
    if (!instance && !Instance()) return;
    WholeToSet().instance = std::move(instance);
}

void PlanBounds::Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (empty) {
        minX = maxX = x;
        minY = maxY = y;
        empty = false;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

std::vector<std::uint32_t> PlanPicture::Query(const PlanBox& box) const {
    if (!index.empty()) {
        std::vector<std::uint32_t> out;
        for (const auto& run : index) run->Query(box, boxes, out);   // runs in drawing order
        return out;
    }
    std::vector<std::uint32_t> all(items.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint32_t(i);
    return all;
}

namespace {

// Entities of a run: runs of a large drawing start at multiples of it, so
// that a later build meets the same runs and makes anew only those whose
// entities changed. A run of a couple of thousand entities takes about a
// millisecond, far more than starting its thread.
constexpr std::size_t kRunEntities = 2048;

struct Range {
    std::size_t first = 0, end = 0;
    // Only these entities of the range, when given (see Builder::RunSome).
    const std::vector<std::size_t>* only = nullptr;
};

// The runs of entity ordinals from `first` to `end`, each ending at a multiple of kRunEntities.
void AddRanges(std::vector<Range>& ranges, std::size_t first, std::size_t end) {
    while (first < end) {
        const std::size_t stop = std::min(end, (first / kRunEntities + 1) * kRunEntities);
        ranges.push_back({first, stop});
        first = stop;
    }
}

// Calls work(thread, k) for every k below n on threads side by side (the
// thread's slot, below kMostThreads, lets each keep its own tools). Work is
// taken in turn: a thread the system starts late, or that shares its
// processor, does less. A failure (memory runs out on a huge drawing) stops
// the others from taking more and is rethrown once all have ended.
constexpr std::size_t kMostThreads = 8;
void SideBySide(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>({std::thread::hardware_concurrency(), kMostThreads, n}));
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failed(threads);
    auto run = [&](std::size_t t) {
        try {
            for (std::size_t k = next++; k < n; k = next++) work(t, k);
        } catch (...) {
            failed[t] = std::current_exception();
            next = n;
        }
    };
    {
        std::vector<std::thread> workers;
        try {
            for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(run, t);
        } catch (const std::system_error&) {
            // No more threads: the work left is done by those started.
        }
        run(0);
        for (std::thread& w : workers) w.join();
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

// The parts of the ranges, built side by side, a builder for each thread.
// boxLater: see Builder::Part::boxed. The records of the tables and blocks,
// which every run reads, were split before the tables were made; an entity
// (with its sub-records) is read by the one run that holds it, and may be
// split by it as it reads.
std::vector<Builder::Part> BuildParts(const Tables& tables, bool paper, const std::vector<Range>& ranges,
                                      PlanBlockPictures& shared, bool boxLater = false) {
    std::vector<Builder::Part> parts(ranges.size());
    std::vector<std::optional<Builder>> builders(kMostThreads);
    SideBySide(ranges.size(), [&](std::size_t t, std::size_t k) {
        std::optional<Builder>& builder = builders[t];
        if (!builder) builder.emplace(tables, shared, paper, boxLater);
        if (ranges[k].only) builder->RunSome(*ranges[k].only);
        else builder->Run(ranges[k].first, ranges[k].end);
        parts[k] = builder->Take();
    });
    return parts;
}

// One run of the picture being made: built now (part of the parts) or
// taken over from the previous picture (its run `previousRun`).
struct Piece {
    Range range;
    std::size_t part = 0;
    std::size_t previousRun = 0;
    bool built = true;
};

// `previousBoxes`: the boxes of `previous`'s items, in order. `room`: boxes
// the caller adds after the runs, so that adding them moves no box.
PlanPicture Join(const std::vector<Piece>& pieces, std::vector<Builder::Part>& parts, const PlanPicture* previous,
                 const PlanBox* previousBoxes, std::size_t room, bool paper) {
    PlanPicture picture;
    std::size_t total = 0;
    for (const Piece& piece : pieces)
        total += !piece.built ? previous->items.RunAt(piece.previousRun)->size()
                 : parts[piece.part].boxed ? parts[piece.part].boxes.size()
                                           : parts[piece.part].items.size();
    picture.boxes.reserve(total + room);
    picture.runs.reserve(pieces.size());
    picture.index.reserve(pieces.size());
    std::unordered_set<const cad::Record*> notShown;
    std::vector<std::size_t> toBox;   // runs whose boxes and index are made below
    for (const Piece& piece : pieces) {
        const std::size_t first = picture.items.size();
        PlanPicture::BuiltRun run;
        run.first = piece.range.first;
        run.end = piece.range.end;
        if (piece.built) {
            Builder::Part& part = parts[piece.part];
            if (part.boxed) {
                part.index->SetFirst(first);
                picture.index.push_back(std::move(part.index));
                picture.boxes.insert(picture.boxes.end(), part.boxes.begin(), part.boxes.end());
            } else {
                toBox.push_back(picture.index.size());
                picture.index.emplace_back();
                picture.boxes.resize(picture.boxes.size() + part.items.size());
            }
            picture.items.AddRun(std::move(part.items));
            run.bounds = part.bounds;
            run.notShown = std::make_shared<const std::vector<const cad::Record*>>(part.notShown.begin(),
                                                                                 part.notShown.end());
            run.unfound = part.unfound;
            run.itemStarts = part.itemStarts;
            run.reachedBy = part.reachedBy;
        } else {
            const std::size_t k = piece.previousRun;
            const std::shared_ptr<const PlanIndex>& index = previous->index[k];
            picture.index.push_back(index->First() == first ? index : std::make_shared<const PlanIndex>(*index, first));
            picture.items.AddRun(previous->items.RunAt(k));
            const PlanBox* from = previousBoxes + previous->items.RunStart(k);
            picture.boxes.insert(picture.boxes.end(), from, from + std::ptrdiff_t(previous->items.RunAt(k)->size()));
            run.bounds = previous->runs[k].bounds;
            run.notShown = previous->runs[k].notShown;
            run.unfound = previous->runs[k].unfound;
            run.itemStarts = previous->runs[k].itemStarts;
            run.reachedBy = previous->runs[k].reachedBy;
        }
        if (!run.bounds.empty) {
            picture.bounds.Add(run.bounds.minX, run.bounds.minY);
            picture.bounds.Add(run.bounds.maxX, run.bounds.maxY);
        }
        notShown.insert(run.notShown->begin(), run.notShown->end());
        picture.runs.push_back(std::move(run));
    }
    SideBySide(toBox.size(), [&](std::size_t, std::size_t j) {
        const std::size_t k = toBox[j];
        const PlanItems::Run& items = *picture.items.RunAt(k);
        const std::size_t first = picture.items.RunStart(k);
        PlanBox* boxes = picture.boxes.data() + first;
        for (std::size_t i = 0; i < items.size(); ++i) boxes[i] = ItemBox(items[i]);
        picture.index[k] = std::make_shared<const PlanIndex>(std::span<const PlanBox>(boxes, items.size()), first, paper);
    });
    picture.notShown = notShown.size();
    picture.indexed = picture.items.size();
    return picture;
}

// Patching a run copies its other items: worth it while few of its entities changed.
constexpr std::size_t kPatchShare = 4;

bool Patchable(const PlanPicture::BuiltRun& run, std::size_t changed) {
    // Which entity of the run each record it could not draw came from is
    // not kept: such a run is built anew.
    return run.itemStarts && run.itemStarts->size() == run.end - run.first + 1 && run.notShown->empty() &&
           changed * kPatchShare <= run.end - run.first;
}

// Run k of `previous` with the items of `entities` (ascending) replaced by
// those `made` of them now; nullopt where that could differ from the run
// built anew: the new items hold what cannot be drawn, or the extents of
// the run could have moved (an entity that reached them changed, or one
// reaches beyond them now).
std::optional<Builder::Part> PatchRun(const PlanPicture& previous, const PlanBox* previousBoxes, std::size_t k,
                                      const std::vector<std::size_t>& entities, Builder::Part& made) {
    const PlanPicture::BuiltRun& run = previous.runs[k];
    if (!made.notShown.empty()) return std::nullopt;
    for (std::size_t i : entities)
        if (std::find(run.reachedBy.begin(), run.reachedBy.end(), i) != run.reachedBy.end()) return std::nullopt;
    const PlanBounds& b = made.bounds;
    const PlanBounds& r = run.bounds;
    if (!b.empty && (r.empty || b.minX < r.minX || b.minY < r.minY || b.maxX > r.maxX || b.maxY > r.maxY))
        return std::nullopt;

    const std::vector<PlanItem>& items = *previous.items.RunAt(k);
    const PlanBox* boxes = previousBoxes + previous.items.RunStart(k);
    const std::vector<std::uint32_t>& starts = *run.itemStarts;
    const std::vector<std::uint32_t>& madeStarts = *made.itemStarts;
    Builder::Part part;
    part.items.reserve(items.size() + made.items.size());
    part.boxes.reserve(items.size() + made.items.size());
    auto newStarts = std::make_shared<std::vector<std::uint32_t>>();
    newStarts->reserve(starts.size());
    std::size_t from = 0;   // the run's next entity (counted from its first) to take over
    auto takeOver = [&](std::size_t to) {
        const std::size_t base = part.items.size();
        for (std::size_t e = from; e < to; ++e) newStarts->push_back(std::uint32_t(base + starts[e] - starts[from]));
        part.items.insert(part.items.end(), items.begin() + starts[from], items.begin() + starts[to]);
        part.boxes.insert(part.boxes.end(), boxes + starts[from], boxes + starts[to]);
    };
    for (std::size_t m = 0; m < entities.size(); ++m) {
        const std::size_t local = entities[m] - run.first;
        takeOver(local);
        newStarts->push_back(std::uint32_t(part.items.size()));
        part.items.insert(part.items.end(), std::make_move_iterator(made.items.begin() + madeStarts[m]),
                          std::make_move_iterator(made.items.begin() + madeStarts[m + 1]));
        part.boxes.insert(part.boxes.end(), made.boxes.begin() + madeStarts[m], made.boxes.begin() + madeStarts[m + 1]);
        from = local + 1;
    }
    takeOver(run.end - run.first);
    newStarts->push_back(std::uint32_t(part.items.size()));
    part.index = std::make_shared<PlanIndex>(part.boxes, 0, previous.paper);
    part.bounds = run.bounds;
    part.itemStarts = std::move(newStarts);
    part.reachedBy = run.reachedBy;
    // The names looked up in vain: the run's, and any the new items looked up.
    const std::vector<std::string>& had = *run.unfound;
    if (std::includes(had.begin(), had.end(), made.unfound->begin(), made.unfound->end())) {
        part.unfound = run.unfound;
    } else {
        std::vector<std::string> names;
        std::set_union(had.begin(), had.end(), made.unfound->begin(), made.unfound->end(), std::back_inserter(names));
        part.unfound = std::make_shared<const std::vector<std::string>>(std::move(names));
    }
    return part;
}

PlanPicture Build(const cad::Drawing& drawing, bool paper, std::size_t runsAsked, std::size_t room = 0) {
    // The window system may leave the vector registers in a state that
    // makes every step of ours several times slower.
    common::ClearUpperVectorState();
    const Tables tables(drawing.SplitSharedRecords());
    const std::size_t n = drawing.entities.size();
    std::vector<Range> ranges;
    if (runsAsked > 0)
        for (std::size_t k = 0; k < runsAsked; ++k) ranges.push_back({n * k / runsAsked, n * (k + 1) / runsAsked});
    else
        AddRanges(ranges, 0, n);
    if (ranges.empty()) ranges.push_back({0, 0});
    auto blocks = std::make_shared<PlanBlockPictures>();
    std::vector<Builder::Part> parts = BuildParts(tables, paper, ranges, *blocks, true);
    std::vector<Piece> pieces;
    pieces.reserve(ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) pieces.push_back({ranges[k], k});
    PlanPicture picture = Join(pieces, parts, nullptr, nullptr, room, paper);
    picture.paper = paper;
    picture.blocks = std::move(blocks);
    return picture;
}

// Whether the picture's runs, items, boxes (`boxes`, the picture's own or
// those it was cut from) and index were made together by a build in runs
// and nothing was added to them since.
bool BuiltInRuns(const PlanPicture& picture, std::span<const PlanBox> boxes) {
    const std::size_t runs = picture.runs.size();
    if (runs == 0 || picture.items.RunCount() != runs || picture.index.size() != runs ||
        boxes.size() != picture.items.size() || picture.indexed != picture.items.size())
        return false;
    for (std::size_t k = 0; k < runs; ++k)
        if (!picture.index[k] || picture.index[k]->First() != picture.items.RunStart(k) ||
            !picture.runs[k].notShown || !picture.runs[k].unfound || (k > 0 && picture.runs[k].first != picture.runs[k - 1].end))
            return false;
    return picture.runs[0].first == 0;
}

}  // namespace

void IndexPicture(PlanPicture& picture) {
    if (picture.indexed == picture.items.size() && picture.boxes.size() == picture.items.size()) return;
    picture.boxes.clear();
    picture.boxes.reserve(picture.items.size());
    for (const PlanItem& item : picture.items) picture.boxes.push_back(ItemBox(item));
    picture.index = {std::make_shared<const PlanIndex>(picture.boxes, 0)};
    picture.indexed = picture.items.size();
}

PlanPicture FlattenInstances(const PlanPicture& picture) {
    PlanPicture out;
    out.bounds = picture.bounds;
    out.notShown = picture.notShown;
    // Items added after the build stay outside the boxes and the index, as
    // they were.
    const std::size_t boxed = std::min(picture.boxes.size(), picture.items.size());
    std::size_t total = 0, totalBoxed = 0, i = 0;
    for (const PlanItem& item : picture.items) {
        std::size_t n = 1;
        if (item.kind == PlanItem::Kind::Instance && item.Instance() && item.Instance()->block)
            n = item.Instance()->block->flatCount;
        else if (item.kind == PlanItem::Kind::Instance)
            n = 0, ForEachPlacedItem(item, nullptr, [&](const PlanItem&) { ++n; });
        total += n;
        if (i++ < boxed) totalBoxed += n;
    }
    std::vector<PlanItem> items;
    items.reserve(total);
    out.boxes.reserve(totalBoxed);
    i = 0;
    auto keep = [&](const PlanItem& placed) {
        if (i < boxed) out.boxes.push_back(ItemBox(placed));
        items.push_back(placed);
    };
    for (const PlanItem& item : picture.items) {
        ForEachPlacedItem(item, nullptr, keep);
        ++i;
    }
    out.items.AddRun(std::move(items));
    if (!picture.index.empty()) out.index = {std::make_shared<const PlanIndex>(out.boxes, 0)};
    out.indexed = out.boxes.size();
    return out;
}

void ShareLargeBlocks(bool on) { shareLargeBlocks = on; }

PlanPicture BuildPlanPicture(const cad::Drawing& drawing, std::size_t runs) { return Build(drawing, false, runs); }

namespace {

// `previousBoxes`: those of `previous`'s items, its own or those of the
// picture it was cut from.
PlanPicture Update(const PlanPicture& previous, std::span<const PlanBox> previousBoxes, const cad::Drawing& drawing,
                   const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded, bool paper,
                   std::size_t room = 0) {
    const std::size_t n = drawing.entities.size();
    if (!BuiltInRuns(previous, previousBoxes) || previous.runs.back().end > n || previous.paper != paper)
        return Build(drawing, paper, 0, room);
    common::ClearUpperVectorState();
    std::vector<Piece> pieces;
    std::vector<Range> ranges;   // to build
    auto rebuild = [&](Range range) {
        pieces.push_back({range, ranges.size()});
        ranges.push_back(range);
    };
    std::size_t runs = previous.runs.size();
    // A short last run takes in the entities added since, up to a run's length.
    std::size_t tail = previous.runs.back().end;
    if (n > tail && previous.runs.back().end - previous.runs.back().first < kRunEntities) {
        --runs;
        tail = previous.runs.back().first;
    }
    // Runs where a few entities changed are patched: the items of those
    // alone are made, where that leaves the run's extents as they were.
    struct Patch {
        std::size_t piece, run;
        std::vector<std::size_t> entities;
    };
    std::vector<Patch> patches;
    auto next = changed.begin();
    for (std::size_t k = 0; k < runs; ++k) {
        const PlanPicture::BuiltRun& run = previous.runs[k];
        while (next != changed.end() && *next < run.first) ++next;
        std::vector<std::size_t> here;
        for (; next != changed.end() && *next < run.end; ++next) here.push_back(*next);
        const bool named = std::any_of(namesAdded.begin(), namesAdded.end(), [&](const std::string& name) {
            return std::binary_search(run.unfound->begin(), run.unfound->end(), name);
        });
        if (!named && here.empty()) {
            pieces.push_back({{run.first, run.end}, 0, k, false});
        } else if (!named && Patchable(run, here.size())) {
            patches.push_back({pieces.size(), k, std::move(here)});
            pieces.push_back({{run.first, run.end}, 0, k, false});   // settled below
        } else {
            rebuild({run.first, run.end});
        }
    }
    // The shared block pictures of the one before, unless one of them
    // looked up a name added since.
    std::shared_ptr<PlanBlockPictures> blocks = !previous.blocks ? std::make_shared<PlanBlockPictures>()
                                                : namesAdded.empty() ? previous.blocks
                                                                     : previous.blocks->Without(namesAdded);
    std::optional<Tables> tables;
    std::vector<Builder::Part> patched;
    std::vector<std::pair<std::size_t, std::size_t>> patchedPieces;   // piece, part of `patched`
    if (!patches.empty()) {
        tables.emplace(drawing.SplitSharedRecords());
        std::vector<Range> some;
        for (const Patch& patch : patches)
            some.push_back({patch.entities.front(), patch.entities.back() + 1, &patch.entities});
        std::vector<Builder::Part> made = BuildParts(*tables, paper, some, *blocks);
        std::vector<std::optional<Builder::Part>> patchParts(patches.size());
        SideBySide(patches.size(), [&](std::size_t, std::size_t p) {
            patchParts[p] = PatchRun(previous, previousBoxes.data(), patches[p].run, patches[p].entities, made[p]);
        });
        for (std::size_t p = 0; p < patches.size(); ++p) {
            const Patch& patch = patches[p];
            Piece& piece = pieces[patch.piece];
            piece.built = true;
            if (patchParts[p]) {
                patchedPieces.emplace_back(patch.piece, patched.size());
                patched.push_back(std::move(*patchParts[p]));
            } else {
                piece.part = ranges.size();
                ranges.push_back(piece.range);
            }
        }
    }
    std::vector<Range> added;
    AddRanges(added, tail, n);
    for (const Range& range : added) rebuild(range);
    std::vector<Builder::Part> parts;
    if (!ranges.empty()) {
        if (!tables) tables.emplace(drawing.SplitSharedRecords());
        parts = BuildParts(*tables, paper, ranges, *blocks, true);
    }
    for (const auto& [piece, part] : patchedPieces) {
        pieces[piece].part = parts.size();
        parts.push_back(std::move(patched[part]));
    }
    PlanPicture picture = Join(pieces, parts, &previous, previousBoxes.data(), room, paper);
    picture.runsPatched = patchedPieces.size();
    picture.paper = paper;
    picture.blocks = std::move(blocks);
    return picture;
}

// The runs of paper-space entities of a paper picture, without the
// viewports' items that follow them, nor boxes: theirs are the first of the
// paper picture's, not copied (as many as the paper space's items).
PlanPicture PaperSpaceRuns(const PlanPicture& picture) {
    PlanPicture out;
    out.paper = true;
    const std::size_t runs = std::min({picture.runs.size(), picture.items.RunCount(), picture.index.size()});
    for (std::size_t k = 0; k < runs; ++k) out.items.AddRun(picture.items.RunAt(k));
    const std::size_t n = out.items.size();
    if (runs < picture.runs.size() || picture.boxes.size() < n || picture.indexed < n) return {};
    out.index.assign(picture.index.begin(), picture.index.begin() + std::ptrdiff_t(runs));
    out.runs = picture.runs;
    out.indexed = n;
    out.blocks = picture.blocks;
    return out;
}

}  // namespace

PlanPicture UpdatePlanPicture(const PlanPicture& previous, const cad::Drawing& drawing,
                              const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded) {
    // From paper space, the model picture its viewports showed.
    if (previous.paper)
        return previous.model ? Update(*previous.model, previous.model->boxes, drawing, changed, namesAdded, false)
                              : Build(drawing, false, 0);
    return Update(previous, previous.boxes, drawing, changed, namesAdded, false);
}

PlanPicture UpdatePaperSpaceItems(const PlanPicture& previous, const cad::Drawing& drawing,
                                  const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded,
                                  std::size_t room) {
    if (!previous.paper) return Build(drawing, true, 0, room);
    const PlanPicture runs = PaperSpaceRuns(previous);
    const std::span<const PlanBox> boxes(previous.boxes.data(), std::min(previous.boxes.size(), runs.items.size()));
    return Update(runs, boxes, drawing, changed, namesAdded, true, room);
}

std::optional<PlanPicture> UpdatePlanPicture(const PlanPicture& previous, const cad::CadDoc& doc, std::uint64_t since) {
    if (previous.runs.empty()) return std::nullopt;
    const auto changed = doc.EntitiesChangedSince(since, previous.runs.back().end);
    if (!changed) return std::nullopt;
    return UpdatePlanPicture(previous, doc.drawing(), *changed, doc.NamesAddedSince(since));
}

PlanPicture BuildPaperSpaceItems(const cad::Drawing& drawing, std::size_t runs, std::size_t room) {
    return Build(drawing, true, runs, room);
}

PlanBox ItemBox(const PlanItem& item) {
    PlanBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    auto add = [&](double x, double y) {
        b.minX = std::min(b.minX, x);
        b.minY = std::min(b.minY, y);
        b.maxX = std::max(b.maxX, x);
        b.maxY = std::max(b.maxY, y);
    };
    if (item.kind == PlanItem::Kind::Instance) return item.Instance() ? InstanceBox(*item.Instance()) : b;
    if (item.points.empty()) return b;
    if (item.kind == PlanItem::Kind::Text) {
        // Generous: a character as wide as the text is high, descenders below.
        std::size_t lines = 1, longest = 0, current = 0;
        std::size_t start = 0;
        const std::string_view text = item.Text();
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            current = Utf8Length(text.substr(start, end - start));
            longest = std::max(longest, current);
            if (end < text.size()) ++lines;
            start = end + 1;
        }
        const double h = item.Height();
        const double w = item.FitWidth() > 0 ? item.FitWidth() : h * item.WidthFactor() * double(longest);
        const double total = h + double(lines - 1) * item.Pitch();
        const double top = item.VAlign() == 3 ? 0 : item.VAlign() == 2 ? total / 2 : item.VAlign() == 1 ? total : h;
        const double x0 = -w * item.HAlign() / 2.0;
        const double a = item.Rotation() * kPi / 180, c = std::cos(a), s = std::sin(a);
        const PlanPoint p = item.points[0];
        for (auto [u, v] : {std::pair{x0 - h, top - total - 0.4 * h}, {x0 + w + h, top - total - 0.4 * h},
                            {x0 + w + h, top + 0.2 * h}, {x0 - h, top + 0.2 * h}})
            add(p.x + u * c - v * s, p.y + u * s + v * c);
        return b;
    }
    const double r = item.Radius();
    for (const PlanPoint& p : item.points) {
        add(p.x - r, p.y - r);
        add(p.x + r, p.y + r);
    }
    return b;
}

double DistanceToItem(const PlanItem& item, double x, double y) {
    if (item.kind == PlanItem::Kind::Instance) {
        double best = INFINITY;
        ForEachPlacedItem(item, nullptr, [&](const PlanItem& placed) { best = std::min(best, DistanceToItem(placed, x, y)); });
        return best;
    }
    if (item.points.empty()) return INFINITY;
    switch (item.kind) {
    case PlanItem::Kind::Polyline:
    case PlanItem::Kind::Point: {
        double best = std::hypot(item.points[0].x - x, item.points[0].y - y);
        for (std::size_t i = 1; i < item.points.size(); ++i)
            best = std::min(best, SegmentDistance(item.points[i - 1], item.points[i], x, y));
        if (item.closed && item.points.size() > 2)
            best = std::min(best, SegmentDistance(item.points.back(), item.points.front(), x, y));
        return best;
    }
    case PlanItem::Kind::Segments: {
        double best = INFINITY;
        for (std::size_t i = 0; i + 1 < item.points.size(); i += 2)
            best = std::min(best, SegmentDistance(item.points[i], item.points[i + 1], x, y));
        return best;
    }
    case PlanItem::Kind::Fill: {
        double best = INFINITY;
        int crossings = 0;
        std::uint32_t begin = 0;
        for (std::uint32_t end : item.RingEnds()) {
            for (std::uint32_t i = begin; i < end && end <= item.points.size(); ++i) {
                const PlanPoint& a = item.points[i];
                const PlanPoint& b = item.points[i + 1 < end ? i + 1 : begin];
                best = std::min(best, SegmentDistance(a, b, x, y));
                if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) ++crossings;
            }
            begin = end;
        }
        return crossings % 2 ? 0 : best;
    }
    case PlanItem::Kind::Circle:
    case PlanItem::Kind::Arc:
        return std::abs(std::hypot(item.points[0].x - x, item.points[0].y - y) - item.Radius());
    case PlanItem::Kind::Text:
        return std::max(0.0, std::hypot(item.points[0].x - x, item.points[0].y - y) - item.Height());
    case PlanItem::Kind::Instance:
        break;
    }
    return INFINITY;
}

}  // namespace talvo::picture
