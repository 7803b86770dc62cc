#include "capture/lateral_naming.h"

#include <algorithm>
#include <utility>

namespace talvo::capture {

namespace {

// A level is shown as the line's colour; deeper levels than the colour
// numbers reach keep the last one.
constexpr int kHighestColour = 255;

struct Prefixes {
    const char* shortPrefix;
    const char* longPrefix;
};

Prefixes SchemePrefixes(int option) {
    if (option == static_cast<int>(LateralScheme::Att01_01)) return {"-0", "-"};
    return {"0", ""};
}

std::int32_t LateralOf(const NamingTables& t, std::int32_t line) {
    std::int32_t p = t.links[line][kPath];
    return (p >= 1 && p <= t.PathCount()) ? p : 0;
}

// Whether lines a and b, entering one junction as its first and second
// further line, were named the other way round by an earlier run's walk
// (b's number below a's). The re-creation puts the greater name first, so
// a re-match gives them the other columns; taken in their earlier order
// they keep their names and levels from one run to the next.
bool NamedTheOtherWay(const NamingTables& t, std::int32_t a, std::int32_t b) {
    const auto known = static_cast<std::int32_t>(t.walkNames.size());
    if (a < 1 || b < 1 || a > t.n || b > t.n || a >= known || b >= known) return false;
    const std::string& na = t.walkNames[a];
    const std::string& nb = t.walkNames[b];
    auto named = [](const std::string& name) { return !name.empty() && name != "00"; };
    if (!named(na) || !named(nb)) return false;
    // Numbers grow in length: "0199" comes before "01100".
    return nb.size() != na.size() ? nb.size() < na.size() : nb < na;
}

}  // namespace

std::string LateralNumberText(int option, std::int64_t k) {
    Prefixes p = SchemePrefixes(option);
    return std::string(k >= 1 && k <= 9 ? p.shortPrefix : p.longPrefix) + std::to_string(k);
}

std::vector<std::int32_t> LinesUpFromEnd(const NamingTables& t, std::int32_t p) {
    std::vector<std::int32_t> lines;
    for (std::int32_t j = t.paths[p].end; j != 0; j = t.links[j][kMainUp]) {
        if (static_cast<std::int32_t>(lines.size()) > t.n) ThrowLinkLoop(j);
        lines.push_back(j);
    }
    return lines;
}

std::vector<NewLateralBlock> NameLateralsByLevel(NamingTables& t, int option,
                                                 const std::vector<LateralBlock>& blocks) {
    std::vector<NewLateralBlock> inserted;
    const std::int32_t pathCount = t.PathCount();
    auto ready = [&t](std::int32_t line) -> std::int32_t* {
        std::int32_t p = LateralOf(t, line);
        return p ? &t.paths[p].mark : nullptr;
    };
    auto setReady = [&](std::int32_t line) {
        if (std::int32_t* r = ready(line)) *r = 1;
    };

    for (std::int32_t i = 1; i <= t.n; ++i) {
        if (std::int32_t* r = ready(i)) *r = 0;
        t.links[i][kState] = 0;
        t.latNames[i] = "00";
    }

    // Names the engineer set in lateral blocks.
    for (const LateralBlock& b : blocks) {
        for (std::int32_t a : b.lines) {
            if (a < 1 || a > t.n) continue;
            std::int32_t p = LateralOf(t, a);
            std::int32_t h = p ? t.paths[p].head : a;
            for (std::int32_t line : {a, h}) {
                t.links[line][kState] = 3;
                t.links[line][kLevel] = 1;
                t.GiveColour(line, 1);
            }
            t.latNames[a] = b.name;
            setReady(a);
        }
    }

    // At least six level passes, and on while a lateral met on the way
    // still waits for its level: a branch deeper than the passes would keep
    // "00" on all but its end line and split the paths. Each level adds at
    // least one line, so the number of lines bounds the passes.
    const int levels = std::max(t.maxColour, 6);
    auto waiting = [&](int level) {
        for (std::int32_t p = 1; p <= pathCount; ++p) {
            const std::int32_t e = t.paths[p].end;
            if (e >= 1 && e <= t.n && t.paths[p].mark == 1 && t.links[e][kState] == 2 && t.links[e][kLevel] > level)
                return true;
        }
        return false;
    };
    std::int64_t mainCounter = 0;
    for (int level = 1; level <= levels || (level <= t.n + 2 && waiting(level - 1)); ++level) {
        for (std::int32_t p = 1; p <= pathCount; ++p) {
            const std::int32_t e = t.paths[p].end, h = t.paths[p].head;
            if (e < 1 || e > t.n) continue;
            if (level == 1 && t.links[e][kDown] == 0) {
                if (t.links[e][kState] == 0) {
                    ++mainCounter;
                    std::string name = LateralNumberText(option, mainCounter);
                    t.latNames[e] = name;
                    t.latNames[h] = name;
                    inserted.push_back({e, name});
                }
                t.links[e][kState] = 3;
                t.links[e][kLevel] = 1;
                t.links[h][kLevel] = 1;
                t.paths[p].mark = 1;
            }
            std::int32_t* r = ready(e);
            if (!r || *r != 1 || t.links[e][kLevel] != level) continue;
            const std::string base = t.latNames[e];
            std::int64_t side = 0;
            std::int32_t steps = 0;
            for (std::int32_t j = e; j != 0; j = t.links[j][kMainUp]) {
                if (++steps > t.n) ThrowLinkLoop(j);
                t.latNames[j] = base;
                t.GiveColour(j, std::min(level, kHighestColour));
                t.links[j][kLevel] = level;
                t.links[j][kState] = 1;
                std::int32_t further[2] = {t.links[j][kUp4], t.links[j][kUp5]};
                if (NamedTheOtherWay(t, further[0], further[1])) std::swap(further[0], further[1]);
                for (int slot = 0; slot < 2; ++slot) {
                    const std::int32_t u = further[slot];
                    if (u < 1 || t.links[u][kState] != 0) continue;
                    const int joined = level + 1 + slot;
                    t.links[u][kLevel] = joined;
                    t.GiveColour(u, std::min(joined, kHighestColour));
                    t.links[u][kState] = 2;
                    ++side;
                    t.latNames[u] = base + LateralNumberText(option, side);
                    setReady(u);
                }
            }
        }
    }
    return inserted;
}

namespace {

// The positions p..pathCount of the lateral table with, for any range, the
// position the exchange sort would pick there: the greatest head name, and
// of equal names the last position (the sort scans from the bottom up and
// takes only a greater name). A tree of winners answers each step in a
// logarithmic number of comparisons instead of a scan of the rest.
class GreatestHead {
public:
    explicit GreatestHead(const NamingTables& t) : t_(t), size_(1) {
        const std::int32_t count = t.PathCount();
        while (size_ < count + 1) size_ *= 2;
        tree_.assign(2 * size_, 0);
        for (std::int32_t p = 1; p <= count; ++p) tree_[size_ + p] = p;
        for (std::int32_t k = size_ - 1; k >= 1; --k) tree_[k] = Better(tree_[2 * k], tree_[2 * k + 1]);
    }

