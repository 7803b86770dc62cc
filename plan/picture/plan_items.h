#pragma once
// What the plan window draws of a drawing: the model-space entities it shows
// (lines, polylines with bulges and widths, arcs, circles, ellipses, splines,
// points, solids and faces, hatches, texts and formatted notes, dimensions,
// leaders, block references and arrays with their attributes), flattened
// into world-coordinate items with a screen colour, each with its box in an
// R-tree so that a view redraws only the items it shows. Kept free of Qt so
// that it is checked without a display.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"

namespace talvo::cad {
class CadDoc;
}

namespace talvo::picture {

struct PlanPoint {
    double x = 0, y = 0;
};

// An item's points; most items have one or two, held in the item itself,
// more on the heap.
class PlanPoints {
public:
    using value_type = PlanPoint;
    using iterator = PlanPoint*;
    using const_iterator = const PlanPoint*;

    PlanPoints() noexcept {}
    PlanPoints(std::initializer_list<PlanPoint> points) { assign(points.begin(), points.end()); }
    PlanPoints(const PlanPoints& other) { assign(other.begin(), other.end()); }
    PlanPoints(PlanPoints&& other) noexcept { Steal(other); }
    PlanPoints& operator=(const PlanPoints& other) {
        if (this != &other) {
            clear();
            assign(other.begin(), other.end());
        }
        return *this;
    }
    PlanPoints& operator=(PlanPoints&& other) noexcept {
        if (this != &other) {
            Free();
            Steal(other);
        }
        return *this;
    }
    PlanPoints& operator=(std::initializer_list<PlanPoint> points) {
        clear();
        assign(points.begin(), points.end());
        return *this;
    }
    ~PlanPoints() { Free(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    PlanPoint* data() { return OnHeap() ? store_.heap : store_.local; }
    const PlanPoint* data() const { return OnHeap() ? store_.heap : store_.local; }
    PlanPoint* begin() { return data(); }
    PlanPoint* end() { return data() + size_; }
    const PlanPoint* begin() const { return data(); }
    const PlanPoint* end() const { return data() + size_; }
    PlanPoint& operator[](std::size_t i) { return data()[i]; }
    const PlanPoint& operator[](std::size_t i) const { return data()[i]; }
    PlanPoint& front() { return data()[0]; }
    const PlanPoint& front() const { return data()[0]; }
    PlanPoint& back() { return data()[size_ - 1]; }
    const PlanPoint& back() const { return data()[size_ - 1]; }

    void reserve(std::size_t n) {
        if (n > capacity_) Grow(n);
    }
    void push_back(PlanPoint p) {
        if (size_ == capacity_) Grow(std::size_t(capacity_) * 2);
        data()[size_++] = p;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }

private:
    static constexpr std::uint32_t kLocal = 2;
    bool OnHeap() const { return capacity_ > kLocal; }
    template <class It>
    void assign(It first, It last) {
        reserve(std::size_t(last - first));
        std::copy(first, last, data());
        size_ = std::uint32_t(last - first);
    }
    void Grow(std::size_t n) {
        PlanPoint* heap = new PlanPoint[n];
        std::copy(begin(), end(), heap);
        Free();
        store_.heap = heap;
        capacity_ = std::uint32_t(n);
    }
    void Free() {
        if (OnHeap()) delete[] store_.heap;
        capacity_ = kLocal;
    }
    void Steal(PlanPoints& other) {
        store_ = other.store_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = kLocal;
    }
    union Store {
        PlanPoint local[kLocal];
        PlanPoint* heap;
        Store() {}
    } store_;
    std::uint32_t size_ = 0, capacity_ = kLocal;
};

struct PlanBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// x' = a x + b y + tx, y' = c x + d y + ty.
struct PlanAffine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    PlanPoint operator()(double x, double y) const { return {a * x + b * y + tx, c * x + d * y + ty}; }
    PlanPoint operator()(const cad::Point3& p) const { return (*this)(p.x, p.y); }
    PlanAffine Then(const PlanAffine& o) const {  // this first, then o
        return {o.a * a + o.b * c, o.a * b + o.b * d, o.c * a + o.d * c, o.c * b + o.d * d,
                o.a * tx + o.b * ty + o.tx, o.c * tx + o.d * ty + o.ty};
    }
    double Scale() const { return std::sqrt(std::abs(a * d - b * c)); }
    double Angle() const { return std::atan2(c, a) * 180 / 3.14159265358979323846; }
    bool Mirrored() const { return a * d - b * c < 0; }
    bool Uniform() const {
        const double sx = a * a + c * c, sy = b * b + d * d;
        return std::abs(sx - sy) <= 1e-9 * std::max(sx, sy) && std::abs(a * b + c * d) <= 1e-9 * std::max(sx, sy);
    }
};

struct PlanBlockPicture;
struct PlanViewport;

// A reference to a large block, drawn from the block's one shared picture
// instead of a copy of its items per reference.
struct PlanInstance {
    std::shared_ptr<const PlanBlockPicture> block;
    // Block to picture coordinates.
    PlanAffine xf;
    // How the placement follows that of a block the reference itself sits
    // in: its own placement first, seen from below or not, then the outer
    // one; `direct` takes the outer placement as it is (dimensions).
    PlanAffine own;
    bool mirrored = false;
    bool direct = false;
    PlanAffine PlacedIn(const PlanAffine& outer) const;
    // Or a paper-space viewport: the model picture seen through it (then
    // no block).
    std::shared_ptr<const PlanViewport> viewport;
};

// What few items have, held apart from the item so that the many lines
// stay small: a circle's or an arc's measures, a text's look and
// characters, or (fills, instances and any mix of these) all of it.
struct PlanItemExtra {
    enum class Form : std::uint8_t { Curve, Text, Whole };
    struct Curve {
        double radius = 0, startAngle = 0, endAngle = 0;   // degrees, counter-clockwise
    };
    struct Look {
        double height = 0, rotation = 0, widthFactor = 1, pitch = 0, fitWidth = 0;
    };
    explicit PlanItemExtra(Form f) : form(f) {}
    Form form;
    std::int8_t hAlign = 0, vAlign = 0;
    std::uint32_t length = 0;   // Text: the characters that follow it
};
struct PlanItemCurve : PlanItemExtra {
    PlanItemCurve() : PlanItemExtra(Form::Curve) {}
    Curve curve;
};
// Made with room for its characters right after it (PlanItem::SetText).
// Its look is one of the few a drawing's texts share, held once for all
// (SharedLook), or its own: once there are too many of those, or while it
// is set number by number to a look no whole setting gave.
struct PlanItemText : PlanItemExtra {
    static constexpr std::uint32_t kOwnLook = ~std::uint32_t(0);   // a PlanItemOwnLookText
    PlanItemText() : PlanItemExtra(Form::Text) {}
    std::uint32_t look = 0;   // 0: the default look
    inline const Look& LookRef() const;
    inline const char* Chars() const;
    char* Chars() { return const_cast<char*>(std::as_const(*this).Chars()); }
};
struct PlanItemOwnLookText : PlanItemText {
    Look own;
};
// The look held at `index`; index 0 is the default one.
const PlanItemExtra::Look& SharedLook(std::uint32_t index);
const PlanItemExtra::Look& PlanItemText::LookRef() const {
    return look == kOwnLook ? static_cast<const PlanItemOwnLookText*>(this)->own : SharedLook(look);
}
const char* PlanItemText::Chars() const {
    return reinterpret_cast<const char*>(this) +
           (look == kOwnLook ? sizeof(PlanItemOwnLookText) : sizeof(PlanItemText));
}
// The index of `look` among the shared ones (the same for looks equal to the
// bit); added if new and `add`, nullopt once the table is full or when not added.
std::optional<std::uint32_t> ShareLook(const PlanItemExtra::Look& look, bool add = true);
// How many looks are shared (the default one included).
std::size_t SharedLookCount();
struct PlanItemWhole : PlanItemExtra {
    PlanItemWhole() : PlanItemExtra(Form::Whole) {}
    Curve curve;
    Look look;
    std::string text;
    std::vector<std::uint32_t> ringEnds;
    std::shared_ptr<const PlanInstance> instance;
};

struct PlanItem {
    PlanItem() = default;
    PlanItem(const PlanItem& other)
        : points(other.points), handle(other.handle), rgb(other.rgb), kind(other.kind), closed(other.closed),
          evenOdd(other.evenOdd), alpha(other.alpha), extra_(other.extra_ ? CopyExtra(*other.extra_) : nullptr) {}
    PlanItem& operator=(const PlanItem& other) {
        if (this != &other) *this = PlanItem(other);
        return *this;
    }
    // Moved, never copied, when a vector of items grows.
    PlanItem(PlanItem&& other) noexcept
        : points(std::move(other.points)), handle(other.handle), rgb(other.rgb), kind(other.kind),
          closed(other.closed), evenOdd(other.evenOdd), alpha(other.alpha), extra_(other.extra_) {
        other.extra_ = nullptr;
    }
    PlanItem& operator=(PlanItem&& other) noexcept {
        if (this != &other) {
            points = std::move(other.points);
            handle = other.handle;
            rgb = other.rgb;
            kind = other.kind;
            closed = other.closed;
            evenOdd = other.evenOdd;
            alpha = other.alpha;
            FreeExtra(extra_);
            extra_ = other.extra_;
            other.extra_ = nullptr;
        }
        return *this;
    }
    ~PlanItem() { FreeExtra(extra_); }

