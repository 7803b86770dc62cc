// Outside the host a document's records are read-only, and the compiler
// says so: each way a command could reach a record (the drawing, its
// sections, tables and blocks, the views' records, the space lists) gives
// it const, and the host's own doors to its records are closed: to a class
// derived from a view, and to a class that takes the fixtures' door's name.
// The same reaches compile where they are allowed, so the checks are not
// empty. This file passes by compiling; it is built as a command is, without
// the fixtures' doors, and linked into nothing.

#ifdef TALVO_TEST_DOORS
#error "built as a command is: without the fixtures' doors"
#endif

#include <cstddef>
#include <type_traits>
#include <utility>

#include "cad/cad.h"

namespace talvo::cad {

namespace test {
class UnnotedEdit;
}

namespace {
// A class that befriends the door's name, as the host does in a test build:
// what the probes look for is found where it is open.
class Befriended {
    friend class test::UnnotedEdit;
    [[maybe_unused]] int secret = 0;
};
}  // namespace

// What any file could write: a class of the fixtures' door's name, trying
// each of the doors that door opens.
namespace test {
class UnnotedEdit {
public:
    template <class E = Entity>
    static constexpr bool kReachesTheRecord = requires(const E& e) { *e.rec_; };
    template <class Doc = CadDoc>
    static constexpr bool kOpensTheDrawing = requires(Doc& doc) { doc.writableDrawing(); };
    template <class Doc = CadDoc>
    static constexpr bool kSetsTheChangeListLimit = requires(Doc& doc) { doc.SetListedChangesLimit(2); };
    template <class B = Befriended>
    static constexpr bool kReachesWhatBefriendsIt = requires(B& b) { b.secret; };
};
}  // namespace test

namespace {

static_assert(test::UnnotedEdit::kReachesWhatBefriendsIt<>);

// A door of one's own: a class derived from it reaches it.
class Probe {
protected:
    int door = 0;
};
struct DerivedProbe : Probe {
    template <class P = DerivedProbe>
    static constexpr bool kReachesTheDoor = requires(P& p) { p.door; };
};
static_assert(DerivedProbe::kReachesTheDoor<>);

// Views derived from the host's, as another folder could write them.
struct DerivedEntity : Entity {
    template <class V = DerivedEntity>
    static constexpr bool kReachesTheRecord = requires(const V& v) { *v.rec_; };
    template <class V = DerivedEntity>
    static constexpr bool kReachesTheDrawing = requires(const V& v) { v.drawing(); };
};
struct DerivedText : TextBase {
    explicit DerivedText(const Text& t) : TextBase(t) {}
    template <class V = DerivedText>
    static constexpr bool kReachesTheRecord = requires(const V& v) { *v.rec_; };
    template <class V = DerivedText>
    static constexpr bool kReachesTheDrawing = requires(const V& v) { v.drawing(); };
};
struct DerivedSpace : Space {
    template <class S = DerivedSpace>
    static constexpr bool kReachesTheBlock = requires(const S& s) { s.writableBlock()->begin.erased = true; };
};

static_assert(!DerivedEntity::kReachesTheRecord<>);
static_assert(!DerivedEntity::kReachesTheDrawing<>);
static_assert(!DerivedText::kReachesTheRecord<>);
static_assert(!DerivedText::kReachesTheDrawing<>);
static_assert(!DerivedSpace::kReachesTheBlock<>);
// Every other view is final: nothing derives from it to look for a door.
static_assert(std::is_final_v<Line> && std::is_final_v<Circle> && std::is_final_v<LWPolyline> &&
              std::is_final_v<PointEntity> && std::is_final_v<Polyline> && std::is_final_v<Solid> &&
              std::is_final_v<Viewport> && std::is_final_v<BlockReference> && std::is_final_v<Text> &&
              std::is_final_v<Attribute> && std::is_final_v<AttributeDefinition> && std::is_final_v<BlockDef>);
// A text view is made as one of those three kinds alone.
static_assert(!std::is_default_constructible_v<TextBase>);
static_assert(!std::is_constructible_v<TextBase, const Entity&>);

// A class of the door's name of one's own opens nothing.
static_assert(!test::UnnotedEdit::kReachesTheRecord<>);
static_assert(!test::UnnotedEdit::kOpensTheDrawing<>);
static_assert(!test::UnnotedEdit::kSetsTheChangeListLimit<>);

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
concept SetsTheChangeListLimit = requires(Doc& doc) {
    doc.SetListedChangesLimit(std::size_t{2});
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
static_assert(!SetsTheChangeListLimit<CadDoc>);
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
