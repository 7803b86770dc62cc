// A picture made up to date: the runs none of whose entities changed are
// taken over, a run where a few changed is patched, the rest built anew.
#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

#include "cad/cad_doc.h"
#include "common/vector_state.h"
#include "plan/picture/picture_runs.h"

namespace talvo::picture {

namespace {

// Patching a run copies its other items: worth it while few of its entities changed.
constexpr std::size_t kPatchShare = 4;

bool Patchable(const PlanPicture::BuiltRun& run, std::size_t changed) {
    // Which entity of the run each record it could not draw came from is
    // not kept: such a run is built anew.
    return run.itemStarts && run.itemStarts->size() == run.end - run.first + 1 && run.notShown->empty() &&
           changed * kPatchShare <= run.end - run.first;
}

// Run k of `previous` with the items of `entities` (ascending) replaced by
// those `made` of them now; nullopt where that could differ from the run
// built anew: the new items hold what cannot be drawn, or the extents of
// the run could have moved (an entity that reached them changed, or one
// reaches beyond them now).
std::optional<Builder::Part> PatchRun(const PlanPicture& previous, const PlanBox* previousBoxes, std::size_t k,
                                      const std::vector<std::size_t>& entities, Builder::Part& made) {
    const PlanPicture::BuiltRun& run = previous.runs[k];
    if (!made.notShown.empty()) return std::nullopt;
    for (std::size_t i : entities)
        if (std::find(run.reachedBy.begin(), run.reachedBy.end(), i) != run.reachedBy.end()) return std::nullopt;
    const PlanBounds& b = made.bounds;
    const PlanBounds& r = run.bounds;
    if (!b.empty && (r.empty || b.minX < r.minX || b.minY < r.minY || b.maxX > r.maxX || b.maxY > r.maxY))
        return std::nullopt;

    const std::vector<PlanItem>& items = *previous.items.RunAt(k);
    const PlanBox* boxes = previousBoxes + previous.items.RunStart(k);
    const std::vector<std::uint32_t>& starts = *run.itemStarts;
    const std::vector<std::uint32_t>& madeStarts = *made.itemStarts;
    Builder::Part part;
    part.items.reserve(items.size() + made.items.size());
    part.boxes.reserve(items.size() + made.items.size());
    auto newStarts = std::make_shared<std::vector<std::uint32_t>>();
    newStarts->reserve(starts.size());
    std::size_t from = 0;   // the run's next entity (counted from its first) to take over
    auto takeOver = [&](std::size_t to) {
        const std::size_t base = part.items.size();
        for (std::size_t e = from; e < to; ++e) newStarts->push_back(std::uint32_t(base + starts[e] - starts[from]));
        part.items.insert(part.items.end(), items.begin() + starts[from], items.begin() + starts[to]);
        part.boxes.insert(part.boxes.end(), boxes + starts[from], boxes + starts[to]);
    };
    for (std::size_t m = 0; m < entities.size(); ++m) {
        const std::size_t local = entities[m] - run.first;
        takeOver(local);
        newStarts->push_back(std::uint32_t(part.items.size()));
        part.items.insert(part.items.end(), std::make_move_iterator(made.items.begin() + madeStarts[m]),
                          std::make_move_iterator(made.items.begin() + madeStarts[m + 1]));
        part.boxes.insert(part.boxes.end(), made.boxes.begin() + madeStarts[m], made.boxes.begin() + madeStarts[m + 1]);
        from = local + 1;
    }
    takeOver(run.end - run.first);
    newStarts->push_back(std::uint32_t(part.items.size()));
    part.index = std::make_shared<PlanIndex>(part.boxes, 0, previous.paper);
    part.bounds = run.bounds;
    part.itemStarts = std::move(newStarts);
    part.reachedBy = run.reachedBy;
    // The names looked up in vain: the run's, and any the new items looked up.
    const std::vector<std::string>& had = *run.unfound;
    if (std::includes(had.begin(), had.end(), made.unfound->begin(), made.unfound->end())) {
        part.unfound = run.unfound;
    } else {
        std::vector<std::string> names;
        std::set_union(had.begin(), had.end(), made.unfound->begin(), made.unfound->end(), std::back_inserter(names));
        part.unfound = std::make_shared<const std::vector<std::string>>(std::move(names));
    }
    return part;
}

// Whether the picture's runs, items, boxes (`boxes`, the picture's own or
// those it was cut from) and index were made together by a build in runs
// and nothing was added to them since.
bool BuiltInRuns(const PlanPicture& picture, std::span<const PlanBox> boxes) {
    const std::size_t runs = picture.runs.size();
    if (runs == 0 || picture.items.RunCount() != runs || picture.index.size() != runs ||
        boxes.size() != picture.items.size() || picture.indexed != picture.items.size())
        return false;
    for (std::size_t k = 0; k < runs; ++k)
        if (!picture.index[k] || picture.index[k]->First() != picture.items.RunStart(k) ||
            !picture.runs[k].notShown || !picture.runs[k].unfound || (k > 0 && picture.runs[k].first != picture.runs[k - 1].end))
            return false;
    return picture.runs[0].first == 0;
}

// `previousBoxes`: those of `previous`'s items, its own or those of the
// picture it was cut from.
PlanPicture Update(const PlanPicture& previous, std::span<const PlanBox> previousBoxes, const cad::Drawing& drawing,
                   const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded, bool paper,
                   std::size_t room = 0) {
    const std::size_t n = drawing.entities.size();
    if (!BuiltInRuns(previous, previousBoxes) || previous.runs.back().end > n || previous.paper != paper)
        return Build(drawing, paper, 0, room);
    common::ClearUpperVectorState();
    std::vector<Piece> pieces;
    std::vector<Range> ranges;   // to build
    auto rebuild = [&](Range range) {
        pieces.push_back({range, ranges.size()});
        ranges.push_back(range);
    };
    std::size_t runs = previous.runs.size();
    // A short last run takes in the entities added since, up to a run's length.
    std::size_t tail = previous.runs.back().end;
    if (n > tail && previous.runs.back().end - previous.runs.back().first < kRunEntities) {
        --runs;
        tail = previous.runs.back().first;
    }
    // Runs where a few entities changed are patched: the items of those
    // alone are made, where that leaves the run's extents as they were.
    struct Patch {
        std::size_t piece, run;
        std::vector<std::size_t> entities;
    };
    std::vector<Patch> patches;
    auto next = changed.begin();
    for (std::size_t k = 0; k < runs; ++k) {
        const PlanPicture::BuiltRun& run = previous.runs[k];
        while (next != changed.end() && *next < run.first) ++next;
        std::vector<std::size_t> here;
        for (; next != changed.end() && *next < run.end; ++next) here.push_back(*next);
        const bool named = std::any_of(namesAdded.begin(), namesAdded.end(), [&](const std::string& name) {
            return std::binary_search(run.unfound->begin(), run.unfound->end(), name);
        });
        if (!named && here.empty()) {
            pieces.push_back({{run.first, run.end}, 0, k, false});
        } else if (!named && Patchable(run, here.size())) {
            patches.push_back({pieces.size(), k, std::move(here)});
            pieces.push_back({{run.first, run.end}, 0, k, false});   // settled below
        } else {
            rebuild({run.first, run.end});
        }
    }
    // The shared block pictures of the one before, unless one of them
    // looked up a name added since.
    std::shared_ptr<PlanBlockPictures> blocks = !previous.blocks ? std::make_shared<PlanBlockPictures>()
                                                : namesAdded.empty() ? previous.blocks
                                                                     : previous.blocks->Without(namesAdded);
    std::optional<Tables> tables;
    std::vector<Builder::Part> patched;
    std::vector<std::pair<std::size_t, std::size_t>> patchedPieces;   // piece, part of `patched`
    if (!patches.empty()) {
        tables.emplace(drawing.SplitSharedRecords());
        std::vector<Range> some;
        for (const Patch& patch : patches)
            some.push_back({patch.entities.front(), patch.entities.back() + 1, &patch.entities});
        std::vector<Builder::Part> made = BuildParts(*tables, paper, some, *blocks);
        std::vector<std::optional<Builder::Part>> patchParts(patches.size());
        SideBySide(patches.size(), [&](std::size_t, std::size_t p) {
            patchParts[p] = PatchRun(previous, previousBoxes.data(), patches[p].run, patches[p].entities, made[p]);
        });
        for (std::size_t p = 0; p < patches.size(); ++p) {
            const Patch& patch = patches[p];
            Piece& piece = pieces[patch.piece];
            piece.built = true;
            if (patchParts[p]) {
                patchedPieces.emplace_back(patch.piece, patched.size());
                patched.push_back(std::move(*patchParts[p]));
            } else {
                piece.part = ranges.size();
                ranges.push_back(piece.range);
            }
        }
    }
    std::vector<Range> added;
    AddRanges(added, tail, n);
    for (const Range& range : added) rebuild(range);
    std::vector<Builder::Part> parts;
    if (!ranges.empty()) {
        if (!tables) tables.emplace(drawing.SplitSharedRecords());
        parts = BuildParts(*tables, paper, ranges, *blocks, true);
    }
    for (const auto& [piece, part] : patchedPieces) {
        pieces[piece].part = parts.size();
        parts.push_back(std::move(patched[part]));
    }
    PlanPicture picture = Join(pieces, parts, &previous, previousBoxes.data(), room, paper);
    picture.runsPatched = patchedPieces.size();
    picture.paper = paper;
    picture.blocks = std::move(blocks);
    return picture;
}

// The runs of paper-space entities of a paper picture, without the
// viewports' items that follow them, nor boxes: theirs are the first of the
// paper picture's, not copied (as many as the paper space's items).
PlanPicture PaperSpaceRuns(const PlanPicture& picture) {
    PlanPicture out;
    out.paper = true;
    const std::size_t runs = std::min({picture.runs.size(), picture.items.RunCount(), picture.index.size()});
    for (std::size_t k = 0; k < runs; ++k) out.items.AddRun(picture.items.RunAt(k));
    const std::size_t n = out.items.size();
    if (runs < picture.runs.size() || picture.boxes.size() < n || picture.indexed < n) return {};
    out.index.assign(picture.index.begin(), picture.index.begin() + std::ptrdiff_t(runs));
    out.runs = picture.runs;
    out.indexed = n;
    out.blocks = picture.blocks;
    return out;
}

}  // namespace

PlanPicture UpdatePlanPicture(const PlanPicture& previous, const cad::Drawing& drawing,
                              const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded) {
    // From paper space, the model picture its viewports showed.
    if (previous.paper)
        return previous.model ? Update(*previous.model, previous.model->boxes, drawing, changed, namesAdded, false)
                              : Build(drawing, false, 0);
    return Update(previous, previous.boxes, drawing, changed, namesAdded, false);
}

PlanPicture UpdatePaperSpaceItems(const PlanPicture& previous, const cad::Drawing& drawing,
                                  const std::vector<std::size_t>& changed, const std::vector<std::string>& namesAdded,
                                  std::size_t room) {
    if (!previous.paper) return Build(drawing, true, 0, room);
    const PlanPicture runs = PaperSpaceRuns(previous);
    const std::span<const PlanBox> boxes(previous.boxes.data(), std::min(previous.boxes.size(), runs.items.size()));
    return Update(runs, boxes, drawing, changed, namesAdded, true, room);
}

std::optional<PlanPicture> UpdatePlanPicture(const PlanPicture& previous, const cad::CadDoc& doc, std::uint64_t since) {
    if (previous.runs.empty()) return std::nullopt;
    const auto changed = doc.EntitiesChangedSince(since, previous.runs.back().end);
    if (!changed) return std::nullopt;
    return UpdatePlanPicture(previous, doc.drawing(), *changed, doc.NamesAddedSince(since));
}

}  // namespace talvo::picture
