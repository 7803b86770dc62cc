// Many entities added to one space by one command, each record built
// whole and kept in its packed form.

#include "cad/entity_batch.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/entity_checks.h"
#include "cad/geometry.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

// The layer name NewEntityHead writes.
std::string_view HeadLayer(std::string_view layer) { return layer.empty() ? std::string_view("0") : layer; }

// A value as its record reads it back: a zero of either sign reads 0.
double Read(double v) { return v == 0 ? 0.0 : v; }
// The boxes noted for new entities stand in for boxes worked out from their records, so they have
// to start from the values a record gives back.
Point3 Read(const Point3& p) { return {Read(p.x), Read(p.y), Read(p.z)}; }

void CheckColour(int aci) {
    // HeadKey packs the colour into 9 bits and relies on this range. A negative or larger number
    // would spill into the bits after it and mix up shapes.
    if (aci < 0 || aci > 256) throw InvalidInput("colour " + std::to_string(aci) + " is not between 0 and 256");
}

// The kinds of record a ShapeKey tells apart.
enum : int { kLineKey = 1, kSolidKey, kTextKey, kInsertKey, kAttribKey, kSeqendKey, kViewportKey };

// An alignment code as a key holds it: 0 for none (nothing written), the
// code itself when small (kept with the shape), kOpenCode for any other
// (kept in the record).
constexpr unsigned kOpenCode = 7;
// The result fits in 3 bits: 2 stays 2, while 7, 9 and -1 all become 7. For those the shape says
// only that a code is written, and the number comes from each record.
unsigned AlignmentCode(int code) { return code >= 0 && code < int(kOpenCode) ? unsigned(code) : kOpenCode; }

std::uint64_t KeyHash(std::uint64_t bits, std::string_view a, std::string_view b, std::string_view x) {
    // The texts are hashed in turn with their position, so the same text as layer and as second
    // text does not count alike. The hash narrows the search; SameKey decides.
    const std::uint64_t h = PackedShapeHash(PackedShapeHash(bits, 0, PackedKind::Fixed, a), 1, PackedKind::Fixed, b);
    return x.empty() ? h : PackedShapeHash(h, 2, PackedKind::Fixed, x);
}

}  // namespace

namespace {

// The slot of a key among the shapes met lately: its bits, and the length
// and last byte of its layer (most layers are colour numbers) and of its
// second text (references of several blocks take turns on one layer).
std::size_t RecentSlot(std::uint64_t bits, std::string_view a, std::string_view b) {
    // Sizes and last bytes are shifted to separate places before the multiplication, and its top
    // kRecentBits become the index. Layers "12" and "13" differ at bit 16. Two keys may still
    // share a slot, which costs a table lookup and not a wrong shape, since Start compares the
    // whole key.
    std::uint64_t k = bits ^ std::uint64_t(a.size()) << 24 ^ std::uint64_t(b.size()) << 40;
    if (!a.empty()) k ^= std::uint64_t(static_cast<unsigned char>(a.back())) << 16;
    if (!b.empty()) k ^= std::uint64_t(static_cast<unsigned char>(b.back())) << 48;
    return (k * 0x9E3779B97F4A7C15ull) >> (64 - EntityBatchMemo::Shapes::kRecentBits);
}

// Whether a kept key's text is `v`: most are a few bytes (layers named by
// colour numbers), told apart without a call.
[[gnu::always_inline]] inline bool SameText(std::string_view kept, std::string_view v) {
    if (kept.size() != v.size()) return false;
    // The first 8 bytes at most are compared in the loop and the rest by memcmp: for 11 bytes that
    // is 8 and then 3. The sizes are equal by now, so neither part reads past a text.
    const std::size_t head = std::min<std::size_t>(v.size(), 8);
    for (std::size_t i = 0; i < head; ++i)
        if (kept[i] != v[i]) return false;
    return v.size() <= 8 || std::memcmp(kept.data() + 8, v.data() + 8, v.size() - 8) == 0;
}

// Compares the whole key, which is what lets the slot and the hash collide without a record taking
// another's shape.
[[gnu::always_inline]] inline bool SameKey(const EntityBatchMemo::Shapes::Kept& k, std::uint64_t bits,
                                           std::string_view a, std::string_view b, std::string_view x) {
    return k.bits == bits && SameText(k.a, a) && SameText(k.b, b) && SameText(k.x, x);
}

}  // namespace

// Inline, as most keys were met lately; the rest look in the table.
[[gnu::always_inline]] inline void EntityBatch::Start(const ShapeKey* key) {
    // A set started_ means that the record being written has a shape not kept yet, which Kept then
    // stores. It is cleared first so that a record without a key, or with a known one, stores
    // nothing.
    started_.reset();
    if (!key) return text_.Clear();
    // A reference to the slot, so that StartLooked can fill it with what it finds. After a hit
    // text_ holds the shape, and the calls that follow need to supply only the record's own
    // values.
    const KeptShape*& last = shapes_.recent[RecentSlot(key->bits, key->a, key->b)];
    if (last && SameKey(*last, key->bits, key->a, key->b, key->x)) return text_.Clear(last->shape);
    StartLooked(*key, last);
}

void EntityBatch::StartLooked(const ShapeKey& k, const KeptShape*& last) {
    const ShapeKey* key = &k;
    std::vector<KeptShape>& table = shapes_.table;
    // Linear probing in a table whose size is a power of two, so the mask keeps the index inside.
    // KeepShape leaves at least half the slots free, which guarantees that the search ends. An
    // empty table has no slot to look at and is passed over.
    if (!table.empty()) {
        const std::uint64_t h = KeyHash(key->bits, key->a, key->b, key->x);
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = h & mask; table[i].shape; i = (i + 1) & mask) {
            const KeptShape& k = table[i];
            if (k.hash == h && SameKey(k, key->bits, key->a, key->b, key->x)) {
                last = &k;
                return text_.Clear(k.shape);
            }
        }
    }
    // An unknown shape: the record is written in full and the key waits in started_ for Kept. The
    // key's texts are views, so what they point at has to live until then.
    text_.Clear();
    started_ = *key;
}

// Inline, as most records are of a shape kept before.
[[gnu::always_inline]] inline Record EntityBatch::Kept(std::uint64_t handle) {
    // The record is taken before KeepShape asks text_ for its shape. The next Start clears text_,
    // so each record is taken out before another is begun.
    Record r = text_.Keep(d_, handle);
    if (started_) KeepShape();
    return r;
}

