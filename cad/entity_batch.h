#pragma once
// Many entities added to one space by one command (see EntityBatch), and
// what the batches of one drawing keep between them.

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/cad_types.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/entity.h"
#include "cad/geometry.h"
#include "cad/record_factory.h"
#include "cad/space.h"
#include "cad/spatial_index.h"
#include "cad/xdata.h"

namespace talvo::cad {

// What the batches of one drawing keep between them (its CadDoc holds it):
// the shapes of their records by what decides them, and what each block's
// attributes take from their definitions.
struct EntityBatchMemo {
    // What an ATTRIB takes from its ATTDEF.
    struct AttributeTemplate {
        std::string_view layer, text, tag;
        std::optional<std::string_view> colour, width, style, horizontal, vertical;
        Point3 at;
        std::optional<Point3> alignment;
        double height = 1, rotation = 0;
        long long flags = 0;
        std::string heightText, flagsText;   // as groups 40 and 70 read
        double heightRead = 1;               // heightText read back
        std::optional<double> ownWidth;      // width read back as a number
        std::string_view lookStyle;
        int lookColour = 256;
        long long lookHorizontal = 0, lookVertical = 0;
        std::uint64_t id = 0;   // of this template, never given again
    };
    struct BlockTemplate {
        std::size_t entities = 0;   // the block's entity count when read
        Point3 base;
        std::string name;
        std::vector<AttributeTemplate> attributes;
        // The tags it was read from, where their texts lay: an edit points
        // a tag at new text, so a later batch sees whether it still holds.
        std::vector<Tag> source;
    };
    std::unordered_map<const cad::Block*, BlockTemplate> templates;
    std::uint64_t templateIds = 0;   // given so far

    // Shapes by key (see EntityBatch::ShapeKey), open addressing by its hash.
    struct Shapes {
        struct Kept {
            std::uint64_t bits = 0, hash = 0;
            std::string a, b, x;
            const PackedShape* shape = nullptr;   // nullptr: a free slot
        };
        std::vector<Kept> table;
        std::size_t count = 0;
        // Met lately, by a few bits of the key: runs of records share a
        // key, and a reference's attributes take turns.
        static constexpr int kRecentBits = 10;
        const Kept* recent[1 << kRecentBits] = {};
    };
    // By the space's owner and what the drawing's form writes in every
    // record (handles, subclass markers, the paper space flag).
    std::map<std::pair<std::uint64_t, int>, Shapes> shapes;

    // The values of one real (a text's height, say) met often enough to be
    // kept with the record's shape, as zeros are, rather than in each
    // record: a sheet's texts share a few heights and rotations. A value
    // once taken keeps its number for the drawing's life, and a key holds
    // that number (so a few values at most, and never a zero).
    class SharedReals {
    public:
        static constexpr int kBits = 4;   // of the number in a key
        // The value's number (from 1), or 0 when it is kept in the record.
        unsigned NumberOf(double value) {
            if (value == 0 || !std::isfinite(value)) return 0;
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            Seen* const set = &seen_[((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits)) * kWays];
            for (int w = 0; w < kWays; ++w)
                if (set[w].bits == bits) return set[w].number ? set[w].number : Met(set[w]);
            // Another value: it takes the place of the one met least (a
            // value taken keeps its place), once that one has lost its ground.
            Seen* weakest = nullptr;
            for (int w = 0; w < kWays; ++w)
                if (!set[w].number && (!weakest || set[w].count < weakest->count)) weakest = &set[w];
            if (!weakest) return 0;
            if (weakest->count > 0) --weakest->count;
            else weakest->bits = bits, weakest->count = 1;
            return 0;
        }

    private:
        static constexpr int kSetBits = 4, kWays = 4;
        static constexpr unsigned kOften = 16;   // meetings that take a value
        struct Seen {
            std::uint64_t bits = 0;   // never a zero's
            std::uint32_t count = 0;
            std::uint32_t number = 0;
        };
        unsigned Met(Seen& s) {
            if (++s.count < kOften || taken_ + 1 >= (1u << kBits)) return 0;
            s.number = ++taken_;
            return s.number;
        }
        Seen seen_[kWays << kSetBits] = {};
        unsigned taken_ = 0;
    };
    SharedReals textHeights, textRotations, attributeHeights, attributeRotations;