    // Polyline: points, open or closed. Circle/Arc: centre and radius.
    // Text: insertion point. Fill: rings (RingEnds), filled. Point: one point.
    // Segments: separate strokes, points taken in pairs.
    // Instance: a large block's items placed by Instance(), or what a
    // viewport shows of the model picture (see ForEachPlacedItem).
    // (A large drawing holds millions of items: a line is a few tens of bytes.)
    enum class Kind : std::uint8_t { Polyline, Circle, Arc, Text, Fill, Point, Segments, Instance };
    PlanPoints points;
    std::uint64_t handle = 0;              // the model-space entity it belongs to
    std::uint32_t rgb = 0xFFFFFF;          // 0xRRGGBB
    Kind kind = Kind::Polyline;
    bool closed = false;
    bool evenOdd = true;                   // Fill: holes by the even-odd rule, else every ring filled
    std::uint8_t alpha = 255;              // Fill: light fills stand for patterns not drawn

    // Circle/Arc: radius, start and end (degrees, counter-clockwise).
    double Radius() const { return CurveOf().radius; }
    double StartAngle() const { return CurveOf().startAngle; }
    double EndAngle() const { return CurveOf().endAngle; }
    // Text: cap height, angle (degrees), width factor, distance between the
    // baselines of its lines, and the width it is fitted to (0: its own).
    double Height() const { return LookOf().height; }
    double Rotation() const { return LookOf().rotation; }
    double WidthFactor() const { return LookOf().widthFactor; }
    double Pitch() const { return LookOf().pitch; }
    double FitWidth() const { return LookOf().fitWidth; }
    // Text: 0 left, 1 centre, 2 right (each line).
    int HAlign() const { return extra_ ? extra_->hAlign : 0; }
    // Text: the anchor at: 0 first baseline, 1 last baseline, 2 middle, 3 top.
    int VAlign() const { return extra_ ? extra_->vAlign : 0; }
    // Text: lines separated by '\n'.
    std::string_view Text() const {
        if (!extra_) return {};
        if (extra_->form == PlanItemExtra::Form::Text)
            return {static_cast<const PlanItemText*>(extra_)->Chars(), extra_->length};
        if (extra_->form == PlanItemExtra::Form::Whole) return static_cast<const PlanItemWhole*>(extra_)->text;
        return {};
    }
    // Fill: one past the last point of each ring.
    std::span<const std::uint32_t> RingEnds() const {
        if (!extra_ || extra_->form != PlanItemExtra::Form::Whole) return {};
        return static_cast<const PlanItemWhole*>(extra_)->ringEnds;
    }
    // Whether what it has beyond the common fields takes the largest form
    // (every field on the heap) rather than a curve's or a text's.
    bool HeldWhole() const { return extra_ && extra_->form == PlanItemExtra::Form::Whole; }
    const std::shared_ptr<const PlanInstance>& Instance() const {
        static const std::shared_ptr<const PlanInstance> none;
        if (!extra_ || extra_->form != PlanItemExtra::Form::Whole) return none;
        return static_cast<const PlanItemWhole*>(extra_)->instance;
    }

