// Block references and the shared pictures of large blocks.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>

#include "cad/geometry.h"
#include "plan/picture/picture_builder.h"

namespace talvo::picture {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Copies of one array reference drawn at most; the rest are counted as not shown.
constexpr long long kMaxArrayCopies = 10000;
// Blocks that show more items than this are made once and shared by their
// references; smaller ones (manholes, arrows) are copied into each.
constexpr std::size_t kSharedBlockItems = 64;
std::atomic<bool> shareLargeBlocks{true};

}  // namespace

void ShareLargeBlocks(bool on) { shareLargeBlocks = on; }

void Builder::EmitBlock(const cad::Block& block, const Affine& xf, std::string_view insertLayer, std::uint32_t rgb,
                        const Context& ctx, int depth) {
    Context inner;
    inner.xf = xf;
    inner.insertLayer = insertLayer;
    inner.blockRgb = rgb;
    inner.handle = ctx.handle;
    auto [at, added] = blockFields_.try_emplace(&block);
    if (added) at->second.reserve(block.entities.size());
    if (added)
        for (const auto& e : block.entities)
            if (e && !e->erased) at->second.emplace_back(*e);
    ++blockLevel_;
    struct Leave {
        int& level;
        ~Leave() { --level; }
    } leave{blockLevel_};
    for (const cad::Fields& e : at->second) Emit(e, inner, depth + 1);
}

std::shared_ptr<const PlanBlockPicture> Builder::SharedBlock(const cad::Block& block, std::string_view insertLayer,
                                                             std::uint32_t rgb, int depth) {
    return shared_.Get(std::make_tuple(&block, std::string(insertLayer), rgb, depth),
                       [&] { return MakeSharedBlock(block, insertLayer, rgb, depth); });
}

std::shared_ptr<const PlanBlockPicture> Builder::MakeSharedBlock(const cad::Block& block, std::string_view insertLayer,
                                                                 std::uint32_t rgb, int depth) {
    // Made in the builder's own rooms, those of the entity at hand set aside.
    std::vector<PlanItem> items;
    std::vector<PlacedSource> sources;
    std::unordered_set<const cad::Record*> skipped;
    std::swap(items, items_);
    std::swap(sources, sources_);
    std::swap(skipped, notShown_);
    const bool wasInBlock = inBlock_, wasOver = over_;
    const std::size_t wasRecords = records_;
    // The names the block looks up in vain, apart from the builder's.
    std::set<std::string> wasUnfound;
    std::swap(wasUnfound, blockUnfound_);
    inBlock_ = true;
    over_ = false;
    records_ = 0;
    items_.reserve(block.entities.size());
    sources_.reserve(block.entities.size());
    EmitBlock(block, Affine{}, insertLayer, rgb, Context{}, depth);
    auto picture = std::make_shared<PlanBlockPicture>();
    picture->items = std::move(items_);
    picture->sources = std::move(sources_);
    picture->records = records_;
    picture->notShown.assign(notShown_.begin(), notShown_.end());
    picture->unfound.assign(blockUnfound_.begin(), blockUnfound_.end());
    blockUnfound_.insert(wasUnfound.begin(), wasUnfound.end());
    const bool usable = !over_ && records_ <= kMaxRecordsPerEntity;
    items_ = std::move(items);
    sources_ = std::move(sources);
    notShown_ = std::move(skipped);
    inBlock_ = wasInBlock;
    over_ = wasOver;
    records_ = wasRecords;
    for (const PlanItem& item : picture->items)
        picture->flatCount += item.kind == PlanItem::Kind::Instance ? item.Instance()->block->flatCount : 1;
    picture->Finish();
    std::shared_ptr<const PlanBlockPicture> made;
    if (usable) made = std::move(picture);
    return made;
}

