#pragma once
// A surveyor's end points for a designed network, for the tests of the
// synchronisation by coordinates: each manhole surveyed once (every line end
// there given the same point), or each pipe end surveyed apart, moved by
// 0.05 to 0.3 from where the records hold it; some lines not surveyed.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "model/project_data.h"

namespace talvo::testing {

using SurveyPoint = std::pair<double, double>;

// Lines inside the network (a line above and one below, no side branch
// in), none next to another of them: each end of such a line meets
// surveyed lines. The records must hold the links of a design.
inline std::set<std::int32_t> InteriorLines(const model::ProjectData& d, std::size_t count) {
    std::set<std::int32_t> picked;
    for (std::int32_t j = 1; j <= d.LineCount && picked.size() < count; ++j) {
        const model::LineLink& l = d.LineLinks[static_cast<std::size_t>(j)];
        if (l.Up < 1 || l.Down < 1 || l.Up2 > 0 || j % 3 != 0) continue;
        bool nextToPicked = false;
        for (const std::int32_t p : picked) {
            const model::LineLink& q = d.LineLinks[static_cast<std::size_t>(p)];
            nextToPicked = nextToPicked || p == l.Up || p == l.Down || q.Up == j || q.Down == j || q.Down == l.Down;
        }
        if (!nextToPicked) picked.insert(j);
    }
    return picked;
}

// The surveyed end points (X1, Y1, X2, Y2) of every line but those of
// `notSurveyed`, by line; single-precision values, as a record keeps them.
inline std::map<std::int32_t, std::array<float, 4>> SurveyEndPoints(const model::ProjectData& d, bool endsApart,
                                                                      const std::set<std::int32_t>& notSurveyed) {
    std::mt19937 rng(endsApart ? 23 : 17);
    std::uniform_real_distribution<double> radius(0.05, 0.3), angle(0, 2 * M_PI);
    std::map<SurveyPoint, SurveyPoint> manholes;
    const auto moved = [&](float x, float y) {
        const double r = radius(rng), a = angle(rng);
        const SurveyPoint survey{x + r * std::cos(a), y + r * std::sin(a)};
        if (endsApart) return survey;
        return manholes.try_emplace({x, y}, survey).first->second;
    };
    std::map<std::int32_t, std::array<float, 4>> points;
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        if (notSurveyed.count(j)) continue;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        const SurveyPoint up = moved(s.X1, s.Y1), down = moved(s.X2, s.Y2);
        points[j] = {static_cast<float>(up.first), static_cast<float>(up.second), static_cast<float>(down.first),
                     static_cast<float>(down.second)};
    }
    return points;
}

}  // namespace talvo::testing
