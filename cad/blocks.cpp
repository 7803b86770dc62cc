/*
 * Finds, creates, inspects and deletes a drawing's block definitions. BlockTable hands out
 * BlockDef values, each pairing the document with a pointer to a Block that the drawing owns.
 * Deleting only sets erased flags and leaves the records in their lists, so the scans here test
 * the flag. After a change the document is told through one of its Note calls, so that what it
 * caches from blocks can follow.
 */
#include "cad/blocks.h"

#include <functional>
#include <utility>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/geometry.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

bool IsLayoutName(std::string_view name) {
    // The cut at 12 is the length of "*Paper_Space", so a numbered layout such as "*Paper_Space2"
    // is compared without its number and matches too.
    return !name.empty() && name.front() == '*' &&
           (SameName(name.substr(0, 12), "*Model_Space") || SameName(name.substr(0, 12), "*Paper_Space") ||
            SameName(name, "$MODEL_SPACE") || SameName(name, "$PAPER_SPACE"));
}

}  // namespace

Point3 BlockDef::Origin() const { return FieldPoint(block()->begin, 10).value_or(Point3{}); }

bool BlockDef::IsLayout() const { return IsLayoutName(block()->Name()); }

bool BlockDef::HasAttributes() const {
    for (const auto& e : block()->entities)
        if (!e->erased && e->Type() == "ATTDEF") return true;
    return false;
}

namespace {

const Record& DefinitionRecordOf(const Drawing& d, const Block& block) {
    // The first live entry whose group 2 holds the block's name wins. The BLOCK record also
    // answers when the table exists but has no such entry, so callers get a record either way.
    if (const Table* t = d.FindTable("BLOCK_RECORD")) {
        for (const auto& entry : t->entries) {
            if (!entry || entry->erased) continue;
            const Tag* name = entry->Find(2);
            if (name && SameName(name->value(), block.Name())) return *entry;
        }
    }
    return block.begin;
}

Record& DefinitionRecordOf(Drawing& d, Block& block) {
    // Casting const away is allowed because the record found belongs to the drawing or block that
    // came in non-const.
    return const_cast<Record&>(DefinitionRecordOf(std::as_const(d), std::as_const(block)));
}

}  // namespace

const Record& BlockDef::DefinitionRecord() const { return DefinitionRecordOf(Document()->drawing(), *block()); }

void BlockDef::SetXData(const XDataList& data) {
    Drawing& d = Document()->writableDrawing();
    // No entity's look reads a definition's XData.
    if (WriteXData(d, DefinitionRecordOf(d, *writableBlock()), data)) Document()->NoteChangeOffEntities();
}

namespace {

// The first live entity among `records` drawn from the block (a reference,
// a dimension, a table), named by its type, handle and `where` it lies; ""
// for none.
std::string ShowingEntity(const RecordPtrs& records, std::string_view block,
                          const std::function<std::string(const Record&)>& where) {
    for (const auto& e : records)
        if (!e->erased && ShowsABlock(*e) && SameName(ShownBlock(*e), block)) {
            std::string named = "the " + std::string(TrimBlanks(e->Type()));
            if (const std::uint64_t h = e->Handle()) named += " " + FormatHandle(h);
            return named + " " + where(*e);
        }
    return {};
}

}  // namespace

void BlockDef::Delete() {
    const std::string name(block()->Name());
    if (IsLayout()) throw InvalidInput("the layout block " + name + " cannot be deleted");
    Drawing& d = Document()->writableDrawing();
    // A block any entity shows stays: that entity would show nothing, and
    // what is kept of its box would be left as it was.
    std::string shownBy = ShowingEntity(d.entities, name, [](const Record& e) {
        return std::string(InPaperSpace(e) ? "in paper space" : "in model space");
    });
    // The block itself is left out: a reference to it among its own entities does not keep it.
    // Erased blocks do not keep it either.
    for (const auto& b : d.blocks)
        if (shownBy.empty() && !b->begin.erased && b.get() != block())
            shownBy = ShowingEntity(b->entities, name, [&](const Record&) {
                return "in the block " + std::string(TrimBlanks(b->Name()));
            });
    // Both searches end before the first erased flag is set, so a refusal leaves the definition
    // and its BLOCK_RECORD as they were.
    if (!shownBy.empty()) throw InvalidInput("the block " + name + " cannot be deleted: " + shownBy + " shows it");
    if (Table* t = d.FindTable("BLOCK_RECORD"))
        for (auto& e : t->entries)
            if (!e->erased && SameName(TrimBlanks(FieldText(*e, 2).value_or("")), name)) e->erased = true;
    writableBlock()->begin.erased = true;
    Document()->NoteUnnamedChange();
}

BlockDef BlockTable::Item(std::string_view name) const {
    if (auto b = Find(name)) return *b;
    throw KeyNotFound(std::string(name));
}

std::optional<BlockDef> BlockTable::Find(std::string_view name) const {
    if (Block* b = doc_->writableDrawing().FindBlock(TrimBlanks(name))) return BlockDef(doc_, b);
    return std::nullopt;
}

BlockDef BlockTable::Add(const Point3& origin, std::string_view rawName) {
    const std::string_view name = TrimBlanks(rawName);
    // An existing definition comes back with its own base point, and origin is ignored.
    if (auto b = Find(name)) return *b;
    CheckSymbolName(name, "block");
    Drawing& d = doc_->writableDrawing();
    std::uint64_t owner = 0;
    if (HasSubclassMarkers(d)) {
        Table& t = EnsureTable(d, "BLOCK_RECORD");
        Record br = NewTableEntry(d, t, "BLOCK_RECORD", "AcDbBlockTableRecord", name);
        // The handle is read before the record is moved into the table; BLOCK and ENDBLK below are
        // both given it as owner. Without subclass markers owner stays 0.
        owner = br.Handle();
        t.entries.push_back(std::make_unique<Record>(std::move(br)));
        UpdateTableCount(d, t);
    }
    auto b = std::make_unique<Block>();
    b->begin = NewEntityHead(d, "BLOCK", owner, "0", false);
    AppendSubclass(d, b->begin, "AcDbBlockBegin");
    AppendText(d, b->begin, 2, name);
    AppendInt(d, b->begin, 70, 0);
    AppendPoint(d, b->begin, 10, origin.x, origin.y, origin.z);
    AppendText(d, b->begin, 3, name);
    AppendText(d, b->begin, 1, "");
    b->end = NewEntityHead(d, "ENDBLK", owner, "0", false);
    AppendSubclass(d, b->end, "AcDbBlockEnd");
    d.blocks.push_back(std::move(b));
    d.hasBlocks = true;
    doc_->NoteNameAdded(CadDoc::NameTable::Block, name);
    // The local pointer was moved from, so the address comes from the list. The Block sits behind
    // a unique_ptr and keeps that address when the list grows.
    return BlockDef(doc_, d.blocks.back().get());
}

std::vector<BlockDef> BlockTable::All() const {
    std::vector<BlockDef> out;
    for (auto& b : doc_->writableDrawing().blocks)
        if (!b->begin.erased) out.emplace_back(doc_, b.get());
    return out;
}

// Builds the whole list of live blocks just to take its size, so the cost grows with the number of
// blocks.
std::size_t BlockTable::Count() const { return All().size(); }

}  // namespace talvo::cad