    // The extents of the entities the batches made, noted as they were
    // built, so that what asks for them reads none of them back: in paper
    // space a command that zooms to what it drew (see DrawnPaperExtents),
    // in model space the kept extents (see CadDoc::ModelExtents) and the
    // spatial index (see CadDoc::QueryIndex). Runs of
    // entities made one after another, each with the box of those of them
    // with extents, and in model space each entity's own plan box.
    struct DrawnRun {
        std::size_t from = 0, to = 0;   // positions in the drawing's entities
        const Record* first = nullptr;
        const Record* last = nullptr;
        Box3 box;
        std::vector<PlanBox> each;      // by position from `from` (EntityBatchMemo::placed)
    };
    struct DrawnBlock {   // what the boxes of references took from a block
        std::string name;
        std::optional<Box3> box;
        Point3 base;
    };
    struct Drawn {
        std::vector<DrawnRun> runs;
        // The same for model-space entities, each run within one chunk of
        // the kept model extents (see CadDoc::ModelExtents), which take
        // them in and let them go; a note holds while no change since
        // `modelSince` (the drawing's revision at the first of them) named
        // its entities.
        std::vector<DrawnRun> modelRuns;
        std::uint64_t modelSince = 0;
        std::vector<DrawnBlock> blocks;
        std::vector<std::pair<std::string, double>> styleWidths;   // what text boxes took from a style
        std::size_t boxes = 0;     // entities noted in runs' `each` (placed only)
        std::uint64_t epoch = 0;   // bumped by Clear: a batch notes its blocks and styles again
        // The drawing's revision when the first block or style was noted
        // (0: none yet): while no change since left the entities unnamed,
        // none of them changed. A block or style noted again after it
        // changed leaves its first note, which no longer holds.
        std::uint64_t revision = 0;
        void Clear() {
            runs.clear();
            runs.shrink_to_fit();
            modelRuns.clear();
            modelRuns.shrink_to_fit();
            blocks.clear();
            styleWidths.clear();
            boxes = 0;
            revision = 0;
            ++epoch;
        }
        // Whether the blocks and styles the noted boxes took from still give
        // what they gave.
        bool Holds(const CadDoc& doc) const;
        // Whether the run's entities are still those the batches made, as
        // made: neither erased nor edited (an edit splits the packed tags).
        static bool RunHolds(const Drawing& d, const DrawnRun& run);
        // Whether the run's places still hold the records the batches made.
        static bool SameRecords(const Drawing& d, const DrawnRun& run);
        // A record as a batch made it: neither erased nor edited, nor its
        // attributes.
        static bool AsMade(const Record& r);
    };
    // The box of a block's entities, noted by the batches that filled it
    // from its first entity on, so that boxing a reference to it needs no
    // walk of them (a key plan holds a line for each sewer line). It holds
    // while the block has those entities, as made, and the text styles
    // their texts took widths from give the same widths.
    struct FilledBlock {
        std::size_t count = 0;   // entities noted, from the block's first
        const Record* first = nullptr;
        const Record* last = nullptr;
        Box3 box;
        bool whole = false;      // false: an entity with no box of its own (a reference) was added
        std::vector<std::pair<std::string, double>> styles;   // as in Drawn::styleWidths
    };
    std::unordered_map<const cad::Block*, FilledBlock> filled;
    // The block's box as BlockBoxCache::Get gives it, from the note of it
    // when that holds (`blocks` gives the styles' widths now); nullopt when
    // it does not hold.
    std::optional<std::optional<Box3>> FilledBox(const cad::Block& block, BlockBoxCache& blocks) const;