void EntityBatch::KeepShape() {
    std::vector<KeptShape>& table = shapes_.table;
    // Keeps the table at most half full: with 64 slots the 33rd shape makes it 128. The size
    // starts at 64 and doubles, so it stays a power of two, as the masks need.
    if (2 * (shapes_.count + 1) > table.size()) {
        std::vector<KeptShape> grown(std::max<std::size_t>(64, table.size() * 2));
        for (KeptShape& k : table) {
            if (!k.shape) continue;
            // The place depends on the table's size, so each shape is placed again by its stored
            // hash; the texts need not be hashed anew.
            std::size_t i = k.hash & (grown.size() - 1);
            while (grown[i].shape) i = (i + 1) & (grown.size() - 1);
            grown[i] = std::move(k);
        }
        table.swap(grown);
        // The recent slots point into the old table, which goes away here. Left alone they would
        // dangle; emptied, they fill again at the next lookups.
        std::fill(std::begin(shapes_.recent), std::end(shapes_.recent), nullptr);
    }
    const std::uint64_t h = KeyHash(started_->bits, started_->a, started_->b, started_->x);
    std::size_t i = h & (table.size() - 1);
    while (table[i].shape) i = (i + 1) & (table.size() - 1);
    // The key's texts are copied into strings, as the views in started_ may not outlive the call
    // that made them. The recent slot is not set here: the next record of this shape finds it in
    // the table and fills the slot then.
    table[i] = KeptShape{started_->bits, h, std::string(started_->a), std::string(started_->b),
                         std::string(started_->x), text_.Shape()};
    ++shapes_.count;
    started_.reset();
}

EntityBatch::EntityBatch(Space space, bool checkShapes)
    : space_(space), doc_(*space.Document()), d_(doc_.writableDrawing()), handles_(UsesHandles(d_)),
      markers_(HasSubclassMarkers(d_)), paper_(space.kind() == Space::Kind::Paper),
      owner_(doc_.OwnerHandle(space.kind(), space.block())), ownerText_(FormatHandle(owner_)),
      memo_(doc_.BatchMemo()),
      shapes_(memo_.shapes[{owner_, int(handles_) | int(markers_) << 1 | int(paper_) << 2}]),
      currentLayer_(doc_.ActiveLayer()), currentStyle_(doc_.ActiveTextStyle()) {
    // Shapes are kept apart by owner and by the three flags for handles, subclass markers and
    // paper space. These settle which tags a head has, yet no ShapeKey holds them, so batches that
    // differ in one must not share a table.
    text_.CheckShapes(checkShapes);
    // Boxes are noted for the spatial index only in model space and only when there is an index to
    // take them. Otherwise placed_ stays null, which the code that uses it tests for.
    if (space.kind() == Space::Kind::Model && doc_.SpatialIndexBuilt(false)) placed_ = &memo_.placed;
}

// Gives a name in the table's spelling and looks it up once per batch. Without the table the name
// stands as given. An unknown name gives nothing and is not remembered, so one added to the table
// later is found. The view returned is of text the drawing keeps, not of the caller's.
template <class Find>
std::optional<std::string_view> EntityBatch::Named(ByName<std::string_view>& kept, const NameEntry*& last,
                                                   std::string_view table, std::string_view name, Find find) {
    // Runs of entities mostly ask for the same name again.
    if (last && last->first == name) return last->second;
    auto it = kept.find(name);
    if (it == kept.end()) {
        std::string_view spelling = d_.Keep(name);
        if (d_.FindTable(table)) {
            auto found = find(name);
            if (!found) return std::nullopt;
            spelling = d_.Keep(found->Name());
        }
        it = kept.emplace(std::string(name), spelling).first;
    }
    last = &*it;
    return it->second;
}

std::string_view EntityBatch::Layer(std::string_view name) {
    auto kept = Named(layers_, lastLayer_, "LAYER", name, [&](std::string_view n) { return doc_.Layers().Find(n); });
    // An unknown layer is an error here, while Style hands the missing value back and leaves the
    // decision to its caller.
    if (!kept) throw LayerNotFound(std::string(name));
    return *kept;
}

std::optional<std::string_view> EntityBatch::Style(std::string_view name) {
    return Named(styles_, lastStyle_, "STYLE", name, [&](std::string_view n) { return doc_.TextStyles().Find(n); });
}

// What Head writes that differs between records: a shared owner or its own,
// the layer, a colour or none.
EntityBatch::ShapeKey EntityBatch::HeadKey(int kind, std::uint64_t owner, std::string_view layer, int colour) const {
    // The kind is packed into kKindBits bits. The bits after the head mean different things for
    // different kinds, so a kind that overflowed its room could pass for another.
    static_assert(kViewportKey < (1 << ShapeKey::kKindBits));
    ShapeKey key(kind, HeadLayer(layer));
    // An owner equal to the space's is text shared through the shape, any other is a value of the
    // record. The two give different shapes even when all else agrees.
    key.Flag(owner == owner_);
    key.Value(unsigned(colour), 9);   // 0 to 256, checked
    return key;
}

// Inline for a kept shape, which holds the rest as HeadOps would give it.
[[gnu::always_inline]] inline void EntityBatch::Head(std::string_view type, std::uint64_t handle, std::uint64_t owner,
                                                     std::string_view layer, int colour) {
    // With a kept shape the values have to come in the order HeadOps writes them: the handle, then
    // an owner that is not the space's. A value added to HeadOps that differs between records of
    // one shape needs its line here too.
    if (!text_.ValuesOnly()) return HeadOps(type, handle, owner, layer, colour);
    if (handles_) text_.Handle(5, handle);
    if (markers_ && owner != owner_) text_.Handle(330, owner);
}

void EntityBatch::HeadOps(std::string_view type, std::uint64_t handle, std::uint64_t owner, std::string_view layer,
                          int colour) {
    text_.Put(0, type);
    if (handles_) text_.Handle(5, handle);
    if (markers_) {
        // The space's own handle is shared by every record of the batch.
        if (owner == owner_) text_.Put(330, ownerText_);
        else text_.Handle(330, owner);
        text_.Put(100, "AcDbEntity");
    }
    if (paper_) text_.Put(67, "1");
    text_.Put(8, HeadLayer(layer));
    // A colour by layer is written as no tag at all, so records with and without a colour differ
    // in shape, which is why the colour is in the key.
    if (colour != kColorByLayer) text_.IntLiteral(62, colour);
}

void EntityBatch::AlignmentPoint(const Point3& p, const Point3& insertion) {
    // A coordinate equal to the insertion's repeats the text of the code one below: 11 repeats 10,
    // 21 repeats 20, 31 repeats 30. The choice is made for each axis and is part of the shape, so
    // callers tell the key with Same.
    for (const auto& [code, v, at] : {std::tuple{11, p.x, insertion.x}, {21, p.y, insertion.y}, {31, p.z, insertion.z}}) {
        if (v == at) text_.RealAgain(code, v, code - 1);
        else text_.Real(code, v);
    }
}

// The number and the codes of the items shape the record, so a caller that passes a group also
// puts its ShapeKey into key.x before Start.
void EntityBatch::AppendXData(const XDataGroup& group) {
    // The application's name is shared; the items are the record's own.
    for (const Tag& t : group.Tags()) {
        if (t.code == 1001) text_.Put(t.code, t.value());
        else text_.Add(t.code, t.value());
    }
}

