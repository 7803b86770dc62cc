/*
 * Turns a drawing's entities into one picture by cutting them into ranges, building each range on
 * one of several threads and joining the results in drawing order. Build picks the ranges,
 * BuildParts has one Builder per thread turn them into parts, and Join strings parts and runs kept
 * from an earlier picture together. Threads share work through a counter and write to places of
 * their own, so order comes from the range's number and not from who finishes first. Parts built
 * with boxLater get their boxes and index in Join, once their place in the picture is known.
 */
#include "plan/picture/picture_runs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "common/vector_state.h"

namespace talvo::picture {

// Cuts at multiples of kRunEntities, not at first plus a multiple, so cuts fall on the same entity
// numbers wherever first lies. With kRunEntities at 1000, 2500 to 4200 gives 2500-3000, 3000-4000
// and 4000-4200. An empty range adds nothing.
void AddRanges(std::vector<Range>& ranges, std::size_t first, std::size_t end) {
    while (first < end) {
        const std::size_t stop = std::min(end, (first / kRunEntities + 1) * kRunEntities);
        ranges.push_back({first, stop});
        first = stop;
    }
}

void SideBySide(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work) {
    // hardware_concurrency may return 0, and n may be 0; the outer max still leaves the calling
    // thread.
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>({std::thread::hardware_concurrency(), kMostThreads, n}));
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failed(threads);
    auto run = [&](std::size_t t) {
        try {
            for (std::size_t k = next++; k < n; k = next++) work(t, k);
        } catch (...) {
            failed[t] = std::current_exception();
            // Moving the counter to the end keeps the other threads from taking further work; what
            // they have at hand is finished first.
            next = n;
        }
    };
    {
        std::vector<std::thread> workers;
        try {
            for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(run, t);
        } catch (const std::system_error&) {
            // No more threads: the work left is done by those started.
        }
        // The caller works as thread 0, so everything gets done even if no worker could be
        // started.
        run(0);
        for (std::thread& w : workers) w.join();
    }
    // Rethrown after the joins, since the workers use this function's locals. If several threads
    // failed, the lowest numbered one's exception is passed on.
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

std::vector<Builder::Part> BuildParts(const Tables& tables, bool paper, const std::vector<Range>& ranges,
                                      PlanBlockPictures& shared, bool boxLater) {
    std::vector<Builder::Part> parts(ranges.size());
    // Slot t is touched by thread t alone, so a builder's caches need no lock and serve its later
    // ranges too.
    std::vector<std::optional<Builder>> builders(kMostThreads);
    SideBySide(ranges.size(), [&](std::size_t t, std::size_t k) {
        std::optional<Builder>& builder = builders[t];
        if (!builder) builder.emplace(tables, shared, paper, boxLater);
        if (ranges[k].only) builder->RunSome(*ranges[k].only);
        else builder->Run(ranges[k].first, ranges[k].end);
        // Take must come before this builder's next range: it empties the items, which Start does
        // not.
        parts[k] = builder->Take();
    });
    return parts;
}

PlanPicture Join(const std::vector<Piece>& pieces, std::vector<Builder::Part>& parts, const PlanPicture* previous,
                 const PlanBox* previousBoxes, std::size_t room, bool paper) {
    PlanPicture picture;
    std::size_t total = 0;
    for (const Piece& piece : pieces)
        total += !piece.built ? previous->items.RunAt(piece.previousRun)->size()
                 : parts[piece.part].boxed ? parts[piece.part].boxes.size()
                                           : parts[piece.part].items.size();
    picture.boxes.reserve(total + room);
    picture.runs.reserve(pieces.size());
    picture.index.reserve(pieces.size());
    // Runs may leave out the same record, as when they refer to one block; the set counts it once.
    std::unordered_set<const cad::Record*> notShown;
    std::vector<std::size_t> toBox;   // runs whose boxes and index are made below
    for (const Piece& piece : pieces) {
        const std::size_t first = picture.items.size();
        PlanPicture::BuiltRun run;
        run.first = piece.range.first;
        run.end = piece.range.end;
        if (piece.built) {
            Builder::Part& part = parts[piece.part];
            if (part.boxed) {
                part.index->SetFirst(first);
                picture.index.push_back(std::move(part.index));
                picture.boxes.insert(picture.boxes.end(), part.boxes.begin(), part.boxes.end());
            } else {
                // One index entry is pushed per piece, so the size before the push is this run's
                // number.
                toBox.push_back(picture.index.size());
                picture.index.emplace_back();
                picture.boxes.resize(picture.boxes.size() + part.items.size());
            }
            picture.items.AddRun(std::move(part.items));
            run.bounds = part.bounds;
            run.notShown = std::make_shared<const std::vector<const cad::Record*>>(part.notShown.begin(),
                                                                                 part.notShown.end());
            run.unfound = part.unfound;
            run.itemStarts = part.itemStarts;
            run.reachedBy = part.reachedBy;
        } else {
            const std::size_t k = piece.previousRun;
            const std::shared_ptr<const PlanIndex>& index = previous->index[k];
            // An index is tied to its first item's number. If earlier runs grew from 100 to 120
            // items, it is copied with the new start; otherwise it is shared.
            picture.index.push_back(index->First() == first ? index : std::make_shared<const PlanIndex>(*index, first));
            picture.items.AddRun(previous->items.RunAt(k));
            const PlanBox* from = previousBoxes + previous->items.RunStart(k);
            picture.boxes.insert(picture.boxes.end(), from, from + std::ptrdiff_t(previous->items.RunAt(k)->size()));
            run.bounds = previous->runs[k].bounds;
            run.notShown = previous->runs[k].notShown;
            run.unfound = previous->runs[k].unfound;
            run.itemStarts = previous->runs[k].itemStarts;
            run.reachedBy = previous->runs[k].reachedBy;
        }
        if (!run.bounds.empty) {
            picture.bounds.Add(run.bounds.minX, run.bounds.minY);
            picture.bounds.Add(run.bounds.maxX, run.bounds.maxY);
        }
        notShown.insert(run.notShown->begin(), run.notShown->end());
        picture.runs.push_back(std::move(run));
    }
    // Starts after the last piece is added, because growing the boxes would move them under the
    // pointers taken here. Each job fills its own run's slice and index slot.
    SideBySide(toBox.size(), [&](std::size_t, std::size_t j) {
        const std::size_t k = toBox[j];
        const PlanItems::Run& items = *picture.items.RunAt(k);
        const std::size_t first = picture.items.RunStart(k);
        PlanBox* boxes = picture.boxes.data() + first;
        for (std::size_t i = 0; i < items.size(); ++i) boxes[i] = ItemBox(items[i]);
        picture.index[k] = std::make_shared<const PlanIndex>(std::span<const PlanBox>(boxes, items.size()), first, paper);
    });
    picture.notShown = notShown.size();
    picture.indexed = picture.items.size();
    return picture;
}

PlanPicture Build(const cad::Drawing& drawing, bool paper, std::size_t runsAsked, std::size_t room) {
    // The window system may leave the vector registers in a state that
    // makes every step of ours several times slower.
    common::ClearUpperVectorState();
    // The builders keep a reference to these tables, so they must outlive BuildParts.
    const Tables tables(drawing.SplitSharedRecords());
    const std::size_t n = drawing.entities.size();
    std::vector<Range> ranges;
    // Multiplying before dividing spreads the remainder and leaves no gaps: 10 entities in 3 runs
    // give 0-3, 3-6 and 6-10. Asking for more runs than entities makes some empty.
    if (runsAsked > 0)
        for (std::size_t k = 0; k < runsAsked; ++k) ranges.push_back({n * k / runsAsked, n * (k + 1) / runsAsked});
    else
        AddRanges(ranges, 0, n);
    // A drawing without entities still gets one empty run.
    if (ranges.empty()) ranges.push_back({0, 0});
    auto blocks = std::make_shared<PlanBlockPictures>();
    std::vector<Builder::Part> parts = BuildParts(tables, paper, ranges, *blocks, true);
    std::vector<Piece> pieces;
    pieces.reserve(ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) pieces.push_back({ranges[k], k});
    PlanPicture picture = Join(pieces, parts, nullptr, nullptr, room, paper);
    picture.paper = paper;
    picture.blocks = std::move(blocks);
    return picture;
}

PlanPicture BuildPlanPicture(const cad::Drawing& drawing, std::size_t runs) { return Build(drawing, false, runs); }

PlanPicture BuildPaperSpaceItems(const cad::Drawing& drawing, std::size_t runs, std::size_t room) {
    return Build(drawing, true, runs, room);
}

}  // namespace talvo::picture
