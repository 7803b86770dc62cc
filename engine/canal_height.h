#pragma once
// Height of an open canal, from its bed to its top: its row's minimum depth,
// or its water depth and the row's free board where they stand higher. Its
// design places its bed by it, and the criteria judge its cover by it.

#include <algorithm>

#include "engine/arithmetic.h"
#include "engine/engine.h"

namespace talvo::engine {

inline double CanalHeight(const Engine& e, const model::SewerLine& s) {
    const model::CanalRow& row = e.CanalRowFor(s.Dia);
    return std::max<double>(row.MinDepth, Single(s.WaterDepth + row.FreeBoard));
}

}  // namespace talvo::engine
