/*
 * Decides which incoming line carries each lateral on, then numbers the laterals. A marking pass,
 * by colour or by length, rearranges the upstream columns so that kMainUp holds the chosen line;
 * NumberLaterals follows those choices and so has to run afterwards. Walks start at lines without
 * a main upstream line and use the links as row indexes unchecked, so FindBadLink has to rule out
 * numbers beyond the table first.
 */
#include "capture/lateral_marking.h"

#include <string>

#include "common/rounding.h"

namespace talvo::capture {

namespace {

// Walks along links visit each line at most once in a sound network.
class WalkGuard {
public:
    // A walk without a loop takes at most n steps; with n = 3 the fifth step throws.
    WalkGuard(const NamingTables& t) : limit_(static_cast<long long>(t.n) + 1) {}
    void Step(std::int32_t at) {
        if (++steps_ > limit_) ThrowLinkLoop(at);
    }

private:
    long long limit_;
    long long steps_ = 0;
};

bool IsHead(const NamingTables& t, std::int32_t i) { return t.links[i][kMainUp] == 0; }

}  // namespace

void ThrowLinkLoop(std::int32_t at) {
    throw LinkLoopError("The line links form a loop at line " + std::to_string(at) + ": run Edit and Match again");
}

std::int32_t FindBadLink(const NamingTables& t) {
    for (std::int32_t i = 1; i <= t.n; ++i)
        for (int c = kDown; c <= kUp6; ++c)
            if (t.links[i][c] < 0 || t.links[i][c] > t.n) return i;
    return 0;
}

MarkOutcome MarkLateralsByColour(NamingTables& t, const std::function<bool()>& esc) {
    auto& col = t.colours;
    // Carry the head colours down: every line keeps the smallest.
    for (std::int32_t i = 1; i <= t.n; ++i) {
        if (!IsHead(t, i)) continue;
        if (esc()) return MarkOutcome::Cancelled;
        WalkGuard guard(t);
        for (std::int32_t j = t.links[i][kDown]; j != 0; j = t.links[j][kDown]) {
            guard.Step(j);
            if (esc()) return MarkOutcome::Cancelled;
            // Colours are only lowered here, so the order of the heads does not matter: a line of
            // 7 below heads of 3 and 1 ends at 1.
            if (col[j] > col[i]) t.GiveColour(j, col[i]);
        }
    }
    // The incoming line of the same colour becomes the main upstream line.
    for (std::int32_t i = 1; i <= t.n; ++i) {
        if (esc()) return MarkOutcome::Cancelled;
        if (!IsHead(t, i)) continue;
        WalkGuard guard(t);
        std::int32_t current = i;
        for (;;) {
            std::int32_t previous = current;
            current = t.links[current][kDown];
            if (esc()) return MarkOutcome::Cancelled;
            // A smaller colour below means another branch won this junction, so the walk stops; of
            // equal colours the later head wins.
            if (current == 0 || col[previous] > col[current]) break;
            guard.Step(current);
            LinkRow& row = t.links[current];
            for (int c = kUp4; c <= kUp6; ++c) {
                if (row[c] == previous) {
                    // The two trade columns, so the former main line stays linked as a side
                    // branch.
                    row[c] = row[kMainUp];
                    row[kMainUp] = previous;
                    break;
                }
            }
        }
    }
    return MarkOutcome::Done;
}

void MarkLateralsByLength(NamingTables& t, const std::vector<double>& lengths) {
    for (std::int32_t i = 1; i <= t.n; ++i) t.links[i][kPath] = 0;
    for (std::int32_t i = 1; i <= t.n; ++i) {
        if (!IsHead(t, i)) continue;
        WalkGuard guard(t);
        double length = 0;
        for (std::int32_t j = i; j != 0; j = t.links[j][kDown]) {
            guard.Step(j);
            length += lengths[j];
            // kPath holds the greatest rounded length so far, this line included: paths of 30 and
            // 50 above a line of 20 leave 70.
            if (t.links[j][kPath] < length) t.links[j][kPath] = static_cast<std::int32_t>(common::RoundHalfEven(length));
        }
    }
    auto longest = [&t](std::int32_t line) { return t.links[line][kPath]; };  // row 0 is 0
    for (std::int32_t i = 1; i <= t.n; ++i) {
        LinkRow& row = t.links[i];
        // Ties keep the present main line. With 40, 60 and 90 in kMainUp, kUp4 and kUp5, the 60
        // moves up first, then the 90.
        if (row[kUp4] > 0 && longest(row[kUp4]) > longest(row[kMainUp])) std::swap(row[kMainUp], row[kUp4]);
        if (row[kUp5] < 1) continue;
        if (longest(row[kUp5]) > longest(row[kMainUp])) std::swap(row[kMainUp], row[kUp5]);
    }
}

void NumberLaterals(NamingTables& t) {
    std::int32_t heads = 0;
    for (std::int32_t i = 1; i <= t.n; ++i) {
        t.links[i][kPath] = 0;
        if (IsHead(t, i)) ++heads;
    }
    t.paths.assign(heads + 1, LateralRow{});
    std::int32_t k = 0;
    for (std::int32_t i = 1; i <= t.n; ++i) {
        if (!IsHead(t, i)) continue;
        ++k;
        t.paths[k].head = i;
        WalkGuard guard(t);
        std::int32_t current = i;
        for (;;) {
            guard.Step(current);
            const LinkRow& row = t.links[current];
            if (row[kUp4] > 0 && IsHead(t, row[kUp4])) t.GiveColour(row[kUp4], 6);
            if (row[kUp5] > 0 && IsHead(t, row[kUp5])) t.GiveColour(row[kUp5], 7);
            t.links[current][kPath] = k;
            const std::int32_t down = row[kDown];
            if (down == 0 || t.links[down][kMainUp] != current) {
                t.paths[k].end = current;
                break;
            }
            current = down;
        }
    }
}

}  // namespace talvo::capture
