#pragma once
// A town whose trunk runs as pipes, then five reaches of open canal ("R1"),
// then a pipe culvert to the outlet, on ground falling 0.4 % towards the
// outlet, with the tables a new drawing gets. Every line starts 1.0 m deep
// but the first canal reach, 0.3 m. That reach enters 0.30 m wide and
// deep below the last pipe's crown, so its design makes it flatter and it
// ends 0.60 m wide: a check of the design sees only the final section.

#include <cstdint>
#include <string>

#include "test_support/engine_fixture.h"

namespace talvo::engine::testing {

struct CanalTown {
    std::int32_t lastPipe = 0;    // 713-712, 500 mm by design
    std::int32_t firstCanal = 0;  // 712-711
    std::int32_t culvert = 0;     // 707-706, to the outlet
};

// The diameter and canal tables of a new drawing: 200 to 400 mm by 50
// (minimum slope 0.004) and 500 to 1000 mm by 100 (0.002), y/D 0.7,
// 3 m/s, n 0.013; canals 0.30 to 1.80 m wide by 0.30, minimum slope
// 0.001, 3 m/s, depth ratio 1.0, n 0.014, height the width + 0.30, free
// board 0.30.
inline void UseNewDrawingTables(Project& p) {
    std::int32_t k = 0;
    for (int dia = 200; dia <= 400; dia += 50) p.SetDiaRow(++k, dia, 0.004, 0.013, 0.7, 3);
    for (int dia = 500; dia <= 1000; dia += 100) p.SetDiaRow(++k, dia, 0.002, 0.013, 0.7, 3);
    p.data.DiaCount = k;
    p.data.CanalCount = 6;
    for (std::int32_t c = 1; c <= 6; ++c) {
        model::CanalRow& r = p.data.CanalTable[static_cast<std::size_t>(c)];
        r = {};
        const double b = 0.3 * c;
        r.BedWidth = static_cast<float>(b);
        r.MinSlope = 0.001f;
        r.MaxVel = 3;
        r.MaxHB = 1;
        r.N = 0.014f;
        r.MinDepth = static_cast<float>(b + 0.3);
        r.FreeBoard = 0.3f;
        r.BaseDepth = 2;
    }
}

inline CanalTown BuildCanalTown(Project& p) {
    UseNewDrawingTables(p);
    CanalTown t;
    // Stations from the outlet upstream along x; ground 10.0 at the outlet.
    double x = 0;
    auto ground = [](double at) { return 10.0 + 0.004 * at; };
    auto reach = [&](int up, int down, double len, double area, const char* conduit) {
        const double x0 = x + len;
        const std::int32_t i = p.Add({x0, 0, x, 0, ground(x0), ground(x), area, "", conduit, std::to_string(up),
                                      std::to_string(down), conduit[0] == 'R' ? "CANAL" : "TRUNK"});
        p.Line(i).Mindep = 1.0f;
        x = x0;
        return i;
    };
    // Upstream from the outlet, so the numbers run against the flow.
    t.culvert = reach(707, 706, 60, 0.05, "");
    for (int m = 708; m <= 711; ++m) reach(m, m - 1, 115, 0.05, "R1");
    t.firstCanal = reach(712, 711, 115, 0.05, "R1");
    p.Line(t.firstCanal).Mindep = 0.3f;
    t.lastPipe = reach(713, 712, 80, 0.2, "");
    for (int m = 714; m <= 716; ++m) reach(m, m - 1, 80, 0.2, "");
    // A side line into 714.
    const double x714 = x - 160;
    const std::int32_t side =
        p.Add({x714, 120, x714, 0, ground(x714) + 0.5, ground(x714), 0.25, "", "", "720", "714", "SIDE"});
    p.Line(side).Mindep = 1.0f;
    return t;
}

}  // namespace talvo::engine::testing
