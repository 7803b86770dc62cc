#pragma once
// The top layer: a whole DXF drawing, section by section, in file order.
//
// Everything read is kept; sections the program does not model (CLASSES,
// THUMBNAILIMAGE, ACDSDATA, ...) are kept as raw tags. Records are held by
// pointer so that references handed to commands stay valid while the
// drawing grows; erasing a record only flags it.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/packed_record.h"
#include "cad/dxf/record.h"
#include "cad/dxf/string_pool.h"
#include "common/text.h"

namespace talvo::cad {

// A DXF release as written in $ACADVER.
enum class DxfVersion { R12, R2000, R2004, R2007, R2010, R2013, R2018 };
std::string_view AcadVerText(DxfVersion v);            // "AC1009", ..., "AC1032"
// Reads $ACADVER text; releases between two supported ones map to the older.
DxfVersion ParseAcadVer(std::string_view acadver);

struct Table {
    Record head;                       // 0 TABLE, 2 name, ...
    RecordPtrs entries;    // LAYER, STYLE, APPID, BLOCK_RECORD, ...
    Record end;                        // 0 ENDTAB (may carry nothing else)
    std::string_view Name() const;     // the table's name (group 2 of head)
};

struct Block {
    Record begin;                      // 0 BLOCK
    RecordPtrs entities;
    Record end;                        // 0 ENDBLK
    std::string_view Name() const;     // group 2 of begin
};

class Drawing;

// Said of a drawing whose tables and blocks have every record's tags split
// (Drawing::SplitSharedRecords). Their const accessors split tags the first
// time they are asked for, writing the record: threads that read those
// records side by side may do so only once this is said. It stays true
// while the drawing is neither changed nor settled.
class SharedRecordsSplit {
public:
    const Drawing& drawing() const { return drawing_; }

private:
    friend class Drawing;
    explicit SharedRecordsSplit(const Drawing& drawing) : drawing_(drawing) {}
    const Drawing& drawing_;
};

// A section kept as read.
struct RawSection {
    std::string name;
    std::vector<Tag> tags;             // between (2, name) and (0, ENDSEC)
};

class Drawing {
public:
    Drawing() = default;
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    Drawing(Drawing&&) = default;
    Drawing& operator=(Drawing&&) = default;

    StringPool pool;
    DxfVersion version = DxfVersion::R2013;

    // HEADER section body: (9, $NAME) followed by its value tags, repeated.
    std::vector<Tag> header;
    bool hasHeader = false;
    std::vector<Table> tables;
    bool hasTables = false;
    std::vector<std::experimental::propagate_const<std::unique_ptr<Block>>> blocks;
    bool hasBlocks = false;
    RecordPtrs entities;   // model space and active paper space (67 = 1)
    bool hasEntities = false;
    RecordPtrs objects;    // OBJECTS section, root dictionary first
    bool hasObjects = false;
    std::vector<RawSection> rawSections;

    // Names of the sections in the order they were read (or are to be written).
    std::vector<std::string> sectionOrder;
    // 999 comments before the first section, written back first.
    std::vector<Tag> preamble;
    // 999 comments around a section's own records, by section name: between
    // "0 SECTION" and its name, after the name, and after its ENDSEC.
    struct SectionComments {
        std::vector<Tag> beforeName, afterName, afterEnd;
    };
    std::map<std::string, SectionComments, std::less<>> sectionComments;
    // Tags after the last ENDSEC and before EOF (kept, rarely present).
    std::vector<Tag> trailer;

    // Text copied into the drawing's pool; use for every value set.
    std::string_view Keep(std::string_view text) { return pool.Keep(text); }
    // Where the drawing's packed records live (made when first asked for).
    PackedStore& Packed() {
        if (!packed_) packed_ = std::make_unique<PackedStore>();
        return *packed_;
    }
    // The same to read: an empty store while none was made.
    const PackedStore& Packed() const {
        static const PackedStore none;
        return packed_ ? *packed_ : none;
    }

    // Header variable access. Values are the tags that follow (9, name) in
    // the flat header list; names compare without regard to case.
    std::span<Tag> FindHeaderVar(std::string_view name);      // empty if absent
    std::span<const Tag> FindHeaderVar(std::string_view name) const;
    bool HasHeaderVar(std::string_view name) const;
    std::string_view HeaderString(std::string_view name) const;   // first value
    // Replaces the variable's values, or appends the variable. The values'
    // text must already live in this drawing's pool (see Keep).
    void SetHeaderVar(std::string_view name, const std::vector<Tag>& values);

    Table* FindTable(std::string_view name);                   // case-insensitive
    const Table* FindTable(std::string_view name) const;
    Block* FindBlock(std::string_view name);                   // case-insensitive
    const Block* FindBlock(std::string_view name) const;

    // Handles: the next free handle follows $HANDSEED and every handle in use.
    std::uint64_t NewHandle();
    // Raises the next free handle above every handle in use and writes it to
    // $HANDSEED (added when the drawing uses handles but lacks the variable).
    void SyncHandleSeed();
    // Largest handle of a record that would be written (erased ones skipped).
    std::uint64_t MaxHandleInUse() const;
    // Splits the tags of every record now (records read from a file keep
    // only their text until asked), so that a save writes every record from
    // its tags instead of copying its text: for checks of the two paths.
    void SplitEveryRecord() const;
    // Splits the tags of every record of the tables and blocks, which every
    // reader of the drawing shares (entities name them), before threads
    // read them side by side.
    SharedRecordsSplit SplitSharedRecords() const;
    // Settles every record (see Record::Settle): once a command is over,
    // what it split only to read goes back to its text or blob.
    void SettleRecords();

    // Rebuilt by the reader, kept up to date by NewHandle.
    std::uint64_t nextHandle = 1;

private:
    std::unique_ptr<PackedStore> packed_;
    // Position of (9, name) in the header, or header.size(). Every new
    // entity reads the current layer: where a variable was found is kept
    // while the header keeps its size and storage.
    std::size_t FindVar(std::string_view name) const;
    struct VarSpot {
        std::string name;
        std::size_t at = 0;
        const Tag* data = nullptr;
        std::size_t size = 0;
    };
    mutable VarSpot varSpots_[4];
    mutable unsigned nextSpot_ = 0;
};

// Case-insensitive comparison of names (layers, blocks, styles, applications).
using common::SameName;

}  // namespace talvo::cad