[[gnu::always_inline]] inline Entity EntityBatch::Place(std::unique_ptr<Record> owned, const Box3* box) {
    // The plain pointer is taken before the record is moved into the list that owns it. The notes
    // come after the push, because NoteDrawn and NoteFilled work out the record's position from
    // the size of the list.
    Record* p = owned.get();
    if (space_.kind() == Space::Kind::Block) {
        space_.writableBlock()->entities.push_back(std::move(owned));
        doc_.NoteBlockChanged(*space_.block());
        NoteFilled(p, box);
    } else {
        d_.entities.push_back(std::move(owned));
        d_.hasEntities = true;
        doc_.NoteEntityAdded(p, false);
        NoteDrawn(p, box);
    }
    return Entity(&doc_, p);
}

void EntityBatch::NoteDrawn(const Record* record, const Box3* box) {
    std::vector<EntityBatchMemo::DrawnRun>& runs = paper_ ? memo_.drawn.runs : memo_.drawn.modelRuns;
    if (!paper_ && runs.empty()) memo_.drawn.modelSince = doc_.Revision();
    const std::size_t at = d_.entities.size() - 1;
    // A run covers neighbouring entities. With 0 and 1 noted and 2 added in another way, entity 3
    // finds `to` at 2 and opens a new run. In model space a run also ends at each multiple of
    // kExtentsChunk, so that none spans two chunks.
    if (runs.empty() || runs.back().to != at || (!paper_ && at % CadDoc::kExtentsChunk == 0))
        runs.push_back({at, at, record, record, {}, {}});
    EntityBatchMemo::DrawnRun& run = runs.back();
    run.to = at + 1;
    run.last = record;
    if (box) run.box.Add(*box);
    if (!placed_) return;
    // A new epoch means that the notes were emptied since this batch last looked, so whether an
    // index exists is asked again. Between epochs the kept answer saves asking for each entity.
    if (placed_->epoch != placedSeen_) {
        placedSeen_ = placed_->epoch;
        indexBuilt_ = doc_.SpatialIndexBuilt(false);
    }
    if (!indexBuilt_) return;
    // The notes wait for the index's next query: past half the drawing's
    // entities they are let go of (the sync boxes those from their records,
    // as it does an index built afresh), and the batches note anew. This
    // entity's box took from blocks and styles noted before: not noted.
    if (placed_->boxes >= std::max(memo_.placedFloor, at / 2)) {
        placed_->Clear();
        placedSeen_ = placed_->epoch;
        return;
    }
    ++placed_->boxes;
    // The same box, each entity's, for the spatial index's next sync.
    std::vector<EntityBatchMemo::DrawnRun>& placed = placed_->runs;
    // These runs are broken by gaps alone, not at chunk borders as the ones above are.
    if (placed.empty() || placed.back().to != at) placed.push_back({at, at, record, record, {}, {}});
    EntityBatchMemo::DrawnRun& each = placed.back();
    each.to = at + 1;
    each.last = record;
    if (box) each.box.Add(*box);
    // One entry for each entity of the run, an empty one where there is no box, so that each[k]
    // belongs to entity from + k. Leaving one out would shift the boxes of all that follow.
    each.each.push_back(box && !box->Empty() ? PlanBox{box->min.x, box->min.y, box->max.x, box->max.y} : PlanBox{});
}

void EntityBatch::NoteFilled(const Record* record, const Box3* box) {
    const cad::Block& block = *space_.block();
    if (!filled_) filled_ = &memo_.filled[&block];
    EntityBatchMemo::FilledBlock& note = *filled_;
    const std::size_t n = block.entities.size();
    // The style and the nested mark that AddText and InsertBlock left for this entity are taken
    // and cleared before any return. Otherwise they would count for the next entity as well.
    const auto style = fillStyle_;
    const bool nested = fillNested_;
    fillStyle_.reset();
    fillNested_ = false;
    // The block's first entity starts the note afresh, replacing what was noted of the block
    // earlier. From there each entity has to follow directly on the last one noted.
    if (n == 1) note = EntityBatchMemo::FilledBlock{0, record, record, {}, true, {}};
    // Entities added to it otherwise, or a note of the block as it was
    // before (entities in the same places): noted no more.
    else if (!note.whole || note.count + 1 != n || block.entities[n - 2].get() != note.last) {
        note.whole = false;
        return;
    }
    // The box of a reference depends on another block, which this note does not follow, so the
    // block's box has to be worked out from its records.
    if (nested) {
        note.whole = false;
        return;
    }
    note.count = n;
    note.last = record;
    if (box) note.box.Add(*box);
    if (style) {
        const auto same = [&](const auto& w) {
            // The widths are compared bit by bit, so that a value that is not a number equals
            // itself and the same width is not noted twice.
            return w.first == style->first && std::memcmp(&w.second, &style->second, sizeof(double)) == 0;
        };
        if (std::none_of(note.styles.begin(), note.styles.end(), same))
            note.styles.emplace_back(std::string(style->first), style->second);
    }
}

// The two levels say different things. No outer value means that the note cannot be used and the
// block has to be boxed from its records. An outer value with nothing inside means that the note
// holds and the block has no extent.
std::optional<std::optional<Box3>> EntityBatchMemo::FilledBox(const cad::Block& block, BlockBoxCache& blocks) const {
    const auto it = filled.find(&block);
    if (it == filled.end()) return std::nullopt;
    const FilledBlock& note = it->second;
    const auto& ents = block.entities;
    if (!note.whole || note.count == 0 || note.count != ents.size() || ents.front().get() != note.first ||
        ents.back().get() != note.last)
        return std::nullopt;
    // Count and ends show that no entity came or went, but not that one was edited in place, so
    // each record is looked at. One changed record is enough to give up the note.
    for (const auto& e : ents)
        if (!Drawn::AsMade(*e)) return std::nullopt;
    for (const auto& [style, width] : note.styles) {
        // A text's box depends on the width factor of its style, which can change while the text's
        // record stays the same.
        const double now = blocks.StyleWidth(style);
        if (std::memcmp(&now, &width, sizeof now) != 0) return std::nullopt;
    }
    return note.box.Empty() ? std::optional<Box3>() : std::optional<Box3>(note.box);
}

bool EntityBatchMemo::Drawn::Holds(const CadDoc& doc) const {
    // Surely so when the drawing has changed since in named entities only
    // (blocks and tables change unnamed), else as they give it now.
    if (doc.EntitiesChangedSince(revision, 0)) return true;
    // A new cache, so that blocks and styles are read as they are now. The notes hold when each
    // block still gives the same box and base point and each style the same width, bit for bit.
    BlockBoxCache now(doc.drawing());
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const auto samePoint = [&](const Point3& a, const Point3& b) {
        return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
    };
    for (const DrawnBlock& b : blocks) {
        const std::optional<Box3> box = now.Get(b.name);
        if (box.has_value() != b.box.has_value() || !samePoint(now.Base(b.name), b.base)) return false;
        if (box && (!samePoint(box->min, b.box->min) || !samePoint(box->max, b.box->max))) return false;
    }
    for (const auto& [style, width] : styleWidths)
        if (!same(now.StyleWidth(style), width)) return false;
    return true;
}