    Drawn drawn;    // paper space, and model space for the kept extents (modelRuns)
    // Model space, noted only while the drawing's spatial index of model
    // space is built: its next sync takes them (and they are let go of).
    Drawn placed;
    // The notes in `placed` are let go of once they hold this many boxes
    // and half the drawing's entities (tests set it lower).
    std::size_t placedFloor = std::size_t{1} << 16;
};


// Many entities added to one space by one command. Each record is built
// whole with the look that the Space call and the setters after it would
// give it (layer, colour, rotation, style, alignment), tag for tag the same,
// and kept packed (see RecordText). The owner, the
// current layer and style are looked up once, each layer and style name
// once, and a block's attribute definitions once while the block gains no
// entities (and once more by each later batch, which takes what an earlier
// one read while the definitions' tags still point where they did). So
// while a batch lives nothing may rename or remove layers, styles or
// blocks, change the current layer or style, or edit attribute definitions
// in place; adding any of them is fine.
class EntityBatch {
public:
    // checkShapes, for tests: every record of a shape met before is also
    // built op by op, and std::logic_error thrown unless that gives the
    // same shape.
    explicit EntityBatch(Space space, bool checkShapes = false);

    // The layer's own spelling, as SetLayer stores it; throws LayerNotFound.
    std::string_view Layer(std::string_view name);
    // The style's own spelling, as SetStyleName stores it; nullopt when the
    // drawing lacks it (the text then keeps the current style).
    std::optional<std::string_view> Style(std::string_view name);

    // Colour numbers as SetColor takes them (0 to 256, checked); by layer
    // (256) adds nothing. An empty layer is the current one; any other is a
    // name that Layer gave.
    // AddLine, SetLayer, SetColor.
    Entity AddLine(const Point3& start, const Point3& end, std::string_view layer, int colour);
    // AddSolid, SetLayer, SetColor.
    Entity AddSolid(const std::array<Point3, 4>& corners, std::string_view layer, int colour);
    // AddText and the text setters.
    struct TextLook {
        double height = 1;                      // above 0
        std::optional<double> rotation;         // degrees, as SetRotation stores it
        std::string_view layer;
        int colour = 256;
        std::optional<std::string_view> style;  // a name that Style gave; else the current style
        int horizontal = 0, vertical = 0;       // alignment codes 72 and 73, as SetAlignment writes them
        std::optional<Point3> alignmentPoint;   // group 11
        // A group made ready (not empty) that XDataGroup::WriteTo would
        // write after the entity is made: it ends the record.
        const XDataGroup* xdata = nullptr;
    };
    Entity AddText(std::string_view text, const Point3& insertion, const TextLook& look);

    // What a reference's attribute reads back: its tag, text, point and look.
    struct AttributeLook {
        std::string_view tag, layer, style;     // style: "Standard" when none
        Point3 insertion;
        double height = 0, rotation = 0;        // rotation in degrees
        int colour = 256;
        long long horizontal = 0, vertical = 0; // groups 72 and 74
    };
    // What the calls after Space::InsertBlock would give the reference.
    struct InsertLook {
        std::string_view layer;              // SetLayer: a name that Layer gave; empty keeps the current one
        int colour = 256;                    // SetColor
        const XDataGroup* xdata = nullptr;   // as in TextLook
        // SetTextString on the attributes: the text of the attribute with
        // this tag (as its definition spells it), or nullopt to keep the
        // default. A text with a line break is refused before anything is
        // made.
        std::function<std::optional<std::string>(std::string_view tag)> text;
    };
    // Space::InsertBlock; the attributes made are described in `attributes`
    // (cleared first) when it is given.
    BlockReference InsertBlock(const Point3& insertion, std::string_view name, double xScale, double yScale,
                               double zScale, double rotation, std::vector<AttributeLook>* attributes = nullptr,
                               const InsertLook* look = nullptr);
    // SetColor on the reference that InsertBlock made last, which is built
    // again with the colour. False, with nothing done, unless nothing has
    // been made in the drawing since and the reference is as it was made,
    // with no colour nor XData.
    bool SetLastInsertColour(const Record* reference, int colour);

