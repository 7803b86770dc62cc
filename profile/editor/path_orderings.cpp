/*
 * Renumbers the network's paths in one of two orders and divides the sheets again as the last
 * step. In both, engine::BuildPaths fills the path table, row numbers are sorted by a key, and a
 * walk along each path writes its new number into the links. The depth order changes main upstream
 * links before BuildPaths, so the paths follow them; the lateral order changes them afterwards,
 * during its walk. Path rows count from 1.
 */
#include "profile/editor/path_orderings.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "engine/paths.h"
#include "model/sheeting.h"

namespace talvo::profile::editor {

namespace {

model::PathRow& Row(model::ProjectData& d, std::int32_t r) { return d.PathTable[static_cast<std::size_t>(r)]; }

// Rows 1..PathCount permuted by `order` (old row numbers), moving the head
// and end columns together; the other columns stay on their rows.
void PermuteRows(model::ProjectData& d, const std::vector<std::int32_t>& order) {
    // Both columns are copied out before any row is written, because a written row may still be
    // needed as a source. With order {3, 1, 2}, row 1 takes old row 3, row 2 old row 1 and row 3
    // old row 2.
    std::vector<std::pair<std::int32_t, std::int32_t>> cols(order.size());
    for (std::size_t r = 0; r < order.size(); ++r) cols[r] = {Row(d, order[r]).Head, Row(d, order[r]).End};
    for (std::size_t r = 0; r < order.size(); ++r) {
        Row(d, static_cast<std::int32_t>(r + 1)).Head = cols[r].first;
        Row(d, static_cast<std::int32_t>(r + 1)).End = cols[r].second;
    }
}

std::vector<std::int32_t> RowNumbers(const model::ProjectData& d) {
    std::vector<std::int32_t> rows;
    rows.reserve(static_cast<std::size_t>(std::max(d.PathCount, 0)));
    for (std::int32_t r = 1; r <= d.PathCount && static_cast<std::size_t>(r) < d.PathTable.size(); ++r) rows.push_back(r);
    return rows;
}

}  // namespace

void OrderPathsByDepth(engine::Engine& e, const SheetMessage& message) {
    model::ProjectData& d = e.d;
    // The arriving line with the lowest downstream invert becomes the main
    // upstream line of the line leaving the junction.
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        const std::int32_t down = e.Down(i);
        const std::int32_t u2 = e.Up2(i);
        const std::int32_t u3 = e.Up3(i);
        const float inv = e.Line(i).InvDown;
        // The two tests build on each other, so the second may overwrite the first. With inverts
        // 10.0 here, 9.5 at u2 and 9.2 at u3, the link goes to u2 and then to u3.
        if (down > 0 && u2 > 0 && inv > e.Line(u2).InvDown) e.Link(down).Up = u2;
        if (down > 0 && u3 > 0 && e.Line(u2).InvDown > e.Line(u3).InvDown && e.Line(u3).InvDown < inv)
            e.Link(down).Up = u3;
        e.Result(i).CumLen = 0;
    }
    engine::BuildPaths(e);

    // Ascending end invert; equal inverts keep their order.
    std::vector<std::int32_t> order = RowNumbers(d);
    // Keys are indexed by old row number, which starts at 1, hence the extra element.
    std::vector<float> key(order.size() + 1);
    for (std::int32_t r : order) key[static_cast<std::size_t>(r)] = e.Line(e.Valid(Row(d, r).End)).InvDown;
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)];
    });
    PermuteRows(d, order);

    // Path numbers, and each line's length down to its path's end line.
    for (std::int32_t r = 1; r <= static_cast<std::int32_t>(order.size()); ++r) {
        const std::int32_t head = Row(d, r).Head;
        std::int32_t x = e.Valid(Row(d, r).End);
        if (x == 0) continue;
        e.Result(x).CumLen = e.Line(x).Len;
        // The step limit ends the walk if the links form a loop or never reach the head. Going
        // upstream, each line adds its own length to the total of the line below: lengths 30, 50
        // and 20 from the end line give 30, 80 and 100.
        for (std::int32_t steps = 0; steps <= d.LineCount; ++steps) {
            e.Link(x).Path = r;
            if (x == head) break;
            x = e.Up(x);
            if (x == 0) break;
            e.Result(x).CumLen = e.Line(x).Len + e.Result(e.Down(x)).CumLen;
        }
    }
    model::AssignSheets(d, 0, message);
}

void OrderPathsByLateral(engine::Engine& e, const SheetMessage& message) {
    model::ProjectData& d = e.d;
    engine::BuildPaths(e);

    // Character order of the head lines' trimmed lateral names; equal names
    // keep their order.
    std::vector<std::int32_t> order = RowNumbers(d);
    std::vector<std::string> name(order.size() + 1);
    for (std::int32_t r : order)
        name[static_cast<std::size_t>(r)] = std::string(common::Trim(e.Line(e.Valid(Row(d, r).Head)).LatName.View()));
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return name[static_cast<std::size_t>(a)] < name[static_cast<std::size_t>(b)];
    });
    PermuteRows(d, order);

    for (std::int32_t j = 1; j <= static_cast<std::int32_t>(order.size()); ++j) {
        std::int32_t x = e.Valid(Row(d, j).Head);
        // Follows one lateral name downstream from the head and moves the path's end to the last
        // line carrying it. For names A, A, B the path ends at the second A, and the B line keeps
        // its path number and link. Where the name goes on, this line becomes the main upstream
        // line of the next.
        for (std::int32_t steps = 0; x > 0 && steps < d.LineCount; ++steps) {
            e.Link(x).Path = j;
            const std::int32_t down = e.Down(x);
            if (down == 0) {
                Row(d, j).End = x;
                break;
            }
            const bool same = e.Line(x).LatName == e.Line(down).LatName;
            if (same && e.Link(down).Up != x) e.Link(down).Up = x;
            if (!same) {
                Row(d, j).End = x;
                break;
            }
            x = down;
        }
    }
    model::AssignSheets(d, 0, message);
}

}  // namespace talvo::profile::editor