    // Position p's head changed.
    void Renew(std::int32_t p) {
        for (std::int32_t k = (size_ + p) / 2; k >= 1; k /= 2) tree_[k] = Better(tree_[2 * k], tree_[2 * k + 1]);
    }

    // The winner among positions first..last.
    std::int32_t Among(std::int32_t first, std::int32_t last) const {
        std::int32_t best = 0;
        for (std::int32_t lo = size_ + first, hi = size_ + last + 1; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1) best = Better(best, tree_[lo++]);
            if (hi & 1) best = Better(best, tree_[--hi]);
        }
        return best;
    }

private:
    const std::string& Name(std::int32_t p) const { return t_.latNames[t_.paths[p].head]; }
    // 0 stands for no position.
    std::int32_t Better(std::int32_t a, std::int32_t b) const {
        if (a == 0 || b == 0) return a + b;
        const int c = Name(a).compare(Name(b));
        if (c != 0) return c > 0 ? a : b;
        return std::max(a, b);
    }

    const NamingTables& t_;
    std::int32_t size_;
    std::vector<std::int32_t> tree_;
};

}  // namespace

std::vector<std::string> SortLaterals(NamingTables& t) {
    std::vector<std::string> logged;
    const std::int32_t pathCount = t.PathCount();
    auto headName = [&t](std::int32_t p) -> const std::string& { return t.latNames[t.paths[p].head]; };
    GreatestHead greatest(t);
    logged.reserve(pathCount);
    for (std::int32_t p = 1; p <= pathCount; ++p) {
        // The exchange sort swaps only for a greater name than p's own.
        const std::int32_t found = greatest.Among(p, pathCount);
        if (found != p && headName(found) > headName(p)) {
            std::swap(t.paths[p].head, t.paths[found].head);
            std::swap(t.paths[p].end, t.paths[found].end);
            greatest.Renew(p);
            greatest.Renew(found);
        }
        logged.push_back(headName(p));
    }
    return logged;
}

void NameFamilies(NamingTables& t) {
    const std::int32_t pathCount = t.PathCount();
    for (std::int32_t i = 1; i <= t.n; ++i) {
        if (t.links[i][kDown] != 0) continue;
        const std::string pre = t.latNames[i];
        std::int64_t member = 0;
        for (std::int32_t p = 1; p <= pathCount; ++p) {
            const std::string& endName = t.latNames[t.paths[p].end];
            if (endName.compare(0, pre.size(), pre) != 0) continue;
            ++member;
            const std::string name = pre + "-" + std::to_string(member);
            for (std::int32_t j : LinesUpFromEnd(t, p)) t.latNames[j] = name;
        }
    }
}

std::vector<std::int32_t> NameByLNumbers(NamingTables& t) {
    std::vector<std::int32_t> renamed;
    const std::int32_t pathCount = t.PathCount();
    if (pathCount == 0) return renamed;
    std::string pre = t.latNames[t.paths[pathCount].head];
    std::int64_t c = 1;
    for (std::int32_t p = pathCount; p >= 1; --p) {
        const std::int32_t e = t.paths[p].end;
        if (t.latNames[e] != pre) {
            ++c;
            pre = t.latNames[e];
        }
        const std::string name = "L" + std::to_string(c);
        for (std::int32_t j : LinesUpFromEnd(t, p)) {
            t.latNames[j] = name;
            renamed.push_back(j);
        }
    }
    return renamed;
}

}  // namespace talvo::capture