    // Space::AddPViewport(center, width, height, viewCenter), then
    // SetDisplayOn, the view target (17) and twist (51) set, SetCustomScale
    // when a scale is given, and the XData group written. Refuses (throws)
    // before anything is made what those calls refuse, a twist, target or
    // scale included.
    struct ViewportLook {
        Point3 center;
        double width = 0, height = 0;
        Point3 viewCenter;
        bool displayOn = true;
        Point3 target;
        double twist = 0;                    // degrees
        std::optional<double> scale;         // paper units per model unit
        const XDataGroup* xdata = nullptr;   // as in TextLook
    };
    Entity AddViewport(const ViewportLook& look);

private:
    using BlockTemplate = EntityBatchMemo::BlockTemplate;
    using AttributeTemplate = EntityBatchMemo::AttributeTemplate;
    using KeptShape = EntityBatchMemo::Shapes::Kept;
    const BlockTemplate& TemplateOf(cad::Block& block);
    // Reads the block's template into `t`.
    BlockTemplate& MakeTemplate(cad::Block& block, BlockTemplate& t);
    const cad::Block* lastBlock_ = nullptr;   // whose template TemplateOf gave last
    const BlockTemplate* lastTemplate_ = nullptr;
    // What decides the shape of a record beyond what the batch holds for
    // all of them: its kind, which groups it has, which reals are zero (a
    // zero is written as a literal) or a shared value (EntityBatchMemo::
    // SharedReals), its colour and alignment codes, and the texts it shares (a layer, a
    // style or block name). Records of one key have one shape, which the
    // drawing's batches keep once met, so that they are not looked up op by
    // op. An attribute's key holds its template's id instead of its texts;
    // a record that ends with XData, the group's ShapeKey.
    struct ShapeKey {
        static constexpr int kKindBits = 3;
        // An attribute's template id takes the bits above its other 34.
        static constexpr int kTemplateIdAt = 34;
        std::uint64_t bits;
        std::string_view a, b;
        std::string_view x;   // the XData group's ShapeKey
        int used = kKindBits;
        explicit ShapeKey(int kind, std::string_view a = {}, std::string_view b = {}) : bits(kind), a(a), b(b) {}
        void Flag(bool on) { bits |= std::uint64_t(on) << used++; }
        // A number below 2^width.
        void Value(unsigned v, int width) {
            bits |= std::uint64_t(v) << used;
            used += width;
        }
        void Zeros(const Point3& p) {
            Flag(p.x == 0);
            Flag(p.y == 0);
            Flag(p.z == 0);
        }
        // Which coordinates of p repeat those of q (see AlignmentPoint).
        void Same(const Point3& p, const Point3& q) {
            Flag(p.x == q.x);
            Flag(p.y == q.y);
            Flag(p.z == q.z);
        }
    };
    // Starts a record: of the shape kept for `key` when there is one.
    void Start(const ShapeKey* key);
    // The same for a key not among those met lately (`last`: its slot there).
    [[gnu::noinline]] void StartLooked(const ShapeKey& key, const KeptShape*& last);
    // The record started last, its shape kept for its key.
    Record Kept(std::uint64_t handle);
    [[gnu::noinline]] void KeepShape();   // keeps the shape of the record kept last for the started key
    ShapeKey HeadKey(int kind, std::uint64_t owner, std::string_view layer, int colour) const;
    // What InsertBlock writes into the reference's own record.
    struct InsertHead {
        Point3 insertion;
        std::string_view name, layer;
        bool attributes = false;
        double xs = 1, ys = 1, zs = 1, degrees = 0;
        int colour = 256;
        const XDataGroup* xdata = nullptr;
    };
    void StartInsert(const InsertHead& head, std::uint64_t handle);
    std::size_t Made() const;   // entities in the space's list
    // The reference InsertBlock made last, and how: SetLastInsertColour
    // builds it again.
    struct LastInsert {
        Record* record = nullptr;
        const char* blob = nullptr;
        std::uint64_t handle = 0, nextHandle = 0;
        std::size_t entities = 0;
        InsertHead head;
    } last_;
    void Head(std::string_view type, std::uint64_t handle, std::uint64_t owner, std::string_view layer, int colour);
    // The same op by op, for a record of no kept shape.
    [[gnu::noinline]] void HeadOps(std::string_view type, std::uint64_t handle, std::uint64_t owner,
                                   std::string_view layer, int colour);
    void AppendXData(const XDataGroup& group);
    // Group 11 of a text: each coordinate equal to the insertion point's
    // (group 10, written before) is kept as that one, in no bytes.
    void AlignmentPoint(const Point3& p, const Point3& insertion);
    // The record kept last, made where it is to live, and placed; `box`:
    // its extents as read back (nullptr: none).
    Entity PlaceKept(std::uint64_t handle, const Box3* box) {
        return Place(std::unique_ptr<Record>(new Record(Kept(handle))), box);
    }
    Entity Place(std::unique_ptr<Record> owned, const Box3* box);
    // Notes the extents of an entity just placed in paper or model space,
    // and in model space for the spatial index too (placed_).
    void NoteDrawn(const Record* record, const Box3* box);
    // Notes the extents of an entity just added to the block being filled.
    void NoteFilled(const Record* record, const Box3* box);
    // What the entity being made takes its box from beside its own values:
    // a text's style, or a block (nested references are not noted).
    std::optional<std::pair<std::string_view, double>> fillStyle_;
    bool fillNested_ = false;
    EntityBatchMemo::FilledBlock* filled_ = nullptr;   // the note of the block filled

