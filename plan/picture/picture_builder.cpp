#include "plan/picture/picture_builder.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cad/cad_doc.h"
#include "common/text.h"

namespace talvo::picture {

void Builder::Run(std::size_t begin, std::size_t end) {
    Start(end - begin);
    for (std::size_t i = begin; i < end; ++i) AddEntity(i);
    itemStarts_->push_back(std::uint32_t(items_.size()));
    // Paper space's sheets are seen all at once or a few at a time: its
    // trees wait for a view that needs them.
    if (!boxLater_) index_ = std::make_shared<PlanIndex>(picture_.boxes, 0, paper_);
}

void Builder::RunSome(const std::vector<std::size_t>& entities) {
    Start(entities.size());
    for (std::size_t i : entities) AddEntity(i);
    itemStarts_->push_back(std::uint32_t(items_.size()));
}

void Builder::Start(std::size_t entities) {
    runUnfound_.clear();
    blockBoxes_.ForgetUnfound();
    // Room is made once the run shows anything: a run of the other
    // space's entities holds none.
    room_ = entities * 5 / 4;
    itemStarts_ = std::make_shared<std::vector<std::uint32_t>>();
    itemStarts_->reserve(entities + 1);
    reachedBy_ = {PlanPicture::BuiltRun::npos, PlanPicture::BuiltRun::npos, PlanPicture::BuiltRun::npos,
                  PlanPicture::BuiltRun::npos};
}

void Builder::AddEntity(std::size_t i) {
    itemStarts_->push_back(std::uint32_t(items_.size()));
    const cad::Record* e = drawing_.entities[i].get();
    if (!e || e->erased) return;
    const cad::Fields fields(*e, entityTags_);
    if ((Int(fields, 67) == 1) != paper_) return;
    Context top;
    top.handle = e->Handle();
    known_.reset();
    top_ = e;
    budget_ = kMaxRecordsPerEntity;
    Emit(fields, top, 0);
    // The host's box, from the shapes already read where the host reads the same.
    const std::optional<cad::Box3> box = known_ ? known_ : cad::RecordBox(fields, blockBoxes_);
    if (box && !box->Empty()) {
        const PlanBounds before = picture_.bounds;
        PlanBounds& b = picture_.bounds;
        b.Add(box->min.x, box->min.y);
        b.Add(box->max.x, box->max.y);
        const bool was = !before.empty;
        if (!b.empty && (!was || b.minX != before.minX)) reachedBy_[0] = i;
        if (!b.empty && (!was || b.minY != before.minY)) reachedBy_[1] = i;
        if (!b.empty && (!was || b.maxX != before.maxX)) reachedBy_[2] = i;
        if (!b.empty && (!was || b.maxY != before.maxY)) reachedBy_[3] = i;
    }
}

Builder::Part Builder::Take() {
    // The run is kept as long as the picture: it takes no more room than
    // its items, and the builder keeps its own room for the next run
    // (rooms left behind to grow or shrink into would stay with the
    // building threads' memory, as large as the items together).
    std::vector<PlanItem> items(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    Part part{std::move(items), std::move(picture_.boxes), picture_.bounds, std::move(index_), !boxLater_,
              std::move(notShown_), Unfound(), std::move(itemStarts_), reachedBy_};
    picture_ = {};
    index_ = {};
    notShown_ = {};
    return part;
}

void Builder::NoteUnfound(std::string key) {
    std::set<std::string>& names = blockLevel_ > 0 ? blockUnfound_ : runUnfound_;
    if (names.find(key) == names.end()) names.insert(std::move(key));
}

const cad::Block* Builder::FindBlock(std::string_view name) {
    auto it = tables_.blocks.find(common::ToUpper(cad::TrimBlanks(name)));
    if (it != tables_.blocks.end()) return it->second;
    NoteUnfound(cad::CadDoc::NameKey(cad::CadDoc::NameTable::Block, name));
    return nullptr;
}

const Layer& Builder::LayerNamed(std::string_view stored) {
    auto it = seenLayers_.find(stored);
    if (it == seenLayers_.end()) {
        auto known = tables_.layers.find(LayerKey(stored));
        SeenLayer seen;
        if (known != tables_.layers.end()) seen.layer = known->second;
        else seen.unfound = cad::CadDoc::NameKey(cad::CadDoc::NameTable::Layer, stored);
        it = seenLayers_.emplace(stored, std::move(seen)).first;
    }
    if (!it->second.unfound.empty()) NoteUnfound(it->second.unfound);
    return it->second.layer;
}

double Builder::StyleWidth(const cad::Fields& text) {
    const cad::Tag* style = text.Find(7);
    const std::string_view name = style ? style->value() : std::string_view("Standard");
    if (const double* width = tables_.StyleWidth(name)) return *width;
    NoteUnfound(cad::CadDoc::NameKey(cad::CadDoc::NameTable::TextStyle, name));
    return 1.0;
}

std::shared_ptr<const std::vector<std::string>> Builder::Unfound() {
    std::set<std::string> names = blockUnfound_;
    names.insert(runUnfound_.begin(), runUnfound_.end());
    for (const std::string& name : blockBoxes_.UnfoundBlocks())
        names.insert(cad::CadDoc::NameKey(cad::CadDoc::NameTable::Block, name));
    for (const std::string& name : blockBoxes_.UnfoundStyles())
        names.insert(cad::CadDoc::NameKey(cad::CadDoc::NameTable::TextStyle, name));
    if (!unfoundList_ || !std::equal(unfoundList_->begin(), unfoundList_->end(), names.begin(), names.end()))
        unfoundList_ = std::make_shared<const std::vector<std::string>>(names.begin(), names.end());
    return unfoundList_;
}

void Builder::KnowPath(const cad::Fields& r, const cad::PathData& path, bool mirrored) {
    cad::Box3 box;
    cad::AddPathBox(box, path.pts, path.bulges, path.closed);
    if (box.Empty()) return;   // the host has more to say
    if (r.Find(43) || r.Find(40) || r.Find(41) || !r.record().subs.empty()) {
        double w = 0;
        for (std::size_t i = 0; i < path.startWidths.size(); ++i)
            w = std::max({w, std::fabs(path.startWidths[i]), std::fabs(path.endWidths[i])});
        if (w > 0 && std::isfinite(w)) {
            box.Add(cad::Point3{box.min.x - w / 2, box.min.y - w / 2, box.min.z});
            box.Add(cad::Point3{box.max.x + w / 2, box.max.y + w / 2, box.max.z});
        }
    }
    if (mirrored && r.Type() == "LWPOLYLINE") {
        const double lo = -box.max.x, hi = -box.min.x;
        box.min.x = lo;
        box.max.x = hi;
    }
    known_ = box;
}

}  // namespace talvo::picture
