#include "bench/road/tree_town.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "attributes/catchment_blocks.h"
#include "cad/cad_app.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/procedures/standard_blocks.h"

namespace talvo::bench {
namespace {

constexpr double kOrigin = 1000;
// Lines a district holds at most: its trunk stays within the diameters a
// design offers.
constexpr int kDistrictLines = 1024;
// A tree's lines lie farther apart than the grid's and leave lattice cells
// empty: a smaller share of a catchment is paved, so that a line drains
// about what a grid town's line does.
constexpr double kPavedShare = 0.25;

enum Heading { kEast, kNorth, kWest, kSouth };
constexpr int kDi[] = {1, 0, -1, 0};
constexpr int kDj[] = {0, 1, 0, -1};

struct Sewer {
    int upI, upJ, downI, downJ;
};

// Lattice cells of one district, filled by a tree grown upstream from its
// outlet: tips wander off their heading now and then, spawn side branches,
// and when every tip is blocked a new branch starts at the first manhole
// with a free neighbour.
class District {
public:
    District(int i0, int j0, int size, unsigned seed) : i0_(i0), j0_(j0), size_(size), rng_(seed) {
        taken_.assign(static_cast<std::size_t>(size) * size, false);
    }

    // Grows `count` lines from the outlet at the district's west edge.
    void Grow(int count, std::vector<Sewer>& out) {
        const int oi = 0, oj = size_ / 2;
        Take(oi, oj);
        tips_.push_back({oi, oj, kEast, 20});
        int grown = 0;
        while (grown < count) {
            if (tips_.empty() && !Restart()) break;
            const Tip down = tips_.front();
            tips_.pop_front();
            if (down.left <= 0) continue;
            int heading = -1;
            for (int h : Choices(down.heading))
                if (Free(down.i + kDi[h], down.j + kDj[h])) {
                    heading = h;
                    break;
                }
            if (heading < 0) continue;
            const Tip up{down.i + kDi[heading], down.j + kDj[heading], heading, down.left - 1};
            Take(up.i, up.j);
            out.push_back({i0_ + up.i, j0_ + up.j, i0_ + down.i, j0_ + down.j});
            ++grown;
            tips_.push_back(up);
            // Up to two side branches at a manhole.
            for (int turn : {1, 3})
                if (unit_(rng_) < 0.17) tips_.push_back({up.i, up.j, (heading + turn) % 4, 5 + Below(21)});
        }
    }

private:
    struct Tip {
        int i, j, heading, left;
    };

    int Below(int n) { return static_cast<int>(unit_(rng_) * n) % n; }
    bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < size_ && j < size_; }
    bool Free(int i, int j) const { return Inside(i, j) && !taken_[static_cast<std::size_t>(j) * size_ + i]; }
    void Take(int i, int j) {
        taken_[static_cast<std::size_t>(j) * size_ + i] = true;
        nodes_.push_back({i, j});
    }

    // Straight on mostly, else a turn; never back.
    std::vector<int> Choices(int heading) {
        const int left = (heading + 1) % 4, right = (heading + 3) % 4;
        const double r = unit_(rng_);
        if (r < 0.7) return {heading, left, right};
        if (r < 0.85) return {left, heading, right};
        return {right, heading, left};
    }

    bool Restart() {
        for (; cursor_ < nodes_.size(); ++cursor_) {
            const auto [i, j] = nodes_[cursor_];
            for (int h = 0; h < 4; ++h)
                if (Free(i + kDi[h], j + kDj[h])) {
                    tips_.push_back({i, j, h, 5 + Below(21)});
                    return true;
                }
        }
        return false;
    }

    int i0_, j0_, size_;
    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit_{0, 1};
    std::vector<bool> taken_;
    std::vector<std::pair<int, int>> nodes_;  // in the order taken
    std::size_t cursor_ = 0;
    std::deque<Tip> tips_;
};

double Ground(double x, double y, double outletX, double outletY) {
    return 100 + 0.006 * std::hypot(x - outletX, y - outletY) + 0.3 * std::sin(x / 97) * std::cos(y / 131);
}

}  // namespace