bool EntityBatchMemo::Drawn::AsMade(const Record& r) {
    // An edit splits the packed tags (a read that splits them goes back
    // once the command is over; an edited record may be packed again).
    if (r.erased || !r.tags.MadeAsPacked()) return false;
    // Attributes are records of their own, so an edit to one leaves the tags of its INSERT
    // untouched and shows only here.
    for (const Record& sub : r.subs)
        if (sub.erased || !sub.tags.MadeAsPacked()) return false;
    return true;
}

// The bounds are tested before the list is indexed, and `from` below `to` makes `to - 1` a valid
// index of the run. This shows that the records are in place, not that they are unedited; RunHolds
// looks at that as well.
bool EntityBatchMemo::Drawn::SameRecords(const Drawing& d, const DrawnRun& run) {
    // The list only grows: its ends in place, so is all between.
    return run.to <= d.entities.size() && run.from < run.to && d.entities[run.from].get() == run.first &&
           d.entities[run.to - 1].get() == run.last;
}

bool EntityBatchMemo::Drawn::RunHolds(const Drawing& d, const DrawnRun& run) {
    if (!SameRecords(d, run)) return false;
    for (std::size_t k = run.from; k < run.to; ++k)
        if (!AsMade(*d.entities[k])) return false;
    return true;
}

BlockBoxCache& EntityBatch::Boxes() {
    if (!boxes_) boxes_ = std::make_unique<BlockBoxCache>(d_);
    return *boxes_;
}

double EntityBatch::StyleWidth(std::string_view style) {
    EntityBatchMemo::Drawn& drawn = memo_.drawn;
    // When either set of notes was emptied, the widths known to the batch are no longer noted
    // there. Forgetting them makes the next text note its style again; without this a later style
    // change would go unseen.
    if (styleEpoch_ != drawn.epoch || stylePlacedEpoch_ != PlacedEpoch()) {
        styleWidths_.clear();
        styleEpoch_ = drawn.epoch;
        stylePlacedEpoch_ = PlacedEpoch();
        // Noted anew from here, as the style gives it now: a style changed
        // since the batch's cache read it is read again.
        boxes_.reset();
    }
    // A few styles, with short names.
    for (const StyleSeen& seen : styleWidths_)
        if (seen.name == style) return seen.width;
    const std::string_view name = TrimBlanks(style);
    const double width = Boxes().StyleWidth(name);
    // Noted where the boxes taken from it are.
    for (EntityBatchMemo::Drawn* notes : {&drawn, placed_}) {
        if (!notes) continue;
        const bool noted = std::any_of(notes->styleWidths.begin(), notes->styleWidths.end(), [&](const auto& w) {
            return w.first == name && std::memcmp(&w.second, &width, sizeof width) == 0;
        });
        if (noted) continue;
        notes->styleWidths.emplace_back(std::string(name), width);
        // Set once, with the first thing noted, and not moved on later: the question whether
        // anything changed since has to reach back to the oldest note. A revision of 0 stands for
        // none yet.
        if (!notes->revision) notes->revision = doc_.Revision();
    }
    styleWidths_.push_back({std::string(style), width});
    return width;
}

