#pragma once
// The working tables of one naming command (Set-lateral, By Len, Mhname):
// the link table by line address, the lateral names, the line colours and
// the lateral (path) table. They live for one command.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvo::capture {

// Columns of a link table row; index 0 unused.
enum LinkColumn : int {
    kAddress = 1,
    kDown = 2,
    kMainUp = 3,
    kUp4 = 4,
    kUp5 = 5,
    kUp6 = 6,
    kLevel = 7,
    kPath = 8,   // path number; mode 2 first keeps the longest length here
    kState = 9,  // link data item 9 as read; the lateral naming keeps its state here
};
using LinkRow = std::array<std::int32_t, 10>;

struct LateralRow {
    std::int32_t head = 0;
    std::int32_t end = 0;
    std::int32_t mark = 0;  // ready flag of the lateral naming, mark of the manhole naming
};

struct NamingTables {
    std::int32_t n = 0;
    std::vector<LinkRow> links;            // 0..n, row 0 all zero
    std::vector<std::string> latNames;     // 0..n, design data item 8
    std::vector<std::string> walkNames;    // 0..n, link data item 8 as read: an earlier level walk's name
    std::vector<int> colours;              // 0..n, colour number of each line
    // 0..n, 1 where the naming gave the line its colour: that colour then
    // replaces whatever the line shows, a true colour included.
    std::vector<std::uint8_t> given;
    int maxColour = 0;                     // highest colour before any recolouring
    std::vector<LateralRow> paths;         // 0..pathCount, row 0 unused
    void GiveColour(std::int32_t line, int colour) {
        colours[line] = colour;
        given[line] = 1;
    }
    std::int32_t PathCount() const { return paths.empty() ? 0 : static_cast<std::int32_t>(paths.size() - 1); }

    void Resize(std::int32_t lines) {
        n = lines;
        links.assign(lines + 1, LinkRow{});
        latNames.assign(lines + 1, std::string());
        walkNames.assign(lines + 1, std::string());
        colours.assign(lines + 1, 0);
        given.assign(lines + 1, 0);
        paths.assign(1, LateralRow{});
        maxColour = 0;
    }
};

// The links of the drawing lead round in a circle, so a walk along them would
// never end. The message names the line where the walk gave up.
class LinkLoopError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void ThrowLinkLoop(std::int32_t at);

// Checks that every link of rows 1..n names a line of 0..n; returns the
// first faulty line's address, or 0.
std::int32_t FindBadLink(const NamingTables& t);

}  // namespace talvo::capture
