#pragma once
// One open drawing: the document object the commands work on.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/blocks.h"
#include "cad/cad_types.h"
#include "cad/dictionaries.h"
#include "cad/dxf/drawing.h"
#include "cad/entities/entity.h"
#include "cad/entity_batch.h"
#include "cad/file_stamp.h"
#include "cad/layers.h"
#include "cad/selection_set.h"
#include "cad/space.h"
#include "cad/spatial_index.h"
#include "cad/text_styles.h"
#include "cad/view.h"

namespace talvo::cad {

class DrawingLock;

#ifdef TALVO_TEST_DOORS
namespace test {
class UnnotedEdit;
}
#endif

enum class ActiveSpaceKind { PaperSpace = 0, ModelSpace = 1 };

class CadDoc {
public:
    // path may be empty for a drawing not yet saved; name is then used.
    CadDoc(Drawing drawing, std::filesystem::path path, std::string name = {});
    CadDoc(const CadDoc&) = delete;
    CadDoc& operator=(const CadDoc&) = delete;
    ~CadDoc();

    // File name with extension ("plan.dxf", "Drawing1.dxf").
    std::string Name() const;
    // The folder of the file; empty for a drawing never saved.
    std::filesystem::path Path() const;
    std::filesystem::path FullName() const { return path_; }

    // True while nothing changed since the last open or save: every change
    // moves the revision, and the save keeps the one it wrote.
    bool Saved() const { return revision_ == savedRevision_; }
    bool Modified() const { return !Saved(); }
    // The tables whose entries entities name: a layer, text style or block
    // definition is known by its table and name (see NameKey).
    enum class NameTable : char { Layer = 'L', Block = 'B', TextStyle = 'S' };
    // The table's letter, ':' and the name upper-cased without its outer blanks.
    static std::string NameKey(NameTable table, std::string_view name);
    // The keys (NameKey) of the entries added since that revision, each once.
    std::vector<std::string> NamesAddedSince(std::uint64_t since) const;
    // Whether a block or text style was added since: an entity that named
    // it may have another box now (a layer added moves none).
    bool BoxNamesAddedSince(std::uint64_t since) const;
    // Writes through a temporary file and a rename (WriteDxfFile); throws
    // InvalidInput when the drawing has no path yet or is open read-only,
    // and DxfError on a failure, leaving the file on disk as it was. Writes
    // whatever is on disk: SaveDrawingFile asks first when that changed.
    void Save();
    // Writes the drawing to `path` and makes it the drawing's file, no
    // longer read-only.
    void SaveAs(const std::filesystem::path& path);

    // The file as it was when it was read or last written here; not
    // present for a drawing that never was.
    const FileStamp& DiskStamp() const { return diskStamp_; }
    void KeepDiskStamp(const FileStamp& stamp) { diskStamp_ = stamp; }
    // Whether something else wrote the drawing's file since it was read or
    // last written here. A file gone since, or a stamp never kept, is no
    // change that a save would lose.
    bool ChangedOnDisk() const;
    // Opened read-only (another copy of the program holds it): Save refuses.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // The lock this copy holds on the drawing's file: given up with the
    // document, or when another is given (nullptr: none).
    void HoldLock(std::unique_ptr<DrawingLock> lock);
    bool HoldsLock() const { return lock_ != nullptr; }

    Space ModelSpace() { return Space(this, Space::Kind::Model); }
    Space PaperSpace() { return Space(this, Space::Kind::Paper); }
    ActiveSpaceKind ActiveSpace() const { return activeSpace_; }
    void SetActiveSpace(ActiveSpaceKind s);
    bool MSpace() const { return mspace_; }       // model space through a viewport
    void SetMSpace(bool on) { mspace_ = on; }

    LayerTable Layers() { return LayerTable(this); }
    TextStyleTable TextStyles() { return TextStyleTable(this); }
    BlockTable Blocks() { return BlockTable(this); }
    DictionaryTable Dictionaries() { return DictionaryTable(this); }
    SelectionSetTable SelectionSets() { return SelectionSetTable(this); }

    // The current layer ($CLAYER) that new entities take; "0" when unset.
    std::string ActiveLayer() const;
    void SetActiveLayer(std::string_view layer);       // throws LayerNotFound
    // The current text style ($TEXTSTYLE); "Standard" when unset.
    std::string ActiveTextStyle() const;
    // Throws KeyNotFound for a style the drawing lacks.
    void SetActiveTextStyle(std::string_view style);

