// Outside the host a document's records are read-only, and the compiler
// says so: each way a command could reach a record (the drawing, its
// sections, tables and blocks, the views' records, the space lists) gives
// it const, and the host's own door to its records is closed. The same
// writes compile on a drawing of one's own, so the checks are not empty.
// This file passes by compiling.

#include <type_traits>
#include <utility>

#include "cad/cad.h"

namespace talvo::cad {
namespace {

// Each a write a command might try.
template <class D>
concept WritesAnEntity = requires(D& d) {
    d.entities[0]->erased = true;
};
template <class D>
concept WritesAnEntitysTags = requires(D& d) {
    d.entities[0]->tags.clear();
};
template <class D>
concept WritesATableEntry = requires(D& d) {
    d.tables[0].entries[0]->erased = true;
};
template <class D>
concept WritesAFoundTable = requires(D& d) {
    d.FindTable("APPID")->entries.clear();
};
template <class D>
concept WritesABlock = requires(D& d) {
    d.blocks[0]->begin.erased = true;
};
template <class D>
concept WritesABlocksEntity = requires(D& d) {
    d.FindBlock("B")->entities[0]->erased = true;
};
template <class D>
concept WritesAnObject = requires(D& d) {
    d.objects[0]->erased = true;
};
template <class D>
concept WritesTheHeader = requires(D& d) {
    d.header.clear();
};
template <class D>
concept TakesAHandle = requires(D& d) {
    d.NewHandle();
};
template <class D>
concept SettlesTheRecords = requires(D& d) {
    d.SettleRecords();
};

template <class Doc>
concept OpensTheHostsDoor = requires(Doc& doc) {
    doc.writableDrawing();
};
template <class Doc>
concept FindsAnObjectToWrite = requires(Doc& doc) {
    doc.FindObjectRecord(1);
};
template <class Doc>
concept WritesAListedEntity = requires(Doc& doc) {
    doc.SpaceEntities(false)[0]->erased = true;
};

template <class View>
concept WritesItsRecord = requires(View& v) {
    v.record()->erased = true;
};
template <class S>
concept WritesItsBlock = requires(S& s) {
    s.block()->begin.erased = true;
};

using HostedDrawing = decltype(std::declval<CadDoc&>().drawing());
static_assert(std::is_same_v<HostedDrawing, const Drawing&>);

static_assert(!WritesAnEntity<HostedDrawing>);
static_assert(!WritesAnEntitysTags<HostedDrawing>);
static_assert(!WritesATableEntry<HostedDrawing>);
static_assert(!WritesAFoundTable<HostedDrawing>);
static_assert(!WritesABlock<HostedDrawing>);
static_assert(!WritesABlocksEntity<HostedDrawing>);
static_assert(!WritesAnObject<HostedDrawing>);
static_assert(!WritesTheHeader<HostedDrawing>);
static_assert(!TakesAHandle<HostedDrawing>);
static_assert(!SettlesTheRecords<HostedDrawing>);
static_assert(!OpensTheHostsDoor<CadDoc>);
static_assert(!FindsAnObjectToWrite<CadDoc>);
static_assert(!WritesAListedEntity<CadDoc>);
static_assert(!WritesItsRecord<Entity>);
static_assert(!WritesItsRecord<LayerEntry>);
static_assert(!WritesItsRecord<TextStyleEntry>);
static_assert(!WritesItsRecord<Dictionary>);
static_assert(!WritesItsRecord<XRecord>);
static_assert(!WritesItsBlock<Space>);
static_assert(!WritesItsBlock<BlockDef>);

// A drawing not yet handed to a document is its maker's to write.
static_assert(WritesAnEntity<Drawing>);
static_assert(WritesAnEntitysTags<Drawing>);
static_assert(WritesATableEntry<Drawing>);
static_assert(WritesAFoundTable<Drawing>);
static_assert(WritesABlock<Drawing>);
static_assert(WritesABlocksEntity<Drawing>);
static_assert(WritesAnObject<Drawing>);
static_assert(WritesTheHeader<Drawing>);
static_assert(TakesAHandle<Drawing>);
static_assert(SettlesTheRecords<Drawing>);

}  // namespace
}  // namespace talvo::cad