const EntityBatch::BlockBox& EntityBatch::BoxOf(const cad::Block& block, std::string_view name) {
    EntityBatchMemo::Drawn& drawn = memo_.drawn;
    BlockBox* kept = nullptr;
    for (BlockBox& b : blockBoxes_)
        if (b.block == &block) kept = &b;
    // The kept box serves while the block has the same number of entities and the notes made with
    // it are still there. A block that grew from 3 to 4 entities since is boxed again.
    const bool inDrawn = kept && kept->entities == block.entities.size() && kept->epoch == drawn.epoch;
    if (inDrawn && kept->placedEpoch == PlacedEpoch()) return *kept;
    if (inDrawn && placed_ && kept->revision) {
        // Only the index took its notes in since: the box stands, noted for
        // it again as of when it was boxed (a change since is then checked).
        placed_->blocks.push_back({std::string(name), kept->box, kept->base});
        // The earlier of the two revisions is kept, so that a change made after this block was
        // boxed is still noticed when newer notes stand beside it.
        if (!placed_->revision || kept->revision < placed_->revision) placed_->revision = kept->revision;
        kept->placedEpoch = PlacedEpoch();
        return *kept;
    }
    if (!kept) kept = &blockBoxes_.emplace_back();
    // Copied before *kept is overwritten below, to tell whether the block still gives what the
    // extents' notes hold.
    const BlockBox was = *kept;
    // A cache of its own: the batch's may have boxed the block before it
    // gained entities.
    BlockBoxCache fresh(d_);
    // The note made while the block was filled saves going through its entities. Only when that
    // note does not hold is the box worked out from the records.
    std::optional<std::optional<Box3>> box = memo_.FilledBox(block, fresh);
    if (!box) box = fresh.Get(name);
    *kept = BlockBox{&block, block.entities.size(), drawn.epoch, PlacedEpoch(), *box, fresh.Base(name), doc_.Revision()};
    // Boxed again only for placed_ (let go of since): the extents' note
    // stands when the block gives what it gave.
    const auto samePoint = [](const Point3& a, const Point3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const bool asNoted = inDrawn && samePoint(was.base, kept->base) && was.box.has_value() == kept->box.has_value() &&
                         (!was.box || (samePoint(was.box->min, kept->box->min) && samePoint(was.box->max, kept->box->max)));
    // A box that came out as before is not noted a second time for the extents, whose entry still
    // stands; the index's notes need it in either case. A null entry stands for a set to pass
    // over.
    for (EntityBatchMemo::Drawn* notes : {asNoted ? nullptr : &drawn, placed_}) {
        if (!notes) continue;
        notes->blocks.push_back({std::string(name), kept->box, kept->base});
        if (!notes->revision) notes->revision = doc_.Revision();
    }
    return *kept;
}

Turn EntityBatch::TurnOf(double degrees) {
    // The two angles worked out last are kept, found by their bits. Texts that alternate between 0
    // and 90 degrees find both; after 0, 90 and 45 in turn, the 0 is dropped.
    std::uint64_t bits;
    std::memcpy(&bits, &degrees, sizeof bits);
    for (const TurnSeen& seen : turns_)
        if (seen.bits == bits) return seen.turn;
    turns_[1] = turns_[0];
    turns_[0] = {bits, TurnOfDegrees(degrees)};
    return turns_[0].turn;
}

Entity EntityBatch::AddLine(const Point3& start, const Point3& end, std::string_view layer, int colour) {
    CheckPoint(start);
    CheckPoint(end);
    CheckColour(colour);
    // The checks come first, so a refused line uses up no handle and leaves the drawing as it was.
    // The other Add methods keep to the same order.
    const std::uint64_t h = handles_ ? d_.NewHandle() : 0;
    const std::string_view on = layer.empty() ? std::string_view(currentLayer_) : layer;
    ShapeKey key = HeadKey(kLineKey, owner_, on, colour);
    // A zero coordinate is kept with the shape and others with the record, so the key has to say
    // which are zero. Whatever decides how a tag is written below has to be in the key before
    // Start, or a record would take a shape that does not fit it.
    key.Zeros(start);
    key.Zeros(end);
    Start(&key);
    Head("LINE", h, owner_, on, colour);
    if (markers_) text_.Put(100, "AcDbLine");
    text_.Point(10, start.x, start.y, start.z);
    text_.Point(11, end.x, end.y, end.z);
    // Taken from the given points, so that nobody has to split the packed record to find its
    // extents.
    Box3 box;
    box.Add(Read(start));
    box.Add(Read(end));
    return PlaceKept(h, &box);
}

Entity EntityBatch::AddSolid(const std::array<Point3, 4>& corners, std::string_view layer, int colour) {
    for (const Point3& p : corners) CheckPoint(p);
    CheckColour(colour);
    const std::uint64_t h = handles_ ? d_.NewHandle() : 0;
    const std::string_view on = layer.empty() ? std::string_view(currentLayer_) : layer;
    ShapeKey key = HeadKey(kSolidKey, owner_, on, colour);
    for (const Point3& p : corners) key.Zeros(p);
    Start(&key);
    Head("SOLID", h, owner_, on, colour);
    if (markers_) text_.Put(100, "AcDbTrace");
    // Corner i goes to groups 10 + i, 20 + i and 30 + i, as Solid::Coordinate reads it. The key
    // took the corners in the same order.
    for (int i = 0; i < 4; ++i) text_.Point(10 + i, corners[i].x, corners[i].y, corners[i].z);
    Box3 box;
    for (const Point3& p : corners) box.Add(Read(p));
    return PlaceKept(h, &box);
}

Entity EntityBatch::AddText(std::string_view text, const Point3& insertion, const TextLook& look) {
    CheckPoint(insertion);
    CheckText(text);
    CheckAboveZero(look.height, "a text height must be above 0");
    CheckColour(look.colour);
    if (look.alignmentPoint) CheckPoint(*look.alignmentPoint);
    if (look.rotation && !std::isfinite(*look.rotation)) throw InvalidInput("a rotation that is not a number");
    if (look.xdata && look.xdata->Empty()) throw InvalidInput("no XData group was made ready");
    const std::uint64_t h = handles_ ? d_.NewHandle() : 0;
    const std::string_view on = look.layer.empty() ? std::string_view(currentLayer_) : look.layer;
    const std::string_view style = look.style ? *look.style : std::string_view(currentStyle_);
    ShapeKey key = HeadKey(kTextKey, owner_, on, look.colour);
    key.b = style;
    key.Zeros(insertion);
    // A number of 0 means that the height is not one of the shared ones, and it is then written as
    // the record's own value. Any other number puts the height into the shape, so texts of one
    // height share its text.
    const unsigned height = memo_.textHeights.NumberOf(look.height);
    key.Value(height, EntityBatchMemo::SharedReals::kBits);
    key.Flag(look.rotation.has_value());
    // A missing rotation counts as 1 here, so it does not look like a rotation of 0. The flag
    // before this one tells whether there is a rotation at all, since a given 0 is written and a
    // missing one is not.
    key.Flag(look.rotation.value_or(1) == 0);
    const unsigned rotation = look.rotation ? memo_.textRotations.NumberOf(*look.rotation) : 0;
    key.Value(rotation, EntityBatchMemo::SharedReals::kBits);
    const unsigned horizontal = AlignmentCode(look.horizontal);
    key.Value(horizontal, 3);
    key.Flag(look.alignmentPoint.has_value());
    key.Zeros(look.alignmentPoint.value_or(Point3{1, 1, 1}));
    key.Same(look.alignmentPoint.value_or(insertion), insertion);
    const unsigned vertical = AlignmentCode(look.vertical);
    key.Value(vertical, 3);
    if (look.xdata) key.x = look.xdata->ShapeKey();
    Start(&key);
    Head("TEXT", h, owner_, on, look.colour);
    if (markers_) text_.Put(100, "AcDbText");
    text_.Point(10, insertion.x, insertion.y, insertion.z);
    if (height) text_.RealLiteral(40, look.height);
    else text_.Real(40, look.height);
    text_.AddChecked(1, text);   // checked above
    if (rotation) text_.RealLiteral(50, *look.rotation);
    else if (look.rotation) text_.Real(50, *look.rotation);
    text_.Put(7, style);
    // Three cases, as AlignmentCode sorts them: 0 writes nothing, 1 to 6 go into the shape, and
    // any other code is written as the record's own value.
    if (horizontal == kOpenCode) text_.Int(72, look.horizontal);
    else if (horizontal) text_.IntLiteral(72, look.horizontal);
    if (look.alignmentPoint) AlignmentPoint(*look.alignmentPoint, insertion);
    // A TEXT has this marker twice; the vertical alignment belongs to the second group.
    if (markers_) text_.Put(100, "AcDbText");
    if (vertical == kOpenCode) text_.Int(73, look.vertical);
    else if (vertical) text_.IntLiteral(73, look.vertical);
    if (look.xdata) AppendXData(*look.xdata);
    TextBoxValues values;
    values.at = Read(insertion);
    // Without an alignment point the box is placed from the insertion, as TextAlignmentPoint gives
    // it for the finished record.
    values.alignment = look.alignmentPoint ? Read(*look.alignmentPoint) : values.at;
    values.height = look.height;
    values.widthFactor = StyleWidth(style);
    // Left for NoteFilled, which runs within PlaceKept: the block's noted box holds only while
    // this style keeps this width.
    if (space_.kind() == Space::Kind::Block) fillStyle_.emplace(TrimBlanks(style), values.widthFactor);
    values.length = VisibleLength(text);
    values.turn = TurnOf(Read(look.rotation.value_or(0)));
    values.horizontal = look.horizontal;
    values.vertical = look.vertical;
    Box3 box;
    AddTextBox(box, values);
    return PlaceKept(h, &box);
}

namespace {

// The tags a block's template is read from, where their texts lie; the
// erased flag of each record and the text of a record not split stand as
// tags of their own.
void AppendSource(std::vector<Tag>& out, const Record& r) {
    out.emplace_back(r.erased ? -2 : -1, std::string_view());
    // A record whose tags are not split is compared by its whole text, so taking the source does
    // not split it. The markers use negative codes to stay apart from the record's own tags, and
    // the first one also shows where a record begins.
    if (r.tags.Unsplit()) {
        out.emplace_back(-3, r.tags.IsText() ? r.tags.Text() : r.tags.Packed());
        return;
    }
    out.insert(out.end(), r.tags.begin(), r.tags.end());
}

std::vector<Tag> SourceOf(const cad::Block& block, const std::vector<const Record*>& definitions) {
    std::vector<Tag> source;
    AppendSource(source, block.begin);
    for (const Record* ad : definitions) AppendSource(source, *ad);
    return source;
}

bool SameTags(const std::vector<Tag>& a, const std::vector<Tag>& b) {
    // Compares where the texts lie, not what they say. An equal text in another place counts as a
    // change, which costs one needless rebuild but spares reading the characters.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Tag& x, const Tag& y) {
        return x.code == y.code && x.ptr == y.ptr && x.len == y.len;
    });
}

}  // namespace