    void SetRadius(double v);
    void SetStartAngle(double v);
    void SetEndAngle(double v);
    void SetHeight(double v);
    void SetRotation(double v);
    void SetWidthFactor(double v);
    void SetPitch(double v);
    void SetFitWidth(double v);
    // Text: the whole look at once, the way a finished text is set: only
    // whole looks are added to those texts share. One number set on its own
    // takes a shared look already there, or else the text keeps its own, so
    // that the looks a text passes through on the way are never kept.
    void SetLook(const PlanItemExtra::Look& look);
    const PlanItemExtra::Look& TextLook() const { return LookOf(); }
    void SetHAlign(int v);
    void SetVAlign(int v);
    void SetText(std::string_view text);
    void SetRingEnds(std::vector<std::uint32_t> ends);
    void SetInstance(std::shared_ptr<const PlanInstance> instance);

private:
    const PlanItemExtra::Curve& CurveOf() const {
        static const PlanItemExtra::Curve none;
        if (!extra_) return none;
        if (extra_->form == PlanItemExtra::Form::Curve) return static_cast<const PlanItemCurve*>(extra_)->curve;
        if (extra_->form == PlanItemExtra::Form::Whole) return static_cast<const PlanItemWhole*>(extra_)->curve;
        return none;
    }
    const PlanItemExtra::Look& LookOf() const {
        static const PlanItemExtra::Look none;
        if (!extra_) return none;
        if (extra_->form == PlanItemExtra::Form::Text) return static_cast<const PlanItemText*>(extra_)->LookRef();
        if (extra_->form == PlanItemExtra::Form::Whole) return static_cast<const PlanItemWhole*>(extra_)->look;
        return none;
    }
    // The extra, made or widened to hold curve measures, a text's look, or all.
    PlanItemExtra::Curve& CurveToSet();
    // `add`: the look may be added to the shared ones.
    void HoldLook(const PlanItemExtra::Look& look, bool add);
    // One number of the look, the rest kept (a text's look is shared, so it is set whole).
    void SetLookField(double PlanItemExtra::Look::*field, double v);
    PlanItemExtra& AlignToSet();
    PlanItemWhole& WholeToSet();
    static PlanItemExtra* CopyExtra(const PlanItemExtra& extra);
    static void FreeExtra(PlanItemExtra* extra) noexcept;
    PlanItemExtra* extra_ = nullptr;
};

struct PlanBounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;
    void Add(double x, double y);
};

class PlanIndex;
class PlanBlockPictures;

// The items in drawing order, kept in the runs they were built in so that
// joining the runs moves nothing. A run may be shared with the picture it
// was taken over from (see UpdatePlanPicture); it is copied before it is
// added to.
class PlanItems {
public:
    using Run = std::vector<PlanItem>;
    std::size_t size() const { return starts_.empty() ? 0 : starts_.back() + parts_.back()->size(); }
    bool empty() const { return size() == 0; }
    const PlanItem& operator[](std::size_t i) const {
        const std::size_t k = std::size_t(std::upper_bound(starts_.begin() + 1, starts_.end(), i) - starts_.begin()) - 1;
        return (*parts_[k])[i - starts_[k]];
    }
    void push_back(PlanItem item) {
        if (parts_.empty()) AddRun(Run{});
        if (parts_.back().use_count() > 1) parts_.back() = std::make_shared<Run>(*parts_.back());
        // Made (not const) here or copied above, and held by nobody else.
        const_cast<Run&>(*parts_.back()).push_back(std::move(item));
    }
    void AddRun(Run run) { AddRun(std::shared_ptr<const Run>(std::make_shared<Run>(std::move(run)))); }
    void AddRun(std::shared_ptr<const Run> run) {
        starts_.push_back(size());
        parts_.push_back(std::move(run));
    }
    std::size_t RunCount() const { return parts_.size(); }
    const std::shared_ptr<const Run>& RunAt(std::size_t k) const { return parts_[k]; }

