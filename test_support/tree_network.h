#pragma once
// Tree networks built directly as records, for tests and the Solve
// benchmark: branches grown upstream from one outlet, 5 to 25 lines of 30 to
// 80 m each, side branches at about one manhole in three, ground rising
// 0.2 % to 1.5 % upstream, 0.01 to 0.05 ha per line, lateral names per
// branch and a unique name per manhole.

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <unordered_set>

#include "model/project_data.h"

namespace talvo::engine::testing {

struct TreeOptions {
    int lines = 1000;
    unsigned seed = 1;
    // Sprinkle option codes, inflows, canals and drops over the lines.
    bool varied = false;
    // Factor on every line's own area: a large network keeps its trunk
    // within the diameter table with a smaller one.
    double areaScale = 1;
    // Share of the head lines left without area, as Set Area leaves a head
    // line that no catchment reaches: their design flow is 0.
    double headsWithoutArea = 0;
};

inline std::string Base36(long v, char prefix) {
    std::string s;
    do {
        s.insert(s.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36]);
        v /= 36;
    } while (v > 0);
    return prefix + s;
}

inline void GenerateTreeNetwork(model::ProjectData& d, const TreeOptions& o) {
    struct Node {
        double x = 0, y = 0, ground = 0;
        double heading = 0;   // direction away from the outlet
        int branch = 0;
        int lengthLeft = 0;   // lines still to grow on this branch
    };
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    d.AllocateLines(o.lines, o.lines);
    d.SolveMode = "D";
    const float dias[] = {200, 250, 300, 350, 400, 450, 500, 600, 700, 800,
                          900, 1000, 1200, 1400, 1600, 1800, 2000, 2400, 2800, 3200};
    d.DiaCount = 20;
    for (int k = 1; k <= 20; ++k) {
        auto& r = d.DiaTable[static_cast<std::size_t>(k)];
        r.Dia = dias[k - 1];
        r.MinSlope = static_cast<float>(std::max(0.0005, 0.8 / dias[k - 1]));
        r.N = 0.013f;
        r.MaxHD = 0.8f;
        r.MaxVel = 3;
        r.BaseDepth = 2;
    }
    d.CanalCount = 3;
    for (int k = 1; k <= 3; ++k) {
        auto& c = d.CanalTable[static_cast<std::size_t>(k)];
        c.BedWidth = static_cast<float>(k);
        c.MinSlope = 0.0005f;
        c.MaxVel = 3;
        c.N = 0.02f;
        c.MaxHB = 1.5f;
        c.FreeBoard = 0.3f;
        c.MinDepth = 1;
        c.BaseDepth = 1;
    }
    auto& p = d.Settings;
    p.CValue = 0.3;
    p.AreaCoef = 1;
    p.InletTime = 10;
    p.IntensityFormula = 0;
    p.Rain1 = {2, 5, 1500, -0.7, 0, 60, 1200, -0.65, 0};
    p.Rain2 = {10, 5, 2200, -0.7, 0, 60, 1800, -0.65, 0};
    p.NVariable = "N";
    for (int k = 1; k <= 5; ++k) p.DepthFactors[static_cast<std::size_t>(k)] = 1;
    p.WaterFactor = 1;

    std::unordered_set<long long> used;
    auto key = [](double x, double y) { return static_cast<long long>(x) * 4000003LL + static_cast<long long>(y); };
    std::deque<Node> tips;
    tips.push_back({0, 0, 100, 0, 0, 20});
    used.insert(key(0, 0));
    int branches = 1;
    int lines = 0;
    while (lines < o.lines && !tips.empty()) {
        Node down = tips.front();
        tips.pop_front();
        if (down.lengthLeft <= 0) continue;
        Node up = down;
        bool placed = false;
        for (int attempt = 0; attempt < 20 && !placed; ++attempt) {
            const double heading = down.heading + (unit(rng) - 0.5) * (0.6 + attempt * 0.2);
            const double len = 30 + 50 * unit(rng);
            up.x = std::round(down.x + len * std::cos(heading));
            up.y = std::round(down.y + len * std::sin(heading));
            up.heading = heading;
            placed = used.insert(key(up.x, up.y)).second;
        }
        if (!placed) continue;
        const double len = std::round(std::hypot(up.x - down.x, up.y - down.y));
        up.ground = down.ground + len * (0.002 + 0.013 * unit(rng));
        up.lengthLeft = down.lengthLeft - 1;
        const int i = ++lines;
        auto& s = d.SewerLines[static_cast<std::size_t>(i)];
        s.X1 = static_cast<float>(up.x);
        s.Y1 = static_cast<float>(up.y);
        s.X2 = static_cast<float>(down.x);
        s.Y2 = static_cast<float>(down.y);
        s.Len = static_cast<float>(len);
        s.GrUp = static_cast<float>(up.ground);
        s.GrDown = static_cast<float>(down.ground);
        s.AreaSub = static_cast<float>((0.01 + 0.04 * unit(rng)) * o.areaScale);
        s.Status = "";
        s.Conduit = "";
        s.St1 = Base36(i, 'M');
        s.St2 = "";
        s.LatName = Base36(up.branch, 'L');
        s.Mindep = 1.2f;
        if (o.varied) {
            const double r = unit(rng);
            if (r < 0.05) s.Status = "S";
            else if (r < 0.08) s.Status = "L";
            else if (r < 0.10) s.Status = "N0.015";
            else if (r < 0.12) s.Status = "T15";
            else if (r < 0.14) s.Status = "D";
            if (unit(rng) < 0.05) s.QaddSub = static_cast<float>(10 * unit(rng));
            if (unit(rng) < 0.1) s.Period = 10;
            if (up.lengthLeft == 0 && unit(rng) < 0.5) {
                s.Conduit = "R1";
                s.Drop = 0.5f;
            }
            s.Slope = static_cast<float>(0.003 * unit(rng));
            s.Dia = unit(rng) < 0.5 ? 300 : 0;
        }
        tips.push_back(up);
        // Up to two side branches at a manhole (three lines in at most).
        for (int side = 0; side < 2; ++side) {
            if (unit(rng) < 0.17) {
                Node b = up;
                b.branch = branches++;
                b.heading = up.heading + (side == 0 ? 1.2 : -1.2);
                b.lengthLeft = 5 + static_cast<int>(20 * unit(rng));
                tips.push_back(b);
            }
        }
        if (tips.empty() || (lines < o.lines && tips.size() < 2 && up.lengthLeft <= 0)) {
            Node b = up;
            b.branch = branches++;
            b.lengthLeft = 25;
            tips.push_back(b);
        }
    }
    d.LineCount = lines;
    if (o.headsWithoutArea > 0) {
        std::unordered_set<long long> downstreamEnds;
        for (int i = 1; i <= lines; ++i) {
            const auto& s = d.SewerLines[static_cast<std::size_t>(i)];
            downstreamEnds.insert(key(s.X2, s.Y2));
        }
        for (int i = 1; i <= lines; ++i) {
            auto& s = d.SewerLines[static_cast<std::size_t>(i)];
            if (!downstreamEnds.count(key(s.X1, s.Y1)) && unit(rng) < o.headsWithoutArea) s.AreaSub = 0;
        }
    }
}

}  // namespace talvo::engine::testing
