#pragma once
// The builder of a picture's runs: the run at large in picture_builder.cpp,
// the items of each kind of entity in entity_items.cpp, block references
// and shared blocks in block_items.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/geometry.h"
#include "cad/shapes.h"
#include "plan/picture/block_picture.h"
#include "plan/picture/block_pictures.h"
#include "plan/picture/build_tables.h"
#include "plan/picture/plan_index.h"
#include "plan/picture/plan_items.h"

namespace talvo::picture {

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

    void Run(std::size_t begin, std::size_t end);
    // The items of those entities of a run alone, with no index.
    void RunSome(const std::vector<std::size_t>& entities);
    void Start(std::size_t entities);
    void AddEntity(std::size_t i);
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
    Part Take();

private:
    using Affine = PlanAffine;
    static constexpr int kMaxBlockDepth = 16;
    // Records one model-space entity may expand to through its blocks: nesting
    // depth alone does not bound a block that refers to itself many times.
    static constexpr std::size_t kMaxRecordsPerEntity = 200'000;
    static constexpr Affine kMirrorX{-1, 0, 0, 1, 0, 0};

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
    void NoteUnfound(std::string key);
    const cad::Block* FindBlock(std::string_view name);

    // Layers by the name as stored, so that each spelling is upper-cased once.
    const Layer& LayerNamed(std::string_view stored);
    double StyleWidth(const cad::Fields& text);

    // The names the run looked up in vain: the run may look otherwise once
    // one of them is added.
    std::shared_ptr<const std::vector<std::string>> Unfound();
    bool Resolve(const cad::Fields& r, const Context& ctx, int depth, std::uint32_t& rgb);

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

    void AddPolyline(PlanPoints&& pts, bool closed, const Context& ctx, std::uint32_t rgb);

    void AddFill(const std::vector<std::vector<cad::Point3>>& rings, const Affine& xf, const Context& ctx,
                 std::uint32_t rgb, bool evenOdd, std::uint8_t alpha);

    // TEXT and attributes: one line at its alignment point.
    void AddText(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int vCode);
    void AddMText(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth);
    void AddPath(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth);
    void AddCircleOrArc(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, bool arc, int depth);
    void AddHatch(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth);

    // Returns whether anything of the entity could be drawn (hidden counts).
    bool Emit(const cad::Fields& r, const Context& ctx, int depth);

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
    void KnowPath(const cad::Fields& r, const cad::PathData& path, bool mirrored);

    std::string_view LayerOf(const cad::Fields& r, const Context& ctx, int depth) const {
        const cad::Tag* layerTag = r.Find(8);
        std::string_view layer = layerTag ? cad::TrimBlanks(layerTag->value()) : std::string_view("0");
        if (depth > 0 && layer == "0") layer = ctx.insertLayer;
        return layer;
    }

    void EmitBlock(const cad::Block& block, const Affine& xf, std::string_view insertLayer, std::uint32_t rgb,
                   const Context& ctx, int depth);

    // A block's shared picture for references on this layer and in this
    // colour at this depth, made the first time; none when it cannot be
    // made within the bounds a copy is held to.
    std::shared_ptr<const PlanBlockPicture> SharedBlock(const cad::Block& block, std::string_view insertLayer,
                                                        std::uint32_t rgb, int depth);

    std::shared_ptr<const PlanBlockPicture> MakeSharedBlock(const cad::Block& block, std::string_view insertLayer,
                                                            std::uint32_t rgb, int depth);

    // One reference (or array cell) of a block as an instance of its shared
    // picture, when that is how it is drawn: always inside a shared block,
    // elsewhere when the block is large and the entity may still walk all
    // the block's records. `own` and `mirrored` place the block within the
    // reference's context, `direct` takes that context as it is.
    bool PlaceShared(const cad::Block& block, std::string_view insertLayer, std::uint32_t rgb, const Affine& own,
                     bool mirrored, bool direct, const Context& ctx, int depth);

    void EmitInsert(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth);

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

}  // namespace talvo::picture