    // The items at ascending indices (a query's), each found by stepping on
    // through the runs instead of a search of them all; an index below the
    // last one starts the walk again.
    class Walk {
    public:
        explicit Walk(const PlanItems& items) : items_(items) {}
        const PlanItem& operator[](std::size_t i) {
            const std::vector<std::size_t>& starts = items_.starts_;
            if (i < starts[run_]) run_ = 0;
            while (run_ + 1 < starts.size() && starts[run_ + 1] <= i) ++run_;
            return (*items_.parts_[run_])[i - starts[run_]];
        }

    private:
        const PlanItems& items_;
        std::size_t run_ = 0;
    };
    std::size_t RunStart(std::size_t k) const { return starts_[k]; }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PlanItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const PlanItem*;
        using reference = const PlanItem&;
        Iterator(const PlanItems* items, std::size_t part, std::size_t at) : items_(items), part_(part), at_(at) {
            Settle();
        }
        reference operator*() const { return (*items_->parts_[part_])[at_]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            ++at_;
            Settle();
            return *this;
        }
        bool operator==(const Iterator& o) const { return part_ == o.part_ && at_ == o.at_; }

    private:
        void Settle() {
            while (part_ < items_->parts_.size() && at_ >= items_->parts_[part_]->size()) {
                ++part_;
                at_ = 0;
            }
        }
        const PlanItems* items_;
        std::size_t part_, at_;
    };
    Iterator begin() const { return Iterator(this, 0, 0); }
    Iterator end() const { return Iterator(this, parts_.size(), 0); }

private:
    std::vector<std::shared_ptr<const Run>> parts_;
    std::vector<std::size_t> starts_;
};

