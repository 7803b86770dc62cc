#include "cad/cad_doc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "cad/cad_errors.h"
#include "cad/drawing_lock.h"
#include "cad/dxf/dxf_io.h"
#include "cad/dxf/packed_space.h"
#include "cad/geometry.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"
#include "common/text.h"

namespace talvo::cad {

namespace {

// Blocks changed between two looks of the index, named one by one; beyond
// this many every reference is boxed anew.
constexpr std::size_t kMaxChangedBlocks = 1024;

// Revisions of one drawing count up from its base; 2^40 changes of one
// drawing are out of reach, so the ranges of two drawings never meet.
std::uint64_t NextRevisionBase() {
    static std::atomic<std::uint64_t> drawings{0};
    return (drawings.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

// Past the bound each entity keeps its latest change alone, saying the
// most any of its changes did (which tells every reader as much, or more),
// and, were that still more than half the bound, the older changes go (a
// reader that far behind builds everything anew, cheaper than the list).

// Two bits per entity: the most its listed changes did, plus one (0: none
// left to keep). A drawing holds millions of entities and a long command
// cuts the list back many times: a word per entity would be megabytes of
// fresh memory to fill each time.
class MostChanges {
public:
    explicit MostChanges(std::size_t entities) : bits_((entities + 3) / 4) {}
    unsigned Get(std::size_t i) const { return (bits_[i / 4] >> Shift(i)) & 3u; }
    void Set(std::size_t i, unsigned v) {
        std::uint8_t& b = bits_[i / 4];
        b = static_cast<std::uint8_t>((b & ~(3u << Shift(i))) | (v << Shift(i)));
    }

private:
    static unsigned Shift(std::size_t i) { return static_cast<unsigned>(i % 4) * 2; }
    std::vector<std::uint8_t> bits_;
};
static_assert(static_cast<unsigned>(Change::Geometry) + 1 <= 3, "a change and one fit in two bits");

template <class Changes>
void KeepLatestChanges(Changes& changes, std::uint64_t& floor, std::size_t entities, std::size_t bound) {
    MostChanges most(entities);
    for (const auto& c : changes)
        if (c.ordinal < entities)
            most.Set(c.ordinal, std::max(most.Get(c.ordinal), static_cast<unsigned>(c.what) + 1));
    std::size_t kept = changes.size();
    for (std::size_t i = changes.size(); i-- > 0;) {
        const std::size_t ordinal = changes[i].ordinal;
        if (ordinal < entities) {
            const unsigned m = most.Get(ordinal);
            if (m == 0) continue;   // a later change of it is kept
            changes[i].what = static_cast<Change>(m - 1);
            most.Set(ordinal, 0);
        }
        changes[--kept] = changes[i];
    }
    changes.erase(changes.begin(), changes.begin() + std::ptrdiff_t(kept));
    if (changes.size() > bound / 2) {
        const std::size_t drop = changes.size() - bound / 2;
        floor = changes[drop - 1].revision;
        changes.erase(changes.begin(), changes.begin() + std::ptrdiff_t(drop));
    }
}

}  // namespace

CadDoc::CadDoc(Drawing drawing, std::filesystem::path path, std::string name)
    : drawing_(std::move(drawing)), path_(std::move(path)), name_(std::move(name)),
      revision_(NextRevisionBase()), unknownRevision_(revision_), presenceRevision_(revision_),
      changesFloor_(revision_) {
    savedRevision_ = revision_;
    if (name_.empty()) name_ = path_.filename().string();
}

CadDoc::~CadDoc() {
    // Handles to sets of a closed document must not reach it.
    for (auto& [key, set] : selectionSets_) set->deleted = true;
}

std::string CadDoc::Name() const { return name_; }

std::filesystem::path CadDoc::Path() const { return path_.empty() ? path_ : path_.parent_path(); }

void CadDoc::Save() {
    if (path_.empty()) throw InvalidInput("the drawing " + name_ + " has no file yet; save it under a name");
    if (readOnly_)
        throw InvalidInput("the drawing " + name_ + " is open read-only: save it under another name (Save As)");
    WriteDxfFile(drawing_, path_);
    diskStamp_ = StampOf(path_);
    savedRevision_ = revision_;
}

void CadDoc::SaveAs(const std::filesystem::path& path) {
    if (path.empty() || path.filename().empty()) throw InvalidInput("an empty file name");
    WriteDxfFile(drawing_, path);
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    path_ = ec ? path : full;   // as at open: the folder stays known
    name_ = path.filename().string();
    diskStamp_ = StampOf(path_);
    readOnly_ = false;
    savedRevision_ = revision_;
}

bool CadDoc::ChangedOnDisk() const { return !path_.empty() && ChangedSince(diskStamp_, path_); }

void CadDoc::HoldLock(std::unique_ptr<DrawingLock> lock) { lock_ = std::move(lock); }

void CadDoc::SetActiveSpace(ActiveSpaceKind s) {
    if (activeSpace_ == s) return;
    activeSpace_ = s;
    NoteUnnamedChange();
}

std::string CadDoc::ActiveLayer() const {
    std::string_view v = TrimBlanks(drawing_.HeaderString("$CLAYER"));
    return v.empty() ? std::string("0") : std::string(v);
}

void CadDoc::SetActiveLayer(std::string_view layer) {
    auto found = LayerTable(this).Find(layer);
    if (!found) throw LayerNotFound(std::string(layer));
    drawing_.SetHeaderVar("$CLAYER", {Tag(8, drawing_.Keep(found->Name()))});
    NoteChangeOffEntities();
}

std::string CadDoc::ActiveTextStyle() const {
    std::string_view v = TrimBlanks(drawing_.HeaderString("$TEXTSTYLE"));
    return v.empty() ? std::string("Standard") : std::string(v);
}

void CadDoc::SetActiveTextStyle(std::string_view style) {
    auto found = TextStyleTable(this).Find(style);
    if (!found) throw KeyNotFound(std::string(style));
    if (drawing_.HeaderString("$TEXTSTYLE") == found->Name()) return;
    drawing_.SetHeaderVar("$TEXTSTYLE", {Tag(7, drawing_.Keep(found->Name()))});
    NoteChangeOffEntities();   // new texts take it; no entity drawn reads it
}

const std::vector<const Record*>& CadDoc::AttributeDefinitions(const cad::Block& block) {
    auto& [covered, list] = attdefs_[&block];
    // Entities are only ever appended to a definition.
    if (covered > block.entities.size()) {
        covered = 0;
        list.clear();
    }
    for (; covered < block.entities.size(); ++covered)
        if (block.entities[covered]->Type() == "ATTDEF") list.push_back(block.entities[covered].get());
    return list;
}

Entity CadDoc::HandleToObject(std::uint64_t handle) {
    if (handle == 0) return {};
    if (const HandleSlot* slot = FindHandleSlot(handle)) return ObjectOf(SlotRecord(*slot));
    if (blockHandlesStale_) {
        blockEntityHandles_.clear();
        for (auto& b : drawing_.blocks)
            for (auto& e : b->entities)
                if (std::uint64_t h = e->Handle()) blockEntityHandles_.try_emplace(h, e.get());
        blockHandlesStale_ = false;
    }
    if (auto it = blockEntityHandles_.find(handle); it != blockEntityHandles_.end() && it->second->Handle() == handle)
        return Entity(this, it->second);
    return {};
}

namespace {

// Where a key's hash places it in a table of 2^bits slots.
inline std::size_t SlotOf(std::uint32_t hash, std::size_t size) {
    return std::size_t((std::uint64_t(hash) * size) >> 32);
}

inline std::uint32_t HandleHash(std::uint64_t handle) {
    return static_cast<std::uint32_t>((handle * 0x9E3779B97F4A7C15ull) >> 32);
}

inline std::uint32_t RecordHash(const Record* record) {
    return static_cast<std::uint32_t>(((reinterpret_cast<std::uintptr_t>(record) >> 3) * 0x9E3779B97F4A7C15ull) >> 32);
}

// A box a NaN took part in: adding it gives what depends on the order.
bool HasNaN(const Box3& b) {
    return std::isnan(b.min.x) || std::isnan(b.min.y) || std::isnan(b.min.z) || std::isnan(b.max.x) ||
           std::isnan(b.max.y) || std::isnan(b.max.z);
}

// Ordinals are kept in 32 bits.
void CheckOrdinal(std::size_t ordinal) {
    if (ordinal >= ~std::uint32_t(0) - 1) throw std::length_error("too many entities to index");
}

}  // namespace

const Record* CadDoc::SlotRecord(const HandleSlot& slot) const {
    const Record* owner = drawing_.entities[slot.ordinal].get();
    if (slot.sub < 0) return owner;
    return static_cast<std::size_t>(slot.sub) < owner->subs.size() ? &owner->subs[static_cast<std::size_t>(slot.sub)]
                                                                   : nullptr;
}

const CadDoc::HandleSlot* CadDoc::LookUpHandle(std::uint64_t handle) const {
    if (handleSlots_.empty()) return nullptr;
    const std::uint32_t hash = HandleHash(handle);
    const std::size_t mask = handleSlots_.size() - 1;
    for (std::size_t i = SlotOf(hash, handleSlots_.size());; i = (i + 1) & mask) {
        const HandleSlot& slot = handleSlots_[i];
        if (slot.ordinal == HandleSlot::kNoOrdinal) return nullptr;
        if (slot.hash != hash) continue;
        const Record* r = SlotRecord(slot);
        if (r && r->Handle() == handle) return &slot;
    }
}

namespace {

// Grows the handle table to hold `count` handles at most three quarters
// full, by doubling, each slot placed again by the hash it keeps.
template <class Slot>
void GrowHandleSlots(std::vector<Slot>& table, std::size_t count) {
    if (4 * count <= 3 * table.size()) return;
    std::size_t size = std::max<std::size_t>(1024, 2 * table.size());
    while (4 * count > 3 * size) size *= 2;
    std::vector<Slot> slots(size);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : table) {
        if (slot.ordinal == Slot::kNoOrdinal) continue;
        std::size_t i = SlotOf(slot.hash, slots.size());
        while (slots[i].ordinal != Slot::kNoOrdinal) i = (i + 1) & mask;
        slots[i] = slot;
    }
    table.swap(slots);
}

}  // namespace

void CadDoc::AddHandle(std::uint64_t handle, std::uint32_t ordinal, std::int32_t sub) {
    GrowHandleSlots(handleSlots_, handleCount_ + 1);
    const std::uint32_t hash = HandleHash(handle);
    const std::size_t mask = handleSlots_.size() - 1;
    std::size_t i = SlotOf(hash, handleSlots_.size());
    for (; handleSlots_[i].ordinal != HandleSlot::kNoOrdinal; i = (i + 1) & mask) {
        const HandleSlot& slot = handleSlots_[i];
        if (slot.hash != hash) continue;
        // The first record of a handle keeps it.
        const Record* r = SlotRecord(slot);
        if (r && r->Handle() == handle) return;
    }
    handleSlots_[i] = HandleSlot{ordinal, sub, hash};
    ++handleCount_;
}

void CadDoc::ClearEntityHandles() {
    std::vector<HandleSlot>().swap(handleSlots_);
    handleCount_ = 0;
    entityHandlesCovered_ = 0;
}

void CadDoc::IndexEntityHandles() {
    auto& ents = drawing_.entities;
    // Room for every handle to come at once: the first look-up of a large
    // drawing would otherwise grow the table a dozen times.
    std::size_t coming = 0;
    for (std::size_t i = entityHandlesCovered_; i < ents.size(); ++i) coming += 1 + ents[i]->subs.size();
    GrowHandleSlots(handleSlots_, handleCount_ + coming);
    for (; entityHandlesCovered_ < ents.size(); ++entityHandlesCovered_) {
        CheckOrdinal(entityHandlesCovered_);
        const auto ordinal = static_cast<std::uint32_t>(entityHandlesCovered_);
        Record* e = ents[entityHandlesCovered_].get();
        if (std::uint64_t h = e->Handle()) AddHandle(h, ordinal, -1);
        for (std::size_t k = 0; k < e->subs.size(); ++k)
            if (std::uint64_t h = e->subs[k].Handle()) AddHandle(h, ordinal, static_cast<std::int32_t>(k));
    }
    if (!ents.empty()) entityHandlesLast_ = ents.back().get();
}

bool CadDoc::HandlesStale() const {
    const auto& ents = drawing_.entities;
    return entityHandlesCovered_ > ents.size() ||
           (entityHandlesCovered_ > 0 && ents[entityHandlesCovered_ - 1].get() != entityHandlesLast_);
}

const CadDoc::HandleSlot* CadDoc::FindHandleSlot(std::uint64_t handle) {
    if (HandlesStale()) ClearEntityHandles();
    // The first record of a handle wins, as a scan in drawing order would
    // find it: one indexed already comes before any added since, which are
    // indexed only when the handle is not found (long passes that add
    // thousands of entities look up the ones they started from).
    if (const HandleSlot* slot = LookUpHandle(handle)) return slot;
    IndexEntityHandles();
    return LookUpHandle(handle);
}

long long CadDoc::TakeViewportId() {
    // Paper space's own viewport holds 1; new ones count up from the
    // largest id in the drawing, looked at once per entity.
    if (viewportIdTop_ < 1) viewportIdTop_ = 1;
    for (; viewportIdCovered_ < drawing_.entities.size(); ++viewportIdCovered_) {
        const Record& e = *drawing_.entities[viewportIdCovered_];
        if (!e.erased && e.Type() == "VIEWPORT" && InPaperSpace(e))
            viewportIdTop_ = std::max(viewportIdTop_, FieldInt(e, 69, 1));
    }
    return ++viewportIdTop_;
}

// ---- view

void CadDoc::SetView(double minX, double minY, double maxX, double maxY) {
    extentsPending_ = false;
    StoreView(minX, minY, maxX, maxY);
    view_.valid = true;
    ++view_.generation;
    if (viewListener_) viewListener_();
}

void CadDoc::StoreView(double minX, double minY, double maxX, double maxY) const {
    if (maxX - minX <= 0) {
        const double c = (minX + maxX) / 2;
        minX = c - 0.5;
        maxX = c + 0.5;
    }
    if (maxY - minY <= 0) {
        const double c = (minY + maxY) / 2;
        minY = c - 0.5;
        maxY = c + 0.5;
    }
    view_.minX = minX;
    view_.minY = minY;
    view_.maxX = maxX;
    view_.maxY = maxY;
}

const View& CadDoc::GetView() const {
    if (extentsPending_) {
        extentsPending_ = false;
        const Box3 box = ModelExtents();
        if (box.Empty()) StoreView(0, 0, 420, 297);
        else StoreView(box.min.x, box.min.y, box.max.x, box.max.y);
    }
    return view_;
}

Box3 CadDoc::ModelExtents() const {
    const auto& ents = drawing_.entities;
    // A list that shrank or was replaced is walked whole.
    if (extentsCovered_ > ents.size() || (extentsCovered_ > 0 && ents[extentsCovered_ - 1].get() != extentsLast_))
        ForgetExtents();
    if (extentsCovered_ == ents.size() && extentsStale_.empty()) return extents_;
    BlockBoxCache blocks(drawing_);
    // Adds the boxes of entities first .. end - 1 to `box`.
    auto walk = [&](std::size_t first, std::size_t end, Box3& box, bool whole) {
        for (std::size_t i = first; i < end; ++i) {
            const Record& e = *ents[i];
            if (e.erased || InPaperSpace(e)) continue;
            const std::optional<Box3> b = RecordBox(e, blocks);
            if (!b) continue;
            if (HasNaN(*b)) extentsUnordered_ = true;
            box.Add(*b);
            if (whole) extents_.Add(*b);
        }
    };
    const bool refold = !extentsStale_.empty();
    if (refold) {
        std::sort(extentsStale_.begin(), extentsStale_.end());
        extentsStale_.erase(std::unique(extentsStale_.begin(), extentsStale_.end()), extentsStale_.end());
        if (!extentsUnordered_)
            for (std::size_t c : extentsStale_) {
                extentChunks_[c] = Box3();
                walk(c * kExtentsChunk, std::min((c + 1) * kExtentsChunk, extentsCovered_), extentChunks_[c], false);
            }
        extentsStale_.clear();
        if (extentsUnordered_) ForgetExtents();
    }
    const bool folded = refold && extentsCovered_ > 0;
    // The boxes the entity batches noted of the entities they made, taken
    // where those are still as made; each lies in one chunk.
    std::vector<EntityBatchMemo::DrawnRun>& noted = batchMemo_.drawn.modelRuns;
    // The entities changed since the first note (readers that unpacked a
    // record left it as it was).
    std::optional<std::vector<std::size_t>> changed;
    if (!noted.empty() && noted.back().to > extentsCovered_)
        changed = EntitiesChangedSince(batchMemo_.drawn.modelSince, ents.size());
    const bool useNoted = changed && batchMemo_.drawn.Holds(*this);
    std::size_t run = 0;
    auto takeNoted = [&](std::size_t& i, std::size_t end, Box3& box) {
        while (run < noted.size() && noted[run].from < i) ++run;
        if (run == noted.size() || noted[run].from != i) return false;
        const EntityBatchMemo::DrawnRun& r = noted[run];
        const Box3& b = r.box;
        if (r.to > end || ents[r.from].get() != r.first || ents[r.to - 1].get() != r.last || HasNaN(b)) return false;
        const auto edited = std::lower_bound(changed->begin(), changed->end(), r.from);
        if (edited != changed->end() && *edited < r.to) return false;
        box.Add(b);
        if (!folded) extents_.Add(b);
        i = r.to;
        ++run;
        return true;
    };
    // Entities appended since: onto the last chunk, then in chunks of their own.
    for (std::size_t i = extentsCovered_; i < ents.size();) {
        const std::size_t c = i / kExtentsChunk, end = std::min((c + 1) * kExtentsChunk, ents.size());
        if (c == extentChunks_.size()) extentChunks_.emplace_back();
        while (i < end) {
            if (useNoted && takeNoted(i, end, extentChunks_[c])) continue;
            // Up to the next noted run, or the chunk's end.
            while (useNoted && run < noted.size() && noted[run].from <= i) ++run;
            const std::size_t stop = useNoted && run < noted.size() ? std::clamp(noted[run].from, i + 1, end) : end;
            walk(i, stop, extentChunks_[c], !folded);
            i = stop;
        }
    }
    if (useNoted) {
        // What the noted boxes took from blocks and styles, nested blocks
        // included, as a walk would have asked for it.
        for (const EntityBatchMemo::DrawnBlock& b : batchMemo_.drawn.blocks) (void)blocks.Get(b.name);
        for (const auto& [style, width] : batchMemo_.drawn.styleWidths) (void)blocks.StyleWidth(style);
    }
    // Notes of entities now covered are of no more use.
    std::size_t spent = 0;
    while (spent < noted.size() && noted[spent].to <= ents.size()) ++spent;
    noted.erase(noted.begin(), noted.begin() + std::ptrdiff_t(spent));
    if (folded) {
        extents_ = Box3();
        for (const Box3& chunk : extentChunks_) extents_.Add(chunk);
    }
    extentsCovered_ = ents.size();
    extentsLast_ = ents.back().get();
    blocks.ForEachNameAsked([&](bool block, std::string_view name) {
        extentsNames_.insert(NameKey(block ? NameTable::Block : NameTable::TextStyle, name));
    });
    return extents_;
}

void CadDoc::ForgetExtentsOf(std::size_t ordinal) const {
    if (ordinal == std::string::npos) ForgetExtents();
    else if (ordinal < extentsCovered_) extentsStale_.push_back(ordinal / kExtentsChunk);
}

void CadDoc::ForgetExtentsNaming(NameTable table, std::string_view name) const {
    // Layers do not move boxes.
    if (table != NameTable::Layer && extentsNames_.count(NameKey(table, name))) ForgetExtents();
}

void CadDoc::ZoomExtents() {
    extentsPending_ = true;
    view_.valid = true;
    ++view_.generation;
    if (viewListener_) viewListener_();
}

void CadDoc::ZoomScaled(double factor, ZoomScaleType type) {
    if (!(factor > 0) || !std::isfinite(factor)) throw InvalidInput("a zoom factor must be above 0");
    if (!view_.valid || type != ZoomScaleType::RelativeToView) ZoomExtents();
    const View& v = GetView();
    const Point3 c = v.Center();
    const double hw = v.Width() / factor / 2, hh = v.Height() / factor / 2;
    SetView(c.x - hw, c.y - hh, c.x + hw, c.y + hh);
}

void CadDoc::ZoomWindow(const Point3& a, const Point3& b) {
    SetView(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// ---- bookkeeping

std::size_t CadDoc::FindOrdinal(const Record* record) const {
    if (ordinalSlots_.empty()) return std::string::npos;
    const auto& ents = drawing_.entities;
    const std::size_t mask = ordinalSlots_.size() - 1;
    for (std::size_t i = SlotOf(RecordHash(record), ordinalSlots_.size());; i = (i + 1) & mask) {
        const std::uint32_t slot = ordinalSlots_[i];
        if (slot == 0) return std::string::npos;
        if (ents[slot - 1].get() == record) return slot - 1;
    }
}

void CadDoc::IndexOrdinals() {
    const auto& ents = drawing_.entities;
    if (ordinalsCovered_ == ents.size()) return;
    CheckOrdinal(ents.size());
    // Kept at most half full: a look at a slot reads the entity list.
    if (2 * ents.size() > ordinalSlots_.size()) {
        std::size_t size = std::max<std::size_t>(1024, ordinalSlots_.size());
        while (2 * ents.size() > size) size *= 2;
        std::vector<std::uint32_t>(size, 0).swap(ordinalSlots_);
        ordinalsCovered_ = 0;
    }
    const std::size_t mask = ordinalSlots_.size() - 1;
    for (; ordinalsCovered_ < ents.size(); ++ordinalsCovered_) {
        std::size_t i = SlotOf(RecordHash(ents[ordinalsCovered_].get()), ordinalSlots_.size());
        while (ordinalSlots_[i] != 0) i = (i + 1) & mask;
        ordinalSlots_[i] = static_cast<std::uint32_t>(ordinalsCovered_ + 1);
    }
    ordinalsLast_ = ents.back().get();
}

std::size_t CadDoc::OrdinalOf(const Record* record) {
    const auto& ents = drawing_.entities;
    if (ordinalsCovered_ > ents.size()) {
        std::vector<std::uint32_t>().swap(ordinalSlots_);
        ordinalsCovered_ = 0;
    } else if (ordinalsCovered_ > 0 && ents[ordinalsCovered_ - 1].get() != ordinalsLast_) {
        // The list was rearranged behind our back.
        std::vector<std::uint32_t>().swap(ordinalSlots_);
        ordinalsCovered_ = 0;
        index_.Invalidate();
        std::vector<std::size_t>().swap(holdersMoved_);
        kinds_.clear();
        ForgetExtents();
    }
    const std::size_t found = FindOrdinal(record);
    if (found != std::string::npos || ordinalsCovered_ == ents.size()) return found;
    IndexOrdinals();
    return FindOrdinal(record);
}

std::size_t CadDoc::HolderOrdinalOf(const Record* record) {
    // Mostly an attribute of the reference just added.
    const auto& ents = drawing_.entities;
    if (!ents.empty()) {
        const SubRecords& subs = ents.back()->subs;
        if (!subs.empty() && std::less_equal<>()(subs.begin(), record) && std::less<>()(record, subs.begin() + subs.size()))
            return ents.size() - 1;
    }
    const std::uint64_t handle = record->Handle();
    const HandleSlot* slot = handle ? FindHandleSlot(handle) : nullptr;
    if (!slot || slot->sub < 0 || SlotRecord(*slot) != record) return std::string::npos;
    return OrdinalOf(ents[slot->ordinal].get());
}

std::size_t CadDoc::NoteEntityChange(const Record* record, Change what, std::size_t* holder) {
    // Mostly the entity just added, which needs no look-up.
    const auto& ents = drawing_.entities;
    const std::size_t i = !ents.empty() && ents.back().get() == record ? ents.size() - 1 : OrdinalOf(record);
    std::size_t listed = i;
    // The entity just added to a definition, being set up, is held by no
    // entity: looking for a holder by handle would index every entity
    // added since the last look-up, and find none.
    const bool settingUp = i == std::string::npos && changedBlock_ && !changedBlock_->entities.empty() &&
                           changedBlock_->entities.back().get() == record;
    // An attribute or a vertex changes the look of the entity holding it;
    // a block's entity is not followed to the references of its block.
    if (i == std::string::npos && !settingUp) listed = HolderOrdinalOf(record);
    if (holder) *holder = listed;
    if (listed == std::string::npos) {
        // The entity just added to a definition added since, being set up:
        // part of filling that definition.
        if (settingUp && changedBlockAdded_ != 0) {
            addedEntryChanges_[changedBlockAdded_] = ++revision_;
            return i;
        }
        NoteUnknownChange();
        return i;
    }
    // An entity set up change after change is listed once.
    if (!changes_.empty() && changes_.back().ordinal == listed) {
        changes_.back().revision = ++revision_;
        changes_.back().what = std::max(changes_.back().what, what);
    } else {
        // The list is cut back once it passes the bound: room for one more
        // than the bound, rather than twice it, holds it all.
        if (changes_.size() == changes_.capacity() && changes_.size() >= listedChanges_)
            changes_.reserve(listedChanges_ + 1);
        changes_.push_back({++revision_, listed, what});
    }
    if (changes_.size() > listedChanges_) KeepLatestChanges(changes_, changesFloor_, ents.size(), listedChanges_);
    return i;
}

std::optional<std::vector<CadDoc::EntityChanged>> CadDoc::EntityChangesSince(std::uint64_t since,
                                                                              std::size_t count) const {
    // A revision of another drawing, or one older than what is listed, says nothing.
    if (since > revision_ || since < changesFloor_ || since < unknownRevision_) return std::nullopt;
    // An entry that was there at `since` and changed after.
    for (auto it = addedEntryChanges_.begin(); it != addedEntryChanges_.end() && it->first <= since; ++it)
        if (it->second > since) return std::nullopt;
    auto first = std::upper_bound(changes_.begin(), changes_.end(), since,
                                  [](std::uint64_t r, const EntityChange& c) { return r < c.revision; });
    std::vector<EntityChanged> out;
    for (auto it = first; it != changes_.end(); ++it)
        if (it->ordinal < count) out.push_back({it->ordinal, it->what});
    std::sort(out.begin(), out.end(), [](const EntityChanged& a, const EntityChanged& b) {
        return a.ordinal != b.ordinal ? a.ordinal < b.ordinal : a.what > b.what;
    });
    // The first of each ordinal holds the most its changes did.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const EntityChanged& a, const EntityChanged& b) { return a.ordinal == b.ordinal; }),
              out.end());
    return out;
}

std::optional<std::vector<std::size_t>> CadDoc::EntitiesChangedSince(std::uint64_t since, std::size_t count,
                                                                     Change least) const {
    const auto changes = EntityChangesSince(since, count);
    if (!changes) return std::nullopt;
    std::vector<std::size_t> ordinals;
    ordinals.reserve(changes->size());
    for (const EntityChanged& c : *changes)
        if (c.what >= least) ordinals.push_back(c.ordinal);
    return ordinals;
}

std::string CadDoc::NameKey(NameTable table, std::string_view name) {
    std::string key{static_cast<char>(table), ':'};
    key += common::ToUpper(TrimBlanks(name));
    return key;
}

void CadDoc::NoteNameAdded(NameTable table, std::string_view name) {
    // A block or style that texts and references named before changes their boxes.
    ForgetExtentsNaming(table, name);
    if (table == NameTable::Block) NameChangedBlock(name);
    std::string key = NameKey(table, name);
    const std::uint64_t r = ++revision_;
    nameAddedAt_[key] = r;
    namesAdded_.emplace_back(r, std::move(key));
    changedBlock_ = nullptr;
}

void CadDoc::NoteStyleWidthChanged(std::string_view name) {
    NoteNameChanged(NameTable::TextStyle, name);
    index_.Invalidate();
}

void CadDoc::NoteNameChanged(NameTable table, std::string_view name) {
    ForgetExtentsNaming(table, name);
    auto found = nameAddedAt_.find(NameKey(table, name));
    // An entry the drawing came with.
    if (found == nameAddedAt_.end()) {
        NoteUnknownChange();
        return;
    }
    addedEntryChanges_[found->second] = ++revision_;
}

void CadDoc::NameChangedBlock(std::string_view name) {
    blockChanged_ = true;
    // A definition is filled an entity at a time: its name is kept once.
    if (!blockChangeUnnamed_ && (changedBlocks_.empty() || !SameName(changedBlocks_.back(), name))) {
        if (changedBlocks_.size() >= kMaxChangedBlocks) {
            blockChangeUnnamed_ = true;
            std::vector<std::string>().swap(changedBlocks_);
        } else {
            changedBlocks_.emplace_back(name);
        }
    }
}

void CadDoc::NoteBlockChanged(const cad::Block& block) {
    NameChangedBlock(block.Name());
    ForgetExtentsNaming(NameTable::Block, block.Name());
    blockHandlesStale_ = true;
    // A definition is filled an entity at a time: its addition is looked up once.
    if (&block != changedBlock_) {
        auto found = nameAddedAt_.find(NameKey(NameTable::Block, block.Name()));
        changedBlock_ = &block;
        changedBlockAdded_ = found == nameAddedAt_.end() ? 0 : found->second;
    }
    if (changedBlockAdded_ == 0) NoteUnknownChange();
    else addedEntryChanges_[changedBlockAdded_] = ++revision_;
}

bool CadDoc::BoxNamesAddedSince(std::uint64_t since) const {
    auto first = std::upper_bound(namesAdded_.begin(), namesAdded_.end(), since,
                                  [](std::uint64_t r, const auto& added) { return r < added.first; });
    return std::any_of(first, namesAdded_.end(), [](const auto& added) {
        return added.second.empty() || added.second[0] != char(NameTable::Layer);
    });
}

std::vector<std::string> CadDoc::NamesAddedSince(std::uint64_t since) const {
    auto first = std::upper_bound(namesAdded_.begin(), namesAdded_.end(), since,
                                  [](std::uint64_t r, const auto& added) { return r < added.first; });
    std::vector<std::string> keys;
    for (auto it = first; it != namesAdded_.end(); ++it) keys.push_back(it->second);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

void CadDoc::NoteEntityEdited(Record* record, Change what) {
    switch (what) {
    case Change::Data: NoteChangeOffEntities(); break;
    case Change::Look: NoteEntityChange(record, what); break;
    case Change::Geometry: NoteGeometryChanged(record); break;
    }
}

void CadDoc::NoteGeometryChanged(Record* record) {
    std::size_t listed = std::string::npos;
    const std::size_t i = NoteEntityChange(record, Change::Geometry, &listed);
    ForgetExtentsOf(listed);
    if (!index_.Built()) return;
    if (i != std::string::npos) {
        index_.Update(drawing_, i);
        return;
    }
    // Not a top-level entity: an attribute of a reference or a vertex of a
    // polyline, which moves its holder's box, or a block's entity.
    const std::string_view type = record->Type();
    if (type == "ATTRIB" || type == "VERTEX") {
        // Boxed anew at the next query, once for all the attributes a
        // command sets on it in a row.
        if (listed != std::string::npos && (holdersMoved_.empty() || holdersMoved_.back() != listed)) {
            holdersMoved_.push_back(listed);
            // While nothing asks, the list holds each entity once at most.
            if (holdersMoved_.size() > drawing_.entities.size() && holdersMoved_.size() > 4096) {
                std::sort(holdersMoved_.begin(), holdersMoved_.end());
                holdersMoved_.erase(std::unique(holdersMoved_.begin(), holdersMoved_.end()), holdersMoved_.end());
            }
        }
        return;
    }
    if (type == "SEQEND") return;
    // The entity just added to the definition being filled, set up setter
    // after setter, is known by its block: only references showing it move.
    if (changedBlock_ && !changedBlock_->entities.empty() && changedBlock_->entities.back().get() == record)
        NameChangedBlock(changedBlock_->Name());
    else
        blockChanged_ = blockChangeUnnamed_ = true;
}

void CadDoc::NotePresenceChanged(Record* record) {
    NoteGeometryChanged(record);
    presenceRevision_ = revision_;
}

namespace {

// The blocks whose contents change with those changed: these, and every
// block that holds a reference (nested to any depth) to one of them.
BlockBoxCache::NameSet BlocksShowing(const Drawing& drawing, const std::vector<std::string>& changed) {
    BlockBoxCache::NameSet out;
    for (const std::string& name : changed) out.emplace(TrimBlanks(name));
    // Each pass takes in at least one block more, or ends.
    for (std::size_t pass = 0; pass <= drawing.blocks.size(); ++pass) {
        bool grew = false;
        for (const auto& b : drawing.blocks) {
            if (b->begin.erased || out.count(std::string(TrimBlanks(b->Name())))) continue;
            for (const auto& e : b->entities)
                if (!e->erased && ShowsABlock(*e) && out.count(ShownBlock(*e))) {
                    out.emplace(TrimBlanks(b->Name()));
                    grew = true;
                    break;
                }
        }
        if (!grew) break;
    }
    return out;
}

// After a block changed only the entities that show one can have another
// box: those are boxed anew, or only those showing one of the `changed`
// blocks where the change named them all. The kinds pick them out without
// reading the records of the common types that show no block.
void FollowBlockChange(SpatialIndex& index, const Drawing& drawing, const std::vector<std::uint8_t>& kinds,
                       const std::vector<std::string>* changed) {
    if (!index.Built()) return;
    std::optional<BlockBoxCache::NameSet> showing;
    if (changed) showing = BlocksShowing(drawing, *changed);
    const std::uint8_t insert = CadDoc::TypeKind("INSERT"), dimension = CadDoc::TypeKind("DIMENSION");
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::uint8_t type = kinds[i] & ~CadDoc::kPaperKind;
        if (type != 0 && type != insert && type != dimension) continue;
        const Record& r = *drawing.entities[i];
        if (!r.erased && ShowsABlock(r) && (!showing || showing->count(ShownBlock(r)))) shown.push_back(i);
    }
    if (!shown.empty()) index.Rebox(drawing, shown);
}

}  // namespace

void CadDoc::FollowBlockChanges() {
    if (!holdersMoved_.empty()) {
        std::sort(holdersMoved_.begin(), holdersMoved_.end());
        holdersMoved_.erase(std::unique(holdersMoved_.begin(), holdersMoved_.end()), holdersMoved_.end());
        index_.Rebox(drawing_, holdersMoved_);
        if (holdersMoved_.capacity() > 4096) std::vector<std::size_t>().swap(holdersMoved_);
        else holdersMoved_.clear();
    }
    if (!blockChanged_) return;
    FollowBlockChange(index_, drawing_, EntityKinds(), blockChangeUnnamed_ ? nullptr : &changedBlocks_);
    blockChanged_ = blockChangeUnnamed_ = false;
    std::vector<std::string>().swap(changedBlocks_);
}

const SpatialIndex& CadDoc::Index() {
    FollowBlockChanges();
    SyncIndex(false);
    SyncIndex(true);
    return index_;
}

std::vector<std::uint32_t> CadDoc::QueryIndex(const Box3& box, bool paper) {
    FollowBlockChanges();
    SyncIndex(paper);
    return index_.Query(box, paper);
}

void CadDoc::SyncIndex(bool paper) {
    static_assert(SpatialIndex::kPaperKind == kPaperKind);
    std::vector<SpatialIndex::KnownBoxes> known;
    EntityBatchMemo::Drawn& placed = batchMemo_.placed;
    if (!paper && !placed.runs.empty() && placed.Holds(*this))
        for (const EntityBatchMemo::DrawnRun& run : placed.runs) {
            if (run.each.size() != run.to - run.from || !EntityBatchMemo::Drawn::SameRecords(drawing_, run)) continue;
            // The records edited since are read; the others as noted.
            for (std::size_t k = run.from; k < run.to;) {
                while (k < run.to && !EntityBatchMemo::Drawn::AsMade(*drawing_.entities[k])) ++k;
                const std::size_t from = k;
                while (k < run.to && EntityBatchMemo::Drawn::AsMade(*drawing_.entities[k])) ++k;
                if (k > from) known.push_back({from, k, run.each.data() + (from - run.from)});
            }
        }
    index_.Sync(drawing_, paper, EntityKinds(), known);
    // Taken in: the batches note anew from here.
    if (!paper && !placed.runs.empty()) placed.Clear();
}

Record* CadDoc::FindObjectRecord(std::uint64_t handle) {
    auto& objs = drawing_.objects;
    if (objectHandlesCovered_ > objs.size()) {
        objectHandles_.clear();
        objectHandlesCovered_ = 0;
    }
    for (; objectHandlesCovered_ < objs.size(); ++objectHandlesCovered_) {
        Record* r = objs[objectHandlesCovered_].get();
        if (std::uint64_t h = r->Handle()) objectHandles_[h] = r;
    }
    auto it = objectHandles_.find(handle);
    if (it == objectHandles_.end()) return nullptr;
    if (it->second->erased || it->second->Handle() != handle) return nullptr;
    return it->second;
}

namespace {

// Whether the record lies in paper space, as InPaperSpace says; a record
// still packed answers from its shape when that holds the flag's value.
bool PaperOf(const Record& record) {
    if (record.tags.IsPacked()) {
        const PackedSpace space = PackedSpaceOf(record.tags.Packed());
        if (!space.present) return false;
        if (space.fixed) {
            // A batch writes the flag as "1" or "0".
            if (*space.fixed == "1") return true;
            if (*space.fixed == "0") return false;
            return ParseInt(*space.fixed).value_or(0) == 1;
        }
    }
    return InPaperSpace(record);
}

}  // namespace

std::uint8_t CadDoc::TypeKind(std::string_view type) {
    // A name as records hold it (the usual case) is its own trimmed capitals.
    if (const std::uint32_t exact = TagList::CommonTypeNumber(type)) return static_cast<std::uint8_t>(exact < kPaperKind ? exact : 0);
    type = TrimBlanks(type);
    // The common types are short; a longer one is none of them.
    char upper[16];
    if (type.size() > sizeof upper) return 0;
    for (std::size_t i = 0; i < type.size(); ++i) upper[i] = common::ToUpperAscii(type[i]);
    const std::uint32_t number = TagList::CommonTypeNumber(std::string_view(upper, type.size()));
    return static_cast<std::uint8_t>(number < kPaperKind ? number : 0);
}

std::uint8_t CadDoc::KindOf(const Record& record) {
    return static_cast<std::uint8_t>(TypeKind(record.Type()) | (PaperOf(record) ? kPaperKind : 0));
}

const std::vector<std::uint8_t>& CadDoc::EntityKinds() {
    const auto& ents = drawing_.entities;
    if (kinds_.size() > ents.size()) kinds_.clear();   // the list was replaced
    for (std::size_t i = kinds_.size(); i < ents.size(); ++i) kinds_.push_back(KindOf(*ents[i]));
    return kinds_;
}

const std::vector<const Record*>& CadDoc::SpaceEntities(bool paper) {
    const int k = paper ? 1 : 0;
    if (spaceCacheGeneration_[k] != presenceRevision_ || spaceCacheSize_[k] != drawing_.entities.size()) {
        auto& v = spaceCache_[k];
        v.clear();
        const auto& kinds = EntityKinds();
        const std::uint8_t space = paper ? kPaperKind : 0;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if ((kinds[i] & kPaperKind) != space) continue;
            const Record* e = drawing_.entities[i].get();
            if (!e->erased) v.push_back(e);
        }
        spaceCacheGeneration_[k] = presenceRevision_;
        spaceCacheSize_[k] = drawing_.entities.size();
    }
    return spaceCache_[k];
}

std::uint64_t CadDoc::OwnerHandle(Space::Kind kind, const cad::Block* block) {
    if (!HasSubclassMarkers(drawing_)) return 0;
    if (kind == Space::Kind::Block && block) {
        if (std::uint64_t h = BlockRecordHandle(drawing_, block->Name())) return h;
        return ParseHandle(FieldText(block->begin, 330).value_or(""));
    }
    // Every new entity asks: the BLOCK_RECORD found is kept while it lives
    // under its name (entries are only appended, so it stays the first).
    const std::string_view name = kind == Space::Kind::Paper ? "*Paper_Space" : "*Model_Space";
    const Record*& spot = layoutRecords_[kind == Space::Kind::Paper ? 1 : 0];
    if (spot && !spot->erased) {
        const Tag* n = spot->Find(2);
        if (n && SameName(TrimBlanks(n->value()), name)) return spot->Handle();
    }
    const Table* t = drawing_.FindTable("BLOCK_RECORD");
    spot = t ? FindTableEntry(*t, name) : nullptr;
    return spot ? spot->Handle() : 0;
}

}  // namespace talvo::cad