// A template made by an earlier batch holds while the block gained no
// entities and its definitions' tags still point where they did.
const EntityBatch::BlockTemplate& EntityBatch::TemplateOf(cad::Block& block) {
    // Runs of references mostly insert the block inserted last.
    if (&block == lastBlock_ && lastTemplate_->entities == block.entities.size()) return *lastTemplate_;
    // Creates an empty entry for a block not met before, whose empty name says that no template
    // was made yet.
    BlockTemplate& t = memo_.templates[&block];
    if (!t.name.empty() && t.entities == block.entities.size()) {
        // The full comparison is made once per batch for a block. After that the number of its
        // entities is enough.
        if (std::find(checked_.begin(), checked_.end(), &block) == checked_.end()) {
            if (t.name != block.Name() || !SameTags(t.source, SourceOf(block, doc_.AttributeDefinitions(block))))
                return MakeTemplate(block, t);
            checked_.push_back(&block);
        }
        lastBlock_ = &block;
        lastTemplate_ = &t;
        return t;
    }
    return MakeTemplate(block, t);
}

EntityBatch::BlockTemplate& EntityBatch::MakeTemplate(cad::Block& block, BlockTemplate& t) {
    // The entry may hold an earlier template; its attributes would otherwise stay in front of the
    // new ones.
    t = BlockTemplate{};
    t.entities = block.entities.size();
    t.base = FieldPoint(block.begin, 10).value_or(Point3{});
    t.name = std::string(block.Name());
    const std::vector<const Record*>& definitions = doc_.AttributeDefinitions(block);
    t.attributes.reserve(definitions.size());
    for (const Record* ad : definitions) {
        // A constant attribute (flag 2) keeps its text in the block, so references get no ATTRIB
        // for it.
        if (ad->erased || (FieldInt(*ad, 70, 0) & 2)) continue;
        AttributeTemplate a;
        a.layer = HeadLayer(TrimBlanks(FieldText(*ad, 8).value_or("0")));
        a.colour = FieldText(*ad, 62);
        a.at = FieldPoint(*ad, 10).value_or(Point3{});
        a.height = FieldReal(*ad, 40, 1.0);
        a.heightText = FormatReal(a.height);
        // The height as the record will give it back after rounding to text. The box uses this one
        // when the reference is not scaled.
        a.heightRead = ParseReal(a.heightText).value_or(1.0);
        a.text = FieldText(*ad, 1).value_or("");
        a.rotation = FieldReal(*ad, 50, 0.0);
        a.width = FieldText(*ad, 41);
        // A missing or unreadable width factor leaves this empty, and InsertBlock then takes the
        // style's.
        a.ownWidth = a.width ? ParseReal(*a.width) : std::nullopt;
        a.style = FieldText(*ad, 7);
        a.horizontal = FieldText(*ad, 72);
        a.alignment = FieldPoint(*ad, 11);
        a.tag = FieldText(*ad, 2).value_or("");
        a.flags = FieldInt(*ad, 70, 0);
        a.flagsText = std::to_string(a.flags);
        a.vertical = FieldText(*ad, 74);
        // How the attribute reads back (Attribute's getters).
        a.lookStyle = a.style ? TrimBlanks(*a.style) : std::string_view("Standard");
        a.lookColour = a.colour ? int(ParseInt(*a.colour).value_or(kColorByLayer)) : kColorByLayer;
        a.lookHorizontal = a.horizontal ? ParseInt(*a.horizontal).value_or(0) : 0;
        a.lookVertical = a.vertical ? ParseInt(*a.vertical).value_or(0) : 0;
        // Ids past the key's room would give two templates one shape.
        if (memo_.templateIds + 1 >= std::uint64_t{1} << (64 - ShapeKey::kTemplateIdAt))
            throw std::length_error("Too many attribute definitions read in this drawing: save it and open it again");
        // Ids start at 1 and are not used twice. A template made anew for a changed block thus
        // gets new ids, and its attributes cannot fall back on shapes kept with the old texts.
        a.id = ++memo_.templateIds;
        t.attributes.push_back(a);
    }
    // Read after the fields: reading them may have split the records.
    t.source = SourceOf(block, definitions);
    checked_.push_back(&block);
    // A block with an empty name is not remembered as the last one, so its template is made again
    // for each reference.
    if (!t.name.empty()) lastBlock_ = &block, lastTemplate_ = &t;
    return t;
}