struct PlanPicture {
    PlanItems items;
    std::vector<PlanBox> boxes;   // one per item
    // Extents of the entities drawn, as the drawing host bounds them for
    // zoom and selection (text boxes, arcs, curves, block contents).
    PlanBounds bounds;
    // Model-space entities, or entities of blocks, that the picture cannot draw.
    std::size_t notShown = 0;
    // One R-tree per run of items, each knowing where its run starts.
    std::vector<std::shared_ptr<const PlanIndex>> index;

    // Items the index covers: pictures added to after they were built are
    // indexed again when shown (see IndexPicture).
    std::size_t indexed = 0;

    // Items whose box meets the box, in drawing order.
    std::vector<std::uint32_t> Query(const PlanBox& box) const;

    // How a model-space picture was built: one entry per run of items (and
    // of index), the entities it was made from (ordinals first .. end - 1),
    // their extents and the records among them or their blocks that could
    // not be drawn. Empty for a picture not built so.
    struct BuiltRun {
        std::size_t first = 0, end = 0;
        PlanBounds bounds;
        std::shared_ptr<const std::vector<const cad::Record*>> notShown;
        // Layers, blocks and text styles the run's entities name that the
        // drawing lacked (keys of CadDoc::NameKey, ascending).
        std::shared_ptr<const std::vector<std::string>> unfound;
        // Where each entity's items start among the run's, and where they
        // end (end - first + 1 entries): the items of a few edited entities
        // are replaced without building the run anew.
        std::shared_ptr<const std::vector<std::uint32_t>> itemStarts;
        // An entity whose box reaches each side of `bounds` (min x, min y,
        // max x, max y), or npos: one that does not may change without
        // moving them.
        std::array<std::size_t, 4> reachedBy{npos, npos, npos, npos};
        static constexpr std::size_t npos = std::size_t(-1);
    };
    std::vector<BuiltRun> runs;

    // Paper space: the model picture its viewports show, when they show it
    // as instances. The runs then describe the paper-space entities alone,
    // and the viewports' items follow them.
    std::shared_ptr<const PlanPicture> model;
    bool paper = false;   // a picture of paper space
    // The shared pictures of large blocks its build made, for pictures
    // made up to date from it.
    std::shared_ptr<PlanBlockPictures> blocks;
    // Runs that the update making the picture patched (UpdatePlanPicture).
    std::size_t runsPatched = 0;
};

// A paper-space viewport showing the model picture: model point p shows at
// centre + scale (R(twist) (p - target) - view centre), cut at its edges.
struct PlanViewport {
    std::shared_ptr<const PlanPicture> model;
    double cx = 0, cy = 0, scale = 1, twist = 0;   // twist in radians
    double cosT = 1, sinT = 0;
    double tx = 0, ty = 0, vx = 0, vy = 0;         // target, view centre
    PlanBox frame;                                  // paper
    PlanBox window;                                 // model: the frame's corners mapped back
    PlanBox box;                                    // paper: of all it shows
    PlanPoint ToPaper(PlanPoint p) const {
        const double mx = p.x - tx, my = p.y - ty;
        return PlanPoint{cx + scale * (cosT * mx - sinT * my - vx), cy + scale * (sinT * mx + cosT * my - vy)};
    }
};