    // The entity of a handle, or an empty view.
    Entity HandleToObject(std::uint64_t handle);
    // The view of one of this drawing's records, through which it is edited.
    Entity ObjectOf(const Record* record) { return Entity(this, const_cast<Record*>(record)); }

    // The plan window's view; the zoom calls.
    // A zoom to the extents is settled when the view is read: long passes
    // zoom often and nobody may look in between.
    const View& GetView() const;
    void ZoomExtents();
    void ZoomScaled(double factor, ZoomScaleType type);
    void ZoomWindow(const Point3& corner1, const Point3& corner2);
    // Called after every zoom (the plan window follows the view). It is
    // told only that the view moved: a listener that shows it reads
    // GetView, so a zoom to the extents costs nothing until then.
    void SetViewListener(std::function<void()> listener) { viewListener_ = std::move(listener); }
    // Extents of the live model space entities; empty box for none. Kept
    // between reads: entities appended since are added to it in drawing
    // order, as a walk of the whole drawing would add them.
    Box3 ModelExtents() const;
    // Entities the kept extents walk again after one of them changed.
    static constexpr std::size_t kExtentsChunk = 512;

    // The records, to read. Every change goes through the host's calls
    // (the views' setters, the spaces, batches, tables, blocks,
    // dictionaries), which note it.
    const Drawing& drawing() const { return drawing_; }
    // Gives back what the records split only to be read (see
    // Drawing::SettleRecords); nothing in them changes.
    void SettleRecords() { drawing_.SettleRecords(); }

    // The ATTDEF records of a block definition in drawing order, erased and
    // constant ones included (callers test those when they read them): a
    // block inserted thousands of times, or one holding thousands of
    // entities, is walked once and again only after it gained entities.
    const std::vector<const Record*>& AttributeDefinitions(const cad::Block& block);
    // What the entity batches of this drawing keep between them.
    EntityBatchMemo& BatchMemo() { return batchMemo_; }
    const SpatialIndex& Index();                 // both spaces synced with the drawing
    // Ordinals of the live entities of paper space (paper = true) or of
    // model space whose box meets `box` in plan, ascending; only that
    // space's tree is brought up to the drawing.
    std::vector<std::uint32_t> QueryIndex(const Box3& box, bool paper);
    // Whether the index of that space is built (without bringing it up to
    // the drawing): the entity batches of model space note their boxes for
    // it then.
    bool SpatialIndexBuilt(bool paper) const { return index_.Built(paper); }
    // Position of a record in the drawing's entity list, or npos.
    std::size_t OrdinalOf(const Record* record);
    // The live entities of model space (paper = false) or of paper space,
    // in drawing order; cached until an entity is added or erased.
    const std::vector<const Record*>& SpaceEntities(bool paper);
    // Per entity, in drawing order: the number of its type among the
    // common ones (TagList::CommonTypeNumber of the type in capitals; 0 for
    // any other) in the low bits, and kPaperKind when it lies in paper
    // space. A pass over the whole drawing reads these rather than every
    // record. Kept up to the drawing as it grows; a record's type and
    // space are not edited in place.
    static constexpr std::uint8_t kPaperKind = 0x80;
    const std::vector<std::uint8_t>& EntityKinds();
    // The kind EntityKinds gives a record, and the part of it its type
    // gives (TrimBlanks of the type, without regard to case).
    static std::uint8_t KindOf(const Record& record);
    static std::uint8_t TypeKind(std::string_view type);
    // Moves with every entity added, erased or put back live: the revision
    // of the latest such note.
    std::uint64_t EntityGeneration() const { return presenceRevision_; }
    // Changes with every change of the drawing's content (not with a save
    // or a zoom); no two drawings of the process share a revision.
    std::uint64_t Revision() const { return revision_; }
    // The entities among the first `count` (as many as the drawing had at
    // revision `since`) edited or erased since then, by ordinal, ascending
    // and each once; those beyond `count` were added since. nullopt when a
    // change since then did not say which entity it touched, or when too
    // many changed to be listed: everything may have changed. An edit of an
    // attribute or vertex lists the entity that holds it. Entries added to
    // the tables since are not entities: see NamesAddedSince. With `least`
    // Geometry, only those whose box or outline may have moved (a change of
    // look alone, such as a colour or a layer, leaves them out).
    std::optional<std::vector<std::size_t>> EntitiesChangedSince(std::uint64_t since, std::size_t count,
                                                                 Change least = Change::Look) const;
    // The same entities, each with the most its changes since did: a
    // reader keeping boxes or outlines passes over a change of look alone.
    struct EntityChanged {
        std::size_t ordinal;
        Change what;
    };
    std::optional<std::vector<EntityChanged>> EntityChangesSince(std::uint64_t since, std::size_t count) const;
    // Entity changes listed at most (2^18): past it the list keeps each
    // entity's latest change alone, and then drops the oldest, and readers
    // from before them are told that everything may have changed. Tests set
    // fewer through their door, so that a small drawing passes it.
    static constexpr std::size_t kListedChanges = std::size_t(1) << 18;
    // Handle of the BLOCK_RECORD that owns new entities of the space (0 in R12).
    std::uint64_t OwnerHandle(Space::Kind kind, const cad::Block* block);
    // A viewport id (group 69) above every one in paper space.
    long long TakeViewportId();
    // Selection set storage (see SelectionSetTable).
    std::map<std::string, std::shared_ptr<SelectionSetData>>& selectionSets() { return selectionSets_; }

private:
    // ---- Changes, noted by the part of cad/ that makes each where it
    // makes it: the views' setters, the spaces and batches that add, the
    // erasure, the tables, blocks, dictionaries and XData writers. A note
    // moves the revision (Modified follows from it) and says what changed,
    // and every look-up kept beside the drawing (the spatial index, the
    // extents, the space lists and kinds, handles, attribute definitions,
    // and whoever reads EntitiesChangedSince) follows from the notes alone.
    friend class Entity;
    friend class Space;
    friend class EntityBatch;
    friend class BlockDef;
    friend class BlockTable;
    friend class LayerEntry;
    friend class LayerTable;
    friend class TextStyleEntry;
    friend class TextStyleTable;
    friend class DictionaryTable;
    friend class Dictionary;
    friend class XRecord;
    friend class XDataGroup;
#ifdef TALVO_TEST_DOORS
    // Fixtures' edits that the host is not to hear of (see its header).
    friend class test::UnnotedEdit;
#endif
    void SetListedChangesLimit(std::size_t most) { listedChanges_ = std::max<std::size_t>(most, 2); }