BlockReference EntityBatch::InsertBlock(const Point3& insertion, std::string_view name, double xs, double ys,
                                        double zs, double rotation, std::vector<AttributeLook>* attributes,
                                        const InsertLook* look) {
    // Emptied before the checks, so a call that throws leaves no attributes of an earlier
    // reference in the caller's list.
    if (attributes) attributes->clear();
    CheckPoint(insertion);
    for (double s : {xs, ys, zs})
        if (s == 0 || !std::isfinite(s)) throw InvalidInput("a block scale factor of 0");
    if (!std::isfinite(rotation)) throw InvalidInput("a rotation that is not a number");
    const std::string_view wanted = TrimBlanks(name);
    cad::Block* def = nullptr;
    if (auto it = blocks_.find(wanted); it != blocks_.end() && !it->second->begin.erased)
        def = it->second;
    // Also reached when the remembered definition was erased since: the name is looked up again
    // and may now lead to another block.
    if (!def) {
        def = d_.FindBlock(wanted);
        if (!def) throw BlockNotDefined(std::string(wanted));
        blocks_[std::string(wanted)] = def;
    }
    if (def == space_.block()) throw InvalidInput("a block cannot contain itself");
    const BlockTemplate& t = TemplateOf(*def);
    if (attributes) attributes->reserve(t.attributes.size());
    if (look && look->xdata && look->xdata->Empty()) throw InvalidInput("no XData group was made ready");
    if (look) CheckColour(look->colour);
    // All attribute texts are asked for and checked before the first handle is taken, so a bad one
    // in the third attribute does not leave half a reference. An entry left empty means the
    // definition's default text.
    texts_.assign(t.attributes.size(), std::nullopt);
    if (look && look->text)
        for (std::size_t k = 0; k < t.attributes.size(); ++k) {
            texts_[k] = look->text(t.attributes[k].tag);
            if (texts_[k]) CheckText(*texts_[k]);
        }

    // Handles are taken in file order: the INSERT, its attributes, then the SEQEND.
    // SetLastInsertColour later relies on the SEQEND or last attribute being the newest handle.
    const std::uint64_t h = handles_ ? d_.NewHandle() : 0;
    InsertHead head;
    head.insertion = insertion;
    head.name = t.name;
    head.layer = look && !look->layer.empty() ? look->layer : std::string_view(currentLayer_);
    head.attributes = !t.attributes.empty();
    head.xs = xs, head.ys = ys, head.zs = zs;
    head.degrees = rotation * kDegPerRad;
    const double degrees = head.degrees;
    if (look) head.colour = look->colour, head.xdata = look->xdata;
    StartInsert(head, h);
    // The INSERT is taken out of text_ before the first attribute is begun, because all records of
    // the reference are written through the same text_.
    auto owned = std::unique_ptr<Record>(new Record(Kept(h)));
    Record& r = *owned;
    if (!t.attributes.empty()) r.subs.reserve(t.attributes.size() + 1);

    const InsertPlacement placement(t.base, insertion, xs, ys, zs, rotation);
    // The box as read back from the records: the block's placed, with each
    // visible attribute's text.
    Box3 box;
    {
        const BlockBox& inner = BoxOf(*def, t.name);
        const Point3 at = Read(insertion);
        // A block without extents still counts at its insertion point, so the reference does not
        // vanish from the drawing's extents.
        if (!inner.box) {
            box.Add(at);
        } else {
            const auto scale = [](double s) { return s == 1 ? 1.0 : Read(s); };
            // Placed with the values as the record gives them back. The attributes use the given
            // values instead, since their coordinates are worked out before they are written.
            const InsertPlacement read(inner.base, at, scale(xs), scale(ys), scale(zs), BoxRadians(Read(degrees)));
            AddPlacedBox(box, *inner.box, read, 0.0, 0.0);
        }
    }
    for (std::size_t k = 0; k < t.attributes.size(); ++k) {
        const AttributeTemplate& a = t.attributes[k];
        const std::uint64_t ah = handles_ ? d_.NewHandle() : 0;
        const Point3 at = placement.ToDrawing(a.at);
        // The sign of the scale mirrors but does not shrink: a height of 2.5 with ys at -2 becomes
        // 5.
        const double height = a.height * std::fabs(ys);
        // Both are in degrees: a definition turned by 30 in a reference turned by 90 gives 120.
        const double rot = a.rotation + degrees;
        const std::optional<Point3> p11 = a.alignment ? std::optional(placement.ToDrawing(*a.alignment)) : std::nullopt;
        // The template holds every text the record shares.
        ShapeKey attribKey = HeadKey(kAttribKey, h, {}, kColorByLayer);
        // The id stands for all that the definition gives, its layer included, which is why
        // HeadKey above was passed no layer. It sits above the other bits, and the assertion below
        // checks that these do not reach it.
        attribKey.bits |= a.id << ShapeKey::kTemplateIdAt;
        attribKey.Zeros(at);
        attribKey.Flag(height == 0);
        attribKey.Flag(rot != 0);
        const unsigned rotNumber = memo_.attributeRotations.NumberOf(rot);
        attribKey.Value(rotNumber, EntityBatchMemo::SharedReals::kBits);
        attribKey.Zeros(p11.value_or(Point3{1, 1, 1}));
        attribKey.Same(p11.value_or(at), at);
        // Unscaled, the height is the template's, the same for every record
        // of the key, as is the default text.
        const bool ownHeight = std::fabs(ys) == 1;
        attribKey.Flag(ownHeight);
        // Takes no shared number for an unscaled height, which the template's id covers already.
        const unsigned heightNumber = ownHeight ? 0 : memo_.attributeHeights.NumberOf(height);
        attribKey.Value(heightNumber, EntityBatchMemo::SharedReals::kBits);
        attribKey.Flag(!texts_[k]);
        assert(attribKey.used <= ShapeKey::kTemplateIdAt);
        Start(&attribKey);
        // The head is given no colour even when the definition has one; the next line then writes
        // it in the definition's own text.
        Head("ATTRIB", ah, h, a.layer, kColorByLayer);
        // What the definition gives is shared by every reference's attribute.
        if (a.colour) text_.Put(62, *a.colour);
        if (markers_) text_.Put(100, "AcDbText");
        text_.Point(10, at.x, at.y, at.z);
        if (ownHeight) text_.Put(40, a.heightText);
        else if (heightNumber) text_.RealLiteral(40, height);
        else text_.Real(40, height);
        if (texts_[k]) text_.AddChecked(1, *texts_[k]);   // checked above
        else text_.Put(1, a.text);   // checked with each new shape
        if (rotNumber) text_.RealLiteral(50, rot);
        else if (rot != 0) text_.Real(50, rot);
        if (a.width) text_.Put(41, *a.width);
        if (a.style) text_.Put(7, *a.style);
        if (a.horizontal) text_.Put(72, *a.horizontal);
        if (p11) AlignmentPoint(*p11, at);
        if (markers_) text_.Put(100, "AcDbAttribute");
        text_.Put(2, a.tag);
        text_.Put(70, a.flagsText);   // the same for every record of the key's template
        if (a.vertical) text_.Put(74, *a.vertical);
        r.subs.push_back(Kept(ah));
        if (attributes)
            attributes->push_back(AttributeLook{a.tag, a.layer, a.lookStyle, at, height, rot, a.lookColour,
                                                a.lookHorizontal, a.lookVertical});
        // An invisible attribute (flag 1) is written like the others but adds nothing to the box.
        if (!(a.flags & 1)) {
            TextBoxValues values;
            values.at = Read(at);
            values.alignment = p11 ? Read(*p11) : values.at;
            values.height = ownHeight ? a.heightRead : Read(height);
            values.widthFactor = a.ownWidth ? *a.ownWidth : StyleWidth(a.lookStyle);
            values.length = VisibleLength(texts_[k] ? std::string_view(*texts_[k]) : a.text);
            values.turn = TurnOf(Read(rot));
            values.horizontal = int(a.lookHorizontal);
            values.vertical = int(a.lookVertical);
            AddTextBox(box, values);
        }
    }
    // The SEQEND closes the list of attributes and belongs to the INSERT. A reference without
    // attributes has none, and the 66 in its head is left out to match.
    if (!t.attributes.empty()) {
        const std::uint64_t sh = handles_ ? d_.NewHandle() : 0;
        const std::string_view seqendLayer = TrimBlanks(HeadLayer(currentLayer_));
        const ShapeKey seqendKey = HeadKey(kSeqendKey, h, seqendLayer, kColorByLayer);
        Start(&seqendKey);
        Head("SEQEND", sh, h, seqendLayer, kColorByLayer);
        r.subs.push_back(Kept(sh));
    }
    // Has to be set before Place, which passes the record to NoteFilled, where the mark is used
    // up.
    fillNested_ = space_.kind() == Space::Kind::Block;
    BlockReference made(Place(std::move(owned), &box), BlockReference::MadeInsert{});
    // Kept so that SetLastInsertColour can tell whether anything happened since: where the packed
    // tags lie, the next handle and the number of entities. It follows Place, so the count
    // includes this reference.
    last_ = LastInsert{&r, r.tags.Packed().data(), h, d_.nextHandle, Made(), head};
    return made;
}

