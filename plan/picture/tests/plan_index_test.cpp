// The index of a run of items finds what a tree of the boxes as they are
// (in double precision) finds, though it keeps them rounded to singles, and
// whether its tree is built at once or when a query first needs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "plan/picture/plan_index.h"

namespace talvo::picture {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// The tree the index stood for before: exact boxes, finite ones only.
std::vector<std::uint32_t> Exact(const std::vector<PlanBox>& boxes, std::size_t first, const PlanBox& q) {
    using Point = bg::model::point<double, 2, bg::cs::cartesian>;
    using Box = bg::model::box<Point>;
    using Value = std::pair<Box, std::uint32_t>;
    std::vector<Value> values;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PlanBox& b = boxes[i];
        if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY))
            values.emplace_back(Box(Point(b.minX, b.minY), Point(b.maxX, b.maxY)), std::uint32_t(i));
    }
    const bgi::rtree<Value, bgi::rstar<16>> tree(values.begin(), values.end());
    std::vector<Value> hits;
    tree.query(bgi::intersects(Box(Point(q.minX, q.minY), Point(q.maxX, q.maxY))), std::back_inserter(hits));
    std::vector<std::uint32_t> out;
    for (const Value& v : hits) out.push_back(std::uint32_t(first + v.second));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PlanIndex, FindsWhatATreeOfTheExactBoxesFinds) {
    // Places where single precision is coarse (survey coordinates), fine
    // (near the origin) or gone (beyond its range).
    struct Place {
        const char* name;
        double x, y, size;
    };
    const Place places[] = {
        {"origin", 0, 0, 10},         {"survey", 512345.678, 4123456.789, 3},
        {"tiny", 0.1, -0.3, 1e-7},    {"far", 1e35, -2e36, 1e34},
        {"huge", -1e300, 1e300, 1e299},
    };
    std::mt19937 random(41);
    for (const Place& place : places) {
        std::uniform_real_distribution<double> along(-place.size, place.size);
        std::vector<PlanBox> boxes;
        for (int i = 0; i < 600; ++i) {
            const double x = place.x + along(random), y = place.y + along(random);
            const double w = i % 3 == 0 ? 0 : std::abs(along(random)) / 50;
            const double h = i % 5 == 0 ? 0 : std::abs(along(random)) / 50;
            boxes.push_back({x, y, x + w, y + h});
        }
        // Boxes that touch the queries' edges to the last bit, and boxes
        // that cannot be indexed.
        boxes.push_back({place.x, place.y, place.x, place.y});
        boxes.push_back({INFINITY, INFINITY, -INFINITY, -INFINITY});
        boxes.push_back({NAN, 0, 0, 0});
        const std::size_t first = 17;
        std::vector<PlanBox> all(first, PlanBox{});   // items of the runs before
        all.insert(all.end(), boxes.begin(), boxes.end());
        const PlanIndex index(boxes, first);

        std::vector<PlanBox> queries;
        for (int q = 0; q < 200; ++q) {
            const double x = place.x + along(random), y = place.y + along(random);
            const double s = std::abs(along(random)) / (q % 2 ? 4 : 400);
            queries.push_back({x - s, y - s, x + s, y + s});
        }
        for (std::size_t k = 0; k < 40; ++k) {   // a box's own corners
            const PlanBox& b = boxes[k];
            queries.push_back({b.maxX, b.maxY, b.maxX + place.size, b.maxY + place.size});
            queries.push_back({std::nextafter(b.maxX, INFINITY), b.minY, b.maxX + place.size, b.maxY});
            queries.push_back({b.minX - place.size, b.minY, std::nextafter(b.minX, -INFINITY), b.maxY});
        }
        queries.push_back({place.x, place.y, place.x, place.y});
        queries.push_back({-INFINITY, -INFINITY, INFINITY, INFINITY});
        queries.push_back({-1e308, -1e308, 1e308, 1e308});
        queries.push_back({NAN, NAN, NAN, NAN});
        // The span of the boxes, and boxes beside it on each side.
        PlanBox span{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const PlanBox& b : boxes)
            if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY))
                span = {std::min(span.minX, b.minX), std::min(span.minY, b.minY), std::max(span.maxX, b.maxX),
                        std::max(span.maxY, b.maxY)};
        const double d = place.size;
        const std::vector<PlanBox> wholeOrNone = {
            span,
            {span.minX - d, span.minY - d, span.maxX + d, span.maxY + d},
            {span.maxX + d / 2, span.minY, span.maxX + d, span.maxY},
            {span.minX - d, span.minY, span.minX - d / 2, span.maxY},
            {span.minX, span.maxY + d / 2, span.maxX, span.maxY + d},
            {span.minX, span.minY - d, span.maxX, span.minY - d / 2},
            {-INFINITY, -INFINITY, INFINITY, INFINITY},
        };
        queries.insert(queries.end(), wholeOrNone.begin(), wholeOrNone.end());
        auto check = [&](const PlanIndex& index, const char* how) {
            std::size_t met = 0;
            for (std::size_t q = 0; q < queries.size(); ++q) {
                std::vector<std::uint32_t> found;
                index.Query(queries[q], all, found);
                EXPECT_EQ(found, Exact(boxes, first, queries[q])) << place.name << " " << how << " query " << q;
                met += found.size();
            }
            EXPECT_GT(met, 4 * boxes.size()) << place.name << " " << how;   // the queries do meet boxes
        };
        check(index, "built at once");
        // A deferred tree is built by the first query that takes in part of
        // the run, and finds what one built at once finds, before and after.
        const PlanIndex deferred(boxes, first, true);
        const PlanIndex deferredMoved(deferred, 0);
        for (std::size_t q = 0; q < wholeOrNone.size(); ++q) {
            std::vector<std::uint32_t> found;
            deferred.Query(wholeOrNone[q], all, found);
            EXPECT_EQ(found, Exact(boxes, first, wholeOrNone[q])) << place.name << " whole or none " << q;
        }
        EXPECT_FALSE(deferred.TreeBuilt()) << place.name;
        check(deferred, "deferred");
        // (Boxes beyond the singles' range are never in a tree.)
        EXPECT_EQ(deferred.TreeBuilt(), std::abs(place.x) < 1e30) << place.name;
        std::vector<std::uint32_t> seen;
        deferredMoved.Query(queries[0], boxes, seen);
        EXPECT_EQ(seen, Exact(boxes, 0, queries[0])) << place.name;
        // Taken over by a picture where the run starts elsewhere.
        const PlanIndex moved(index, 0);
        std::vector<std::uint32_t> found;
        moved.Query(queries[0], boxes, found);
        EXPECT_EQ(found, Exact(boxes, 0, queries[0])) << place.name;
    }
}

