#pragma once
// A picture built in runs of entities side by side, and joined in drawing
// order.

#include <cstddef>
#include <functional>
#include <vector>

#include "plan/picture/picture_builder.h"

namespace talvo::picture {

// Entities of a run: runs of a large drawing start at multiples of it, so
// that a later build meets the same runs and makes anew only those whose
// entities changed. A run of a couple of thousand entities takes about a
// millisecond, far more than starting its thread.
constexpr std::size_t kRunEntities = 2048;

struct Range {
    std::size_t first = 0, end = 0;
    // Only these entities of the range, when given (see Builder::RunSome).
    const std::vector<std::size_t>* only = nullptr;
};

// The runs of entity ordinals from `first` to `end`, each ending at a multiple of kRunEntities.
void AddRanges(std::vector<Range>& ranges, std::size_t first, std::size_t end);

// Calls work(thread, k) for every k below n on threads side by side (the
// thread's slot, below kMostThreads, lets each keep its own tools). Work is
// taken in turn: a thread the system starts late, or that shares its
// processor, does less. A failure (memory runs out on a huge drawing) stops
// the others from taking more and is rethrown once all have ended.
constexpr std::size_t kMostThreads = 8;
void SideBySide(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work);

// The parts of the ranges, built side by side, a builder for each thread.
// boxLater: see Builder::Part::boxed. The records of the tables and blocks,
// which every run reads, were split before the tables were made; an entity
// (with its sub-records) is read by the one run that holds it, and may be
// split by it as it reads.
std::vector<Builder::Part> BuildParts(const Tables& tables, bool paper, const std::vector<Range>& ranges,
                                      PlanBlockPictures& shared, bool boxLater = false);

// One run of the picture being made: built now (part of the parts) or
// taken over from the previous picture (its run `previousRun`).
struct Piece {
    Range range;
    std::size_t part = 0;
    std::size_t previousRun = 0;
    bool built = true;
};

// `previousBoxes`: the boxes of `previous`'s items, in order. `room`: boxes
// the caller adds after the runs, so that adding them moves no box.
PlanPicture Join(const std::vector<Piece>& pieces, std::vector<Builder::Part>& parts, const PlanPicture* previous,
                 const PlanBox* previousBoxes, std::size_t room, bool paper);

// The picture of the entities of model space, or of paper space, built
// whole; `runsAsked` and `room` as for BuildPaperSpaceItems.
PlanPicture Build(const cad::Drawing& drawing, bool paper, std::size_t runsAsked, std::size_t room = 0);

}  // namespace talvo::picture