// Used both for a new reference and to write the last one again in another colour, so the two come
// out alike except for the colour.
void EntityBatch::StartInsert(const InsertHead& head, std::uint64_t handle) {
    ShapeKey key = HeadKey(kInsertKey, owner_, head.layer, head.colour);
    key.b = head.name;
    // The key holds each choice made below: whether 66 is written, which numbers are zero and
    // which scales are 1. A change to one side needs the same change on the other.
    key.Flag(!head.attributes);
    key.Zeros(head.insertion);
    key.Zeros({head.xs, head.ys, head.zs});
    key.Flag(head.degrees == 0);
    key.Flag(head.xs == 1);
    key.Flag(head.ys == 1);
    key.Flag(head.zs == 1);
    if (head.xdata) key.x = head.xdata->ShapeKey();
    Start(&key);
    Head("INSERT", handle, owner_, head.layer, head.colour);
    if (markers_) text_.Put(100, "AcDbBlockReference");
    if (head.attributes) text_.Put(66, "1");
    text_.Put(2, head.name);
    text_.Point(10, head.insertion.x, head.insertion.y, head.insertion.z);
    // A scale of 1, the most common, is kept with the shape as a zero is.
    for (const auto& [code, scale] : {std::pair{41, head.xs}, {42, head.ys}, {43, head.zs}}) {
        if (scale == 1) text_.Put(code, "1.0");
        else text_.Real(code, scale);
    }
    text_.Real(50, head.degrees);
    if (head.xdata) AppendXData(*head.xdata);
}

std::size_t EntityBatch::Made() const {
    return space_.kind() == Space::Kind::Block ? space_.block()->entities.size() : d_.entities.size();
}

// Colours the reference just made by writing its head anew instead of editing it, so the record
// stays packed. False means that nothing was done and the colour has to be set in the ordinary
// way.
bool EntityBatch::SetLastInsertColour(const Record* reference, int colour) {
    LastInsert& last = last_;
    if (!reference || reference != last.record || reference->erased || last.head.colour != kColorByLayer ||
        last.head.xdata || colour < 0 || colour > 256)
        return false;
    // Another place for the tags means an edit, another next handle or count means that something
    // was added; in each case what is kept in last_ may no longer describe the reference.
    if (reference->tags.Packed().data() != last.blob || d_.nextHandle != last.nextHandle || Made() != last.entities)
        return false;
    if (colour == kColorByLayer) return true;   // SetColor adds nothing
    last.head.colour = colour;
    StartInsert(last.head, last.handle);
    Record made = Kept(last.handle);
    // Only the tags are replaced. The record stays where it is, so pointers to it hold, and its
    // attributes and handle are unchanged.
    last.record->tags = std::move(made.tags);
    last.blob = last.record->tags.Packed().data();
    doc_.NoteEntityEdited(last.record, Change::Look);
    return true;
}

}  // namespace talvo::cad

namespace talvo::cad {

Entity EntityBatch::AddViewport(const ViewportLook& look) {
    if (space_.kind() != Space::Kind::Paper) throw InvalidInput("viewports are added to paper space");
    CheckPoint(look.center);
    CheckPoint(look.viewCenter);
    if (!(look.width > 0) || !(look.height > 0)) throw InvalidInput("a viewport needs a width and a height above 0");
    if (!markers_) throw NotSupportedByRelease("paper space viewports (R12)");
    CheckPoint(look.target);
    if (!std::isfinite(look.twist)) throw InvalidInput("a number that is not finite cannot be stored");
    if (look.scale && !(*look.scale > 0)) throw InvalidInput("a viewport's scale must be above 0");
    // The view height SetCustomScale sets: from the height as it reads back.
    const double shown = look.scale ? ParseReal(FormatReal(look.height)).value_or(0) / *look.scale : look.height;
    // Tested after the division, since the result can fail where both numbers were fine: a tiny
    // scale can give infinity, and a height can round to 0 as text. A height of 200 at scale 0.5
    // gives 400.
    if (!(shown > 0)) throw InvalidInput("a viewport's view height must be above 0");
    if (!std::isfinite(shown)) throw InvalidInput("a number that is not finite cannot be stored");
    if (look.xdata && look.xdata->Empty()) throw InvalidInput("no XData group was made ready");

    // Id and handle are taken once nothing can be refused any more, so a rejected viewport leaves
    // no gap in either.
    const long long id = doc_.TakeViewportId();
    const std::uint64_t h = handles_ ? d_.NewHandle() : 0;
    ShapeKey key = HeadKey(kViewportKey, owner_, currentLayer_, kColorByLayer);
    key.Zeros(look.center);
    // The view centre is written as x and y alone, so its z must not enter the key, where it would
    // split one shape in two.
    key.Flag(look.viewCenter.x == 0);
    key.Flag(look.viewCenter.y == 0);
    key.Zeros(look.target);
    key.Flag(look.twist == 0);
    if (look.xdata) key.x = look.xdata->ShapeKey();
    Start(&key);
    Head("VIEWPORT", h, owner_, currentLayer_, kColorByLayer);
    text_.Put(100, "AcDbViewport");
    text_.Point(10, look.center.x, look.center.y, look.center.z);
    text_.Real(40, look.width);
    text_.Real(41, look.height);
    // The same rule as Viewport::SetDisplayOn: the id, but at least 1, when on, and 0 when off.
    text_.Int(68, look.displayOn ? std::max<long long>(1, id) : 0);
    text_.Int(69, id);
    text_.Real(12, look.viewCenter.x);
    text_.Real(22, look.viewCenter.y);
    // The rest as Space::AddPViewport writes it, but for the view.
    text_.Put(13, "0.0");
    text_.Put(23, "0.0");
    text_.Put(14, "10.0");
    text_.Put(24, "10.0");
    text_.Put(15, "10.0");
    text_.Put(25, "10.0");
    text_.Put(16, "0.0");
    text_.Put(26, "0.0");
    text_.Put(36, "1.0");
    text_.Point(17, look.target.x, look.target.y, look.target.z);
    text_.Put(42, "50.0");
    text_.Put(43, "0.0");
    text_.Put(44, "0.0");
    text_.Real(45, shown);
    text_.Put(50, "0.0");
    text_.Real(51, look.twist);
    text_.Put(72, "1000");
    text_.Put(90, "32864");
    text_.Put(1, "");
    text_.Put(281, "0");
    text_.Put(71, "1");
    text_.Put(74, "0");
    // Three points with z at 0, each written to code, code + 10 and code + 20: the first is 110,
    // 120, 130. They are an origin and the x and y directions.
    for (const auto& [code, x, y] : {std::tuple{110, "0.0", "0.0"}, {111, "1.0", "0.0"}, {112, "0.0", "1.0"}}) {
        text_.Put(code, x);
        text_.Put(code + 10, y);
        text_.Put(code + 20, "0.0");
    }
    text_.Put(79, "0");
    text_.Put(146, "0.0");
    if (look.xdata) AppendXData(*look.xdata);
    const Point3 c = Read(look.center);
    // The box is the frame on the paper, not the view: centre x 5 and width 10 reach from 0 to 10.
    // Scale, twist and target do not change it.
    const double w = look.width / 2, hh = look.height / 2;
    Box3 box;
    box.Add(Point3{c.x - w, c.y - hh, c.z});
    box.Add(Point3{c.x + w, c.y + hh, c.z});
    return PlaceKept(h, &box);
}

}  // namespace talvo::cad