// Items of every visible model-space entity, in drawing order. Entities on
// layers that are off or frozen are left out; block references are expanded
// to a bounded depth so that a block that contains itself cannot loop.
// A large drawing is built in runs side by side; `runs` other than 0 sets
// their number, so that a build in one run can be checked against many.
PlanPicture BuildPlanPicture(const cad::Drawing& drawing, std::size_t runs = 0);

// Whether large blocks are made once and shared by their references (the
// default), or copied into each reference as smaller ones are.
void ShareLargeBlocks(bool on);

// The picture BuildPlanPicture makes of `drawing`, taking over from
// `previous` (BuildPlanPicture's or this one's picture of the same drawing,
// then holding previous.runs.back().end entities) every run none of whose
// entities is in `changed` (ordinals of the entities edited or erased since,
// ascending) and that named none of `namesAdded` (the layers, blocks and
// text styles added since, as CadDoc::NamesAddedSince gives them): those
// runs, and the entities added since, are built anew; in a run where a few
// entities changed, only their items are, where that gives the same run.
// A drawing with fewer entities than before, or a previous picture not
// built in runs, is built whole. Changes of the tables' entries other than
// additions are not told here: the picture is then built whole. From a
// paper picture, the model picture its viewports show is taken over.
PlanPicture UpdatePlanPicture(const PlanPicture& previous, const cad::Drawing& drawing,
                              const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded);
// The same for a document whose model-space picture `previous` was made at
// its revision `since`; nullopt when the document cannot say what changed
// since then (the picture is to be built whole).
std::optional<PlanPicture> UpdatePlanPicture(const PlanPicture& previous, const cad::CadDoc& doc, std::uint64_t since);

// The paper picture BuildPaperPicture makes of `drawing`, taking over from
// `previous` as UpdatePlanPicture does: from a paper picture, the runs of
// paper-space entities and the model picture its viewports show; from a
// model-space picture, that picture for its viewports.
PlanPicture UpdatePaperPicture(const PlanPicture& previous, const cad::Drawing& drawing,
                               const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded);
// The same for a document whose picture `previous` (of either space) was
// made at its revision `since`; nullopt as for UpdatePlanPicture.
std::optional<PlanPicture> UpdatePaperPicture(const PlanPicture& previous, const cad::CadDoc& doc, std::uint64_t since);
// The paper-space entities alone, taken over from a paper picture as above;
// `room` as for BuildPaperSpaceItems.
PlanPicture UpdatePaperSpaceItems(const PlanPicture& previous, const cad::Drawing& drawing,
                                  const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded,
                                  std::size_t room = 0);

// Boxes and index for every item, when items were added after the build.
void IndexPicture(PlanPicture& picture);

// Box of one item (texts: a generous box of their lines).
PlanBox ItemBox(const PlanItem& item);

// Paper space as the plan window shows it while the drawing's active space
// is paper space: its entities, each viewport's outline and, inside a
// viewport that is on, the model-space items it shows (scaled, turned by
// its twist, cut at its edges; in the model's drawing order).
PlanPicture BuildPaperPicture(const cad::Drawing& drawing);

// Whether viewports show the model picture as instances of it (the
// default), or hold copies of its items cut at their edges.
void ShareViewports(bool on);

// Calls `visit` with each item a viewport shows, as a copy cut at its edges
// would be, in drawing order; with `within` (paper), only those whose box
// meets it.
void ForEachViewportItem(const PlanViewport& viewport, const PlanBox* within,
                         const std::function<void(const PlanItem&)>& visit);
// The paper-space entities alone (no viewports), their boxes with room for
// `room` more (the viewports' items), so that adding those moves none.
PlanPicture BuildPaperSpaceItems(const cad::Drawing& drawing, std::size_t runs = 0, std::size_t room = 0);

// Distance from a point to an item's outline (texts: to their insertion
// point; fills: 0 inside; instances: to the nearest of their items).
double DistanceToItem(const PlanItem& item, double x, double y);

// Calls `visit` with each item an instance shows, placed as an expanded
// copy of its block would have it, in drawing order; with `within`, only
// those whose box meets it. Any other item is visited as it is.
void ForEachPlacedItem(const PlanItem& item, const PlanBox* within,
                       const std::function<void(const PlanItem&)>& visit);

// The picture with every instance replaced by the items it shows, boxed
// and indexed again: the picture as it was before blocks were shared.
PlanPicture FlattenInstances(const PlanPicture& picture);
bool HasInstances(const PlanPicture& picture);

}  // namespace talvo::picture