// A deferred tree is built from the boxes of its whole run: a query given
// fewer is refused and builds nothing, and the tree a later whole query
// builds finds what one built at once finds.
TEST(PlanIndex, ADeferredTreeIsNeverBuiltFromPartOfItsRun) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> along(0, 100);
    std::vector<PlanBox> all;
    for (int i = 0; i < 40; ++i) all.push_back({-1, -1, 0, 0});   // the run ahead
    const std::size_t first = all.size();
    std::vector<PlanBox> run;
    for (int i = 0; i < 500; ++i) {
        const double x = along(random), y = along(random);
        run.push_back({x, y, x + 0.5, y + 0.5});
    }
    all.insert(all.end(), run.begin(), run.end());
    const PlanIndex eager(run, first), deferred(run, first, true);
    const PlanBox part{10, 10, 30, 30};
    for (std::size_t shortBy : {std::size_t(1), std::size_t(250), run.size()}) {
        const std::span<const PlanBox> fewer(all.data(), all.size() - shortBy);
        std::vector<std::uint32_t> found;
        EXPECT_THROW(deferred.Query(part, fewer, found), std::invalid_argument) << shortBy;
        EXPECT_FALSE(deferred.TreeBuilt()) << shortBy;
    }
    // The whole run, or none of it, needs no tree and no boxes past the span.
    std::vector<std::uint32_t> none;
    deferred.Query({200, 200, 300, 300}, std::span<const PlanBox>(all.data(), first), none);
    EXPECT_TRUE(none.empty());
    for (const PlanBox& q : {part, PlanBox{-5, -5, 105, 105}, PlanBox{50, 0, 50.2, 100}}) {
        std::vector<std::uint32_t> a, b;
        eager.Query(q, all, a);
        deferred.Query(q, all, b);
        EXPECT_EQ(b, a);
        EXPECT_EQ(b, Exact(run, first, q));
    }
    EXPECT_TRUE(deferred.TreeBuilt());
}

}  // namespace
}  // namespace talvo::picture
