#include "engine/paths.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/option_code.h"

namespace talvo::engine {

namespace {

bool HeadMarked(Engine& e, std::int32_t i) { return HasOption(e.Line(i), 'F'); }

// Compared with a size the compiler sees, so that it compares in place:
// the names' own comparison calls the library, once a line.
bool SameLateral(const model::SewerLine& a, const model::SewerLine& b) {
    return std::memcmp(a.LatName.chars.data(), b.LatName.chars.data(), sizeof a.LatName.chars) == 0;
}

}  // namespace

void BuildPaths(Engine& e) {
    model::ProjectData& d = e.d;
    const std::int32_t n = d.LineCount;
    std::int32_t count = 0;
    for (std::int32_t i = n; i >= 1; --i) {
        const std::int32_t u = e.Up(i);
        if (HeadMarked(e, i) || u == 0) ++count;
        if (u > 0 && e.Line(i).Package != e.Line(u).Package) ++count;
    }
    d.PathTable.assign(static_cast<std::size_t>(count) + 3, model::PathRow{});

    std::int32_t k = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t u = e.Up(i);
        if (!(u == 0 || HeadMarked(e, u))) continue;
        ++k;
        // More paths than counted (heads below lines marked "F"): the table
        // grows rather than being written past.
        if (static_cast<std::size_t>(k) + 2 >= d.PathTable.size()) d.PathTable.resize(static_cast<std::size_t>(k) + 3);
        d.PathTable[static_cast<std::size_t>(k)].Head = i;
        std::int32_t cur = i;
        for (std::int32_t steps = 0; cur > 0 && steps < n; ++steps) {
            e.Link(cur).Path = k;
            const std::int32_t down = e.Down(cur);
            const bool sameLateral = SameLateral(e.Line(down), e.Line(cur));
            if (down > 0 && sameLateral && e.Link(down).Up != cur) e.Link(down).Up = cur;
            // The outlet ends a path too: with blank lateral names the
            // line below it (none) would otherwise read as the same lateral
            // and the path would have no end to lay its profile from.
            if (!sameLateral || down == 0) {
                d.PathTable[static_cast<std::size_t>(k)].End = cur;
                break;
            }
            cur = down;
        }
    }
    // Every path the walk started is a row its users walk: with the count
    // alone, a path started beyond it would get no design start, no row in
    // the lateral table and no profile sheet, and its lines would be shown
    // nowhere. Where the count is the larger, its spare rows stay empty.
    d.PathCount = std::max(count, k);
    if (d.PathTable.size() < static_cast<std::size_t>(d.PathCount) + 3)
        d.PathTable.resize(static_cast<std::size_t>(d.PathCount) + 3);

    for (std::int32_t i = 1; i <= n; ++i) e.Result(i).CumLen = 0;
    for (std::int32_t row = 1; row <= d.PathCount; ++row) {
        const model::PathRow& p = d.PathTable[static_cast<std::size_t>(row)];
        std::int32_t cur = e.Valid(p.End);
        if (cur == 0) continue;
        e.Result(cur).CumLen = e.Line(cur).Len;
        for (std::int32_t steps = 0; steps <= n; ++steps) {
            e.Link(cur).Path = row;
            if (cur == p.Head || cur == 0) break;
            cur = e.Up(cur);
            if (cur == 0) break;
            e.Result(cur).CumLen = e.Line(cur).Len + e.Result(e.Down(cur)).CumLen;
        }
    }
}

void NumberBranches(Engine& e) {
    model::ProjectData& d = e.d;
    const std::int32_t n = d.LineCount;
    BuildPaths(e);

    // Every path ranks the same, so the lateral table takes the paths last
    // to first; no main upstream link changes.
    for (std::size_t a = 1, b = static_cast<std::size_t>(d.PathCount); a < b; ++a, --b) {
        std::swap(d.PathTable[a].Head, d.PathTable[b].Head);
        std::swap(d.PathTable[a].End, d.PathTable[b].End);
    }

    for (std::int32_t row = 1; row <= d.PathCount; ++row) {
        const model::PathRow& p = d.PathTable[static_cast<std::size_t>(row)];
        std::int32_t cur = e.Valid(p.Head);
        if (cur == 0) continue;
        for (std::int32_t steps = 0; steps <= n; ++steps) {
            e.Link(cur).Path = row;
            if (cur == p.End) break;
            const std::int32_t down = e.Down(cur);
            if (down == 0) break;
            cur = down;
        }
    }
}

}  // namespace talvo::engine