bool Builder::PlaceShared(const cad::Block& block, std::string_view insertLayer, std::uint32_t rgb, const Affine& own,
                          bool mirrored, bool direct, const Context& ctx, int depth) {
    if (!inBlock_ && !shareLargeBlocks) return false;
    std::shared_ptr<const PlanBlockPicture> shared = SharedBlock(block, insertLayer, rgb, depth);
    if (inBlock_) {
        if (!shared) {   // the block holding it cannot be shared either
            over_ = true;
            return true;
        }
        records_ += shared->records;
    } else {
        if (!shared || shared->flatCount <= kSharedBlockItems || budget_ < shared->records) return false;
        budget_ -= shared->records;
    }
    auto instance = std::make_shared<PlanInstance>();
    instance->own = own;
    instance->mirrored = mirrored;
    instance->direct = direct;
    instance->xf = instance->PlacedIn(ctx.xf);
    for (const void* skipped : shared->notShown) notShown_.insert(static_cast<const cad::Record*>(skipped));
    // What the block looked up in vain, though another run may have made its picture.
    for (const std::string& name : shared->unfound) NoteUnfound(name);
    instance->block = std::move(shared);
    PlanItem item = Item(PlanItem::Kind::Instance, ctx, rgb);
    item.SetInstance(std::move(instance));
    Add(std::move(item));
    return true;
}

void Builder::EmitInsert(const cad::Fields& r, const Context& ctx, std::uint32_t rgb, int depth) {
    const cad::Tag* name = r.Find(2);
    const std::string_view insertLayer = LayerOf(r, ctx, depth);
    const cad::Block* block = name ? FindBlock(name->value()) : nullptr;
    if (!block) Skip(r);
    // The host's box of a top-level reference, from the fields read here.
    const bool isInsert = r.Type() == "INSERT";
    cad::Box3 box;
    if (depth == 0) cad::AddInsertBox(box, r, blockBoxes_);
    if (block && depth < kMaxBlockDepth) {
        const double rot = Num(r, 50) * kPi / 180;
        const double sx = Num(r, 41, 1), sy = Num(r, 42, 1);
        const Affine ocs = cad::ExtrusionDown(r) ? kMirrorX.Then(ctx.xf) : ctx.xf;
        const Affine base{1, 0, 0, 1, -Num(block->begin, 10), -Num(block->begin, 20)};
        // Only block references repeat as arrays; a table's 70 and 71 mean other things.
        const bool array = isInsert;
        const long long cols = array ? std::max(1LL, Int(r, 70, 1)) : 1, rows = array ? std::max(1LL, Int(r, 71, 1)) : 1;
        const double dc = Num(r, 44), dr = Num(r, 45);
        // The cap bounds the whole array: the copies beyond it, in rows
        // and in columns, are never walked.
        if (cols > kMaxArrayCopies / rows) Skip(r);
        long long drawn = 0;
        for (long long row = 0; row < rows && drawn < kMaxArrayCopies; ++row)
            for (long long col = 0; col < cols && drawn < kMaxArrayCopies; ++col, ++drawn) {
                // Array copies step along the reference's turned axes.
                const double u = double(col) * dc, v = double(row) * dr;
                const Affine local{sx * std::cos(rot), -sy * std::sin(rot), sx * std::sin(rot), sy * std::cos(rot),
                                   Num(r, 10) + u * std::cos(rot) - v * std::sin(rot),
                                   Num(r, 20) + u * std::sin(rot) + v * std::cos(rot)};
                const Affine own = base.Then(local);
                if (!PlaceShared(*block, insertLayer, rgb, own, cad::ExtrusionDown(r), false, ctx, depth))
                    EmitBlock(*block, own.Then(ocs), insertLayer, rgb, ctx, depth);
            }
    }
    for (const cad::Record& attribute : r.record().subs) {
        if (attribute.erased || attribute.Type() != "ATTRIB") continue;
        const cad::Fields sub(attribute, attributeTags_);
        if (Int(sub, 70) & 1) continue;
        if (depth == 0 && isInsert) cad::AddTextBox(box, sub, blockBoxes_);
        std::uint32_t attRgb = 0;
        if (Resolve(sub, ctx, depth, attRgb)) AddText(sub, ctx, attRgb, 74);
    }
    if (depth == 0) {
        if (isInsert && !box.Empty() && cad::ExtrusionDown(r)) {   // seen from below
            const double lo = -box.max.x, hi = -box.min.x;
            box.min.x = lo;
            box.max.x = hi;
        }
        known_ = box;
    }
}

}  // namespace talvo::picture