    // What the boxes of records take from outside them, looked up once a
    // batch and noted with the drawn extents (see EntityBatchMemo::Drawn).
    BlockBoxCache& Boxes();
    double StyleWidth(std::string_view style);   // of the style as group 7 names it
    struct BlockBox {
        const cad::Block* block = nullptr;
        std::size_t entities = 0;   // the block's count when boxed
        std::uint64_t epoch = 0;    // of the noted extents it was noted with
        std::uint64_t placedEpoch = 0;   // of placed_ (PlacedEpoch())
        std::optional<Box3> box;
        Point3 base;
        std::uint64_t revision = 0;      // the drawing's when boxed
    };
    const BlockBox& BoxOf(const cad::Block& block, std::string_view name);
    Turn TurnOf(double degrees);
    std::unique_ptr<BlockBoxCache> boxes_;
    std::vector<BlockBox> blockBoxes_;
    struct StyleSeen {
        std::string name;
        double width = 1;
    };
    std::vector<StyleSeen> styleWidths_;
    std::uint64_t styleEpoch_ = ~std::uint64_t{0};
    std::uint64_t stylePlacedEpoch_ = ~std::uint64_t{0};
    std::uint64_t PlacedEpoch() const { return placed_ ? placed_->epoch : ~std::uint64_t{0}; }
    struct TurnSeen {
        std::uint64_t bits = 0;
        Turn turn;
    };
    TurnSeen turns_[2] = {};

    std::optional<ShapeKey> started_;   // the key of the record started and not found

    Space space_;
    CadDoc& doc_;
    Drawing& d_;
    bool handles_, markers_, paper_;
    // Where the boxes of model-space records are noted for the spatial
    // index as well; nullptr: not built, so not noted.
    EntityBatchMemo::Drawn* placed_ = nullptr;
    // Whether the index was built when placed_ was last let go of (at its
    // epoch placedSeen_): an index dropped meanwhile takes no notes.
    std::uint64_t placedSeen_ = 0;
    bool indexBuilt_ = true;
    std::uint64_t owner_;
    std::string ownerText_;
    EntityBatchMemo& memo_;
    EntityBatchMemo::Shapes& shapes_;   // of records of this space and form
    std::vector<const cad::Block*> checked_;   // blocks whose template this batch found right
    std::string currentLayer_, currentStyle_;
    // Looked up by a view of the name, without building a string.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using ByName = std::unordered_map<std::string, T, ViewHash, std::equal_to<>>;
    using NameEntry = ByName<std::string_view>::value_type;
    ByName<std::string_view> layers_, styles_;
    const NameEntry* lastLayer_ = nullptr;   // the name asked for last
    const NameEntry* lastStyle_ = nullptr;
    // The drawing's own spelling of a name in `table` (`find` looks it up
    // there), kept by the name asked; nullopt when the table lacks it. A
    // drawing without the table takes the name as it is.
    template <class Find>
    std::optional<std::string_view> Named(ByName<std::string_view>& kept, const NameEntry*& last,
                                          std::string_view table, std::string_view name, Find find);
    ByName<cad::Block*> blocks_;
    RecordText text_;
    std::vector<std::optional<std::string>> texts_;   // an insertion's attribute texts
};

}  // namespace talvo::cad
