/*
 * Gives network lines the names of their upstream and downstream manholes under one of two plans.
 * Options 10 to 13 start at each block, take a base number or prefix from its text and walk the
 * paths of the lines there upward, marking side branches to be walked after. Options 14 to 16
 * leave the blocks aside and number the lines group by group, a group being the paths whose end
 * lines have lateral names that begin alike. Both plans keep their progress in the marks of the
 * path table and change the caller's names in place.
 */
#include "capture/manhole_naming.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "capture/lateral_naming.h"
#include "common/leading_number.h"
#include "common/text.h"

namespace talvo::capture {

// %.15g turns to exponent form from 1e15 up and below 0.0001, so such values are printed again
// with 15 decimals and stripped of trailing zeros. 0.00001 is first 1e-05, then 0.000010000000000,
// and is returned as 0.00001.
std::string ShortNumberText(double v) {
    if (v == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    if (s.find('e') == std::string::npos) return s;
    std::snprintf(buf, sizeof buf, "%.15f", v);  // plain form for large or tiny values
    s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        // For 1e15 the stripping stops at the point, which keeps the zeros before it; only the
        // bare point is left to remove.
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

std::string ManholeSchemeBlock(int option) {
    switch (option) {
        case 10: case 12: return "Endblock";
        case 11: case 13: return "Latblock";
        default: return {};
    }
}

// The tag test in name_network.cpp compares this result with the literal MHNAME to accept a second
// spelling, so the two texts have to change together.
std::string ManholeSchemeTag(int option) {
    switch (option) {
        case 10: case 12: return "MHNAME";
        case 11: case 13: return "LATRALNAME";
        default: return {};
    }
}

std::vector<std::string> NameManholes(NamingTables& t, int option, const std::vector<ManholeBlock>& blocks,
                                      const std::vector<std::string>& lateralNames,
                                      std::vector<ManholeNames>& names) {
    std::vector<std::string> messages;
    const std::int32_t pathCount = t.PathCount();
    // A mark of 1 means waiting to be walked under options 10 to 13 but already named under 14 to
    // 16; either way the table has to start from 0.
    for (LateralRow& row : t.paths) row.mark = 0;
    auto pathOf = [&t, pathCount](std::int32_t line) -> std::int32_t {
        if (line < 1 || line > t.n) return 0;
        std::int32_t p = t.links[line][kPath];
        return (p >= 1 && p <= pathCount) ? p : 0;
    };
    double counter = 0;
    std::string prefix;
    auto nameOf = [&]() { return prefix + ShortNumberText(counter); };

    if (option >= 10 && option <= 13) {
        const bool prefixScheme = option >= 12;
        std::optional<std::string> value;
        // The marked paths, beside their marks: a pass visits them in
        // ascending order as a scan of the whole table would, a mark set
        // behind the pass waiting for the next one.
        std::set<std::int32_t> marked;
        auto mark = [&](std::int32_t p, std::int32_t m) {
            t.paths[p].mark = m;
            if (m == 1) marked.insert(p);
            else marked.erase(p);
        };
        for (const ManholeBlock& b : blocks) {
            if (b.value) value = b.value;
            if (!prefixScheme) {
                double base = value ? common::ReadLeadingNumber(*value) : 0;
                // Without a usable number the count goes on 100 past where the last block left it:
                // after 103 this block starts at 203.
                if (base != 0) counter = base;
                else counter += 100;
                value.reset();
            } else {
                // Unlike above, the value is kept from block to block, so a block without one goes
                // on under the last prefix.
                if (value) {
                    if (common::ToUpper(*value) == "END") *value = "Mh";
                    prefix = common::Trim(*value);
                }
                counter += 100;
            }
            // A further line ending at the same outlet ends in that same
            // manhole and takes its name (two lines would otherwise leave one
            // manhole under two names); its upstream manholes get fresh
            // numbers. Elsewhere the numbering runs on without gaps.
            std::string outletName;
            for (std::int32_t line : b.lines) {
                std::int32_t start = pathOf(line);
                if (!start) continue;
                mark(start, 1);
                // Passes while a branch is still marked: each names at least
                // one path, so the number of lines bounds them.
                for (std::int32_t pass = 0; !marked.empty() && pass <= t.n; ++pass) {
                    for (auto it = marked.begin(); it != marked.end();) {
                        const std::int32_t p = *it;
                        const bool atOutlet = p == start && t.paths[p].end == line && t.links[line][kDown] == 0;
                        const bool sameOutlet = atOutlet && !outletName.empty();
                        for (std::int32_t j : LinesUpFromEnd(t, p)) {
                            if (std::int32_t own = pathOf(j)) mark(own, 0);
                            names[j].down = sameOutlet && j == line ? outletName : nameOf();
                            if (atOutlet && j == line && outletName.empty()) outletName = names[j].down;
                            // Raised between the two names, so that a line's upstream manhole is
                            // the downstream one of the next line up the path: 100 and 101, then
                            // 101 and 102. If the count stands at 103 when a second line at that
                            // outlet is reached, it gets 100 and 104.
                            counter += 1;
                            names[j].up = nameOf();
                            for (int c : {kUp4, kUp5})
                                if (std::int32_t side = pathOf(t.links[j][c])) mark(side, 1);
                        }
                        // Erasing p from the set makes the iterator invalid, so the next path is
                        // looked up by number.
                        it = marked.upper_bound(p);
                    }
                }
            }
        }
        return messages;
    }

    if (option >= 14 && option <= 16) {
        // The lateral name 10203 falls into group 102, 1020 or 10203 under options 14, 15 and 16.
        const std::size_t keyLength = static_cast<std::size_t>(option - 11);  // 3, 4, 5
        auto keyOf = [&](std::int32_t p) {
            const std::int32_t e = t.paths[p].end;
            if (e < 1 || e >= static_cast<std::int32_t>(lateralNames.size())) return std::string();
            return lateralNames[e].substr(0, keyLength);
        };
        std::string group;
        for (std::int32_t j = 1; j <= pathCount; ++j) {
            if (t.paths[j].mark != 1 && keyOf(j) != group) {
                messages.push_back(group);
                group = keyOf(j);
                counter = 0;
            }
            // The paths of a group need not lie together, so the whole table is scanned and the
            // count runs on from path to path: 102-1, 102-2. Downstream names stay as the caller
            // passed them.
            for (std::int32_t p = 1; p <= pathCount; ++p) {
                if (t.paths[p].mark == 1 || keyOf(p) != group) continue;
                t.paths[p].mark = 1;
                for (std::int32_t line : LinesUpFromEnd(t, p)) {
                    counter += 1;
                    names[line].up = group + "-" + ShortNumberText(counter);
                }
            }
        }
    }
    return messages;
}

}  // namespace talvo::capture