    // The records, to change: for the host's own calls, which note what
    // they change.
    Drawing& writableDrawing() { return drawing_; }
    // The live record of an object handle in the OBJECTS section, or nullptr.
    Record* FindObjectRecord(std::uint64_t handle);

    // `viewportId`: whether the record may hold a viewport id that the next
    // TakeViewportId must look at (an entity known to be no viewport, or a
    // viewport holding the id just taken, is not looked at again).
    // Inline: a batch adds entities by the million.
    void NoteEntityAdded(Record* record, bool viewportId = true) {
        presenceRevision_ = ++revision_;
        const auto& ents = drawing_.entities;
        if (!viewportId && viewportIdCovered_ + 1 == ents.size() && ents.back().get() == record) ++viewportIdCovered_;
        // The index takes new entities in at its next Sync.
    }
    void NoteEntityEdited(Record* record, Change what);
    // The record was erased, or put back live (a journal's undo of an
    // erasure): the space lists and selections it was in change.
    void NoteErased(Record* record) { NotePresenceChanged(record); }
    void NoteUnerased(Record* record) { NotePresenceChanged(record); }
    void NotePresenceChanged(Record* record);
    // An entity was added to that block definition (or the definition
    // changed otherwise): references showing it may have new extents.
    void NoteBlockChanged(const cad::Block& block);
    // A new layer, text style or block definition: only what named it
    // before, and found nothing then, can look otherwise now.
    void NoteNameAdded(NameTable table, std::string_view name);
    // The values of a layer or text style, or the entities of a block
    // definition, changed. To a reader from before the entry was added this
    // is part of the addition; to any other, an unknown change.
    void NoteNameChanged(NameTable table, std::string_view name);
    // A text style's width factor changed: every text of it, and every
    // reference whose block shows one, has another box. No command does
    // this on a large drawing, so the index is built anew.
    void NoteStyleWidthChanged(std::string_view name);
    // A change that no entity's look depends on (the header's current
    // layer, dictionaries, an entity's XData).
    void NoteChangeOffEntities() { ++revision_; }
    // A change that does not say which entity it touched (a block deleted,
    // the active space): whoever keeps something made from the drawing
    // makes it anew.
    void NoteUnnamedChange() {
        ForgetExtents();
        NoteUnknownChange();
    }
    void NoteGeometryChanged(Record* record);
    void NoteUnknownChange() { unknownRevision_ = ++revision_; }
    // Brings the index of the space up to the drawing, taking the boxes the
    // batches noted where they still hold.
    void SyncIndex(bool paper);
    // Lists the change of an entity; its ordinal, or npos for a record that
    // is no top-level entity (then the entity holding it is listed, or,
    // when there is none, the change is counted as unknown).
    // `holder`, when given, receives the ordinal listed (npos: none).
    std::size_t NoteEntityChange(const Record* record, Change what, std::size_t* holder = nullptr);
    // An edit or erasure may have shrunk the extents, or a change of a
    // table or block moved them: the next read walks the drawing anew.
    void ForgetExtents() const {
        extents_ = Box3();
        extentsCovered_ = 0;
        extentsNames_.clear();
        extentChunks_.clear();
        extentsStale_.clear();
        extentsUnordered_ = false;
    }
    // An edit or erasure of the entity at `ordinal` (npos: not known) may
    // have moved its box: only its chunk is walked again.
    void ForgetExtentsOf(std::size_t ordinal) const;
    // A block or text style was added or changed: the kept extents go only
    // when an entity they cover named it.
    void ForgetExtentsNaming(NameTable table, std::string_view name) const;
    // The ordinal of the entity whose subs hold the record, or npos.
    std::size_t HolderOrdinalOf(const Record* record);
    void SetView(double minX, double minY, double maxX, double maxY);
    void StoreView(double minX, double minY, double maxX, double maxY) const;