TownCounts WriteTreeTown(const std::filesystem::path& path, int lines) {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    PrepareTownDrawing(doc);
    cad::Space space = doc.ModelSpace();
    TownCounts counts;

    // Square districts side by side, room for each one's lines and more.
    const int districts = std::max(1, (lines + kDistrictLines - 1) / kDistrictLines);
    const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(districts))));
    const int down = (districts + across - 1) / across;
    const int largest = (lines + districts - 1) / districts;
    const int size = static_cast<int>(std::ceil(std::sqrt(1.6 * (largest + 1))));

    // Streets 34 to 60 m apart, whole metres.
    std::mt19937 rng(7);
    Lattice at;
    for (int i = 0; i < across * size; ++i) at.x.push_back(at.x.empty() ? kOrigin : at.x.back() + 34 + rng() % 27);
    for (int j = 0; j < down * size; ++j) at.y.push_back(at.y.empty() ? kOrigin : at.y.back() + 34 + rng() % 27);

    std::vector<Sewer> sewers;
    std::vector<std::pair<int, int>> outlets;
    for (int d = 0; d < districts; ++d) {
        const int i0 = (d % across) * size, j0 = (d / across) * size;
        const int share = lines / districts + (d < lines % districts ? 1 : 0);
        District(i0, j0, size, 1 + d).Grow(share, sewers);
        outlets.push_back({i0, j0 + size / 2});
    }
    // Every district's outlet and its nearest, for the ground.
    std::vector<int> districtOf(at.x.size() * at.y.size(), -1);
    auto cell = [&](int i, int j) { return static_cast<std::size_t>(j) * at.x.size() + i; };
    for (std::size_t d = 0; d < outlets.size(); ++d) districtOf[cell(outlets[d].first, outlets[d].second)] = d;
    for (const Sewer& s : sewers) districtOf[cell(s.upI, s.upJ)] = districtOf[cell(s.downI, s.downJ)];

    int drawn = 0;
    for (const Sewer& s : sewers) {
        const cad::Point3 up{at.x[s.upI], at.y[s.upJ], 0}, dn{at.x[s.downI], at.y[s.downJ], 0};
        // Every seventh line is drawn against the flow, for Edit to turn.
        cad::Line l = (drawn % 7 == 3) ? space.AddLine(dn, up) : space.AddLine(up, dn);
        l.SetLayer("SEWER");
        ++drawn;
        Text(space, "M" + std::to_string(s.upJ) + "-" + std::to_string(s.upI), up.x, up.y, 1.5, "MH-TEXT");
        ++counts.manholeTexts;
    }
    counts.lines = drawn;
    for (std::size_t d = 0; d < outlets.size(); ++d) {
        cad::BlockReference outlet =
            space.InsertBlock({at.x[outlets[d].first], at.y[outlets[d].second], 0}, cad::kOutletBlock, 1, 1, 1, 0);
        outlet.SetLayer("SEWER");
        attributes::SetAttribute(outlet, "Mh Name", std::to_string(10000 * (d + 1)));
    }

    // Two spot heights within the search radius of each manhole, in
    // opposite quadrants, each farther than the radius from every other one.
    for (std::size_t j = 0; j < at.y.size(); ++j)
        for (std::size_t i = 0; i < at.x.size(); ++i) {
            const int d = districtOf[cell(static_cast<int>(i), static_cast<int>(j))];
            if (d < 0) continue;
            for (const double side : {1.0, -1.0}) {
                const double x = at.x[i] + side * 12, y = at.y[j] + side * 14;
                Text(space, Fixed(Ground(x, y, at.x[outlets[d].first], at.y[outlets[d].second]), 2), x, y, 1.2,
                     "ELEVATION");
                ++counts.spotHeights;
            }
        }

    // Catchments of about 3.6 by 2.5 lattice cells, outlined where a line
    // runs; a line's midpoint lies in the cell of its west or south end.
    const int columns = static_cast<int>(at.x.size()), rows = static_cast<int>(at.y.size());
    const std::vector<int> cx = Split(columns, static_cast<int>(std::lround(columns * 72.0 / 256)));
    const std::vector<int> cy = Split(rows, static_cast<int>(std::lround(rows * 51.0 / 128)));
    std::vector<int> cellColumn(columns), cellRow(rows);
    for (std::size_t k = 0; k + 1 < cx.size(); ++k)
        for (int i = cx[k]; i < cx[k + 1]; ++i) cellColumn[i] = static_cast<int>(k);
    for (std::size_t l = 0; l + 1 < cy.size(); ++l)
        for (int j = cy[l]; j < cy[l + 1]; ++j) cellRow[j] = static_cast<int>(l);
    const int bx = static_cast<int>(cx.size()) - 1;
    std::vector<bool> served(static_cast<std::size_t>(bx) * (cy.size() - 1), false);
    for (const Sewer& s : sewers)
        served[static_cast<std::size_t>(cellRow[std::min(s.upJ, s.downJ)]) * bx +
               cellColumn[std::min(s.upI, s.downI)]] = true;
    auto hasLine = [&](int k, int l) { return served[static_cast<std::size_t>(l) * bx + k]; };
    DrawCatchments(space, at, cx, cy, hasLine, kPavedShare, counts);
    // The package name sits inside the narrowest street spacing.
    DrawPackages(space, at, 24, 15);

    doc.SaveAs(path);
    return counts;
}

}  // namespace talvo::bench