    Drawing drawing_;
    std::filesystem::path path_;
    std::string name_;
    FileStamp diskStamp_;
    bool readOnly_ = false;
    std::unique_ptr<DrawingLock> lock_;
    // The revision the drawing was opened or last saved at.
    std::uint64_t savedRevision_;
    ActiveSpaceKind activeSpace_ = ActiveSpaceKind::ModelSpace;
    bool mspace_ = false;
    mutable View view_;
    mutable bool extentsPending_ = false;
    // See ModelExtents: the box of the first extentsCovered_ entities, the
    // last of them extentsLast_.
    mutable Box3 extents_;
    mutable std::size_t extentsCovered_ = 0;
    mutable const Record* extentsLast_ = nullptr;
    // The NameKeys of the blocks and text styles those entities named.
    mutable std::unordered_set<std::string> extentsNames_;
    // The same box by chunks of kExtentsChunk entities, and the chunks whose
    // entities changed since: extents_ is their union in drawing order.
    // A box with a coordinate that is not a number makes the union depend
    // on the order it is taken in: then every change walks the drawing.
    mutable std::vector<Box3> extentChunks_;
    mutable std::vector<std::size_t> extentsStale_;
    mutable bool extentsUnordered_ = false;
    std::function<void()> viewListener_;
    SpatialIndex index_;
    // Keyed by upper-cased name; the set keeps the spelling given.
    std::map<std::string, std::shared_ptr<SelectionSetData>> selectionSets_;
    // Ordinals of the first ordinalsCovered_ entities by record: open
    // addressing over the ordinal alone (plus one; 0 is an empty slot), the
    // record read from the entity list, since a drawing holds millions.
    std::vector<std::uint32_t> ordinalSlots_;
    std::size_t ordinalsCovered_ = 0;
    // The last entity indexed: the list only grows, and one not in its
    // place any more tells that it was rearranged behind our back.
    const Record* ordinalsLast_ = nullptr;
    void IndexOrdinals();
    std::size_t FindOrdinal(const Record* record) const;
    std::unordered_map<std::uint64_t, Record*> objectHandles_;
    std::size_t objectHandlesCovered_ = 0;
    // Entity look-up by handle: the drawing's entities (and their vertices,
    // attributes and end markers) are only ever appended, so the index takes
    // in what was added since the last look-up; block contents are indexed
    // anew after a block changed.
    // Open addressing over slots that hold where the record lies and a
    // hash of its handle (which places the slot and turns most others away
    // at a glance); the handle itself is read from the record.
    struct HandleSlot {
        std::uint32_t ordinal = kNoOrdinal;   // of the entity holding it; kNoOrdinal: empty
        std::int32_t sub = -1;                // -1: the entity itself
        std::uint32_t hash = 0;
        static constexpr std::uint32_t kNoOrdinal = ~std::uint32_t(0);
    };
    std::vector<HandleSlot> handleSlots_;
    std::size_t handleCount_ = 0;
    // The record of a slot (nullptr when its sub-record is gone).
    const Record* SlotRecord(const HandleSlot& slot) const;
    void AddHandle(std::uint64_t handle, std::uint32_t ordinal, std::int32_t sub);
    const HandleSlot* LookUpHandle(std::uint64_t handle) const;
    // The slot of a handle, indexing the entities added since the last
    // look-up when it is not found; nullptr for none.
    const HandleSlot* FindHandleSlot(std::uint64_t handle);
    void IndexEntityHandles();
    void ClearEntityHandles();
    bool HandlesStale() const;
    std::size_t entityHandlesCovered_ = 0;
    const Record* entityHandlesLast_ = nullptr;   // as ordinalsLast_
    std::unordered_map<std::uint64_t, Record*> blockEntityHandles_;
    bool blockHandlesStale_ = true;
    std::unordered_map<const cad::Block*, std::pair<std::size_t, std::vector<const Record*>>> attdefs_;
    mutable EntityBatchMemo batchMemo_;   // mutable: ModelExtents lets go of the notes it took in
    const Record* layoutRecords_[2] = {nullptr, nullptr};   // BLOCK_RECORD of model and paper space
    long long viewportIdTop_ = -1;       // largest id given or found; -1 = not looked yet
    std::size_t viewportIdCovered_ = 0;  // entities looked at for it
    // Revisions: see Revision. Each drawing counts from its own base far
    // from every other's, so that a revision names one drawing's state.
    std::uint64_t revision_;
    std::uint64_t unknownRevision_;   // the last change that named no entity
    std::uint64_t presenceRevision_;  // see EntityGeneration
    // Entities edited or erased, in the order of their changes; entries up
    // to revision changesFloor_ were dropped to keep the list short.
    struct EntityChange {
        std::uint64_t revision;
        std::size_t ordinal;
        Change what;   // the most an entry's changes did
    };
    std::vector<EntityChange> changes_;
    std::uint64_t changesFloor_;
    std::size_t listedChanges_ = kListedChanges;   // see SetListedChangesLimit
    // Table entries added, in order, and each key's latest addition.
    std::vector<std::pair<std::uint64_t, std::string>> namesAdded_;
    std::unordered_map<std::string, std::uint64_t> nameAddedAt_;
    // Changes of entries added while the drawing was open: by the revision
    // of the entry's addition, the revision of its latest change.
    std::map<std::uint64_t, std::uint64_t> addedEntryChanges_;
    // The block last changed and its addition's revision (0: none seen).
    const cad::Block* changedBlock_ = nullptr;
    std::uint64_t changedBlockAdded_ = 0;
    bool blockChanged_ = false;
    // The blocks changed since the index last followed, by name (each run
    // of changes to one block once); unnamed: a change that did not say
    // which block, after which every reference is boxed anew.
    std::vector<std::string> changedBlocks_;
    bool blockChangeUnnamed_ = false;
    // Lists the block among those changed since the index last followed.
    void NameChangedBlock(std::string_view name);
    // Entities whose attributes or vertices moved since the index last
    // followed (ordinals, in the order noted).
    std::vector<std::size_t> holdersMoved_;
    // Follows the block changes and the moved holders noted into the index.
    void FollowBlockChanges();
    std::vector<std::uint8_t> kinds_;   // see EntityKinds
    std::vector<const Record*> spaceCache_[2];
    std::uint64_t spaceCacheGeneration_[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};
    std::size_t spaceCacheSize_[2] = {0, 0};
};

}  // namespace talvo::cad
