#include "capture/orientation.h"

#include <cmath>

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

namespace talvo::capture {
namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;

struct FakeLine {
    Point3 a, e;
    std::int32_t number = -1;  // -1: same as position; 0: no link data
    std::string downName = "0";
};

struct Marker {
    Point3 at;
    int code;
};

// The network on plain data, searched by plain geometry.
class FakeNetwork : public OrientationNetwork {
public:
    explicit FakeNetwork(std::vector<FakeLine> lines) : lines_(std::move(lines)) {}
    std::int32_t LineCount() const override { return static_cast<std::int32_t>(lines_.size()); }
    Point3 StartPoint(std::int32_t k) const override { return at(k).a; }
    Point3 EndPoint(std::int32_t k) const override { return at(k).e; }
    void SetPoints(std::int32_t k, const Point3& s, const Point3& e) override {
        at(k).a = s;
        at(k).e = e;
    }
    double Length(std::int32_t k) const override {
        const FakeLine& l = at(k);
        return std::sqrt(std::pow(l.e.x - l.a.x, 2) + std::pow(l.e.y - l.a.y, 2) + std::pow(l.e.z - l.a.z, 2));
    }
    std::string LineName(std::int32_t k) const override { return "line " + std::to_string(k); }
    std::int32_t LinkNumber(std::int32_t k) const override { return at(k).number < 0 ? k : at(k).number; }
    std::vector<std::int32_t> LinesThrough(const Point3& p) override { return LinesInWindow(p, p); }
    std::vector<std::int32_t> LinesInWindow(const Point3& lo, const Point3& hi) override {
        bg::model::box<BgPoint> box(BgPoint(lo.x, lo.y), BgPoint(hi.x, hi.y));
        std::vector<std::int32_t> out;
        for (std::int32_t k = 1; k <= LineCount(); ++k) {
            bg::model::segment<BgPoint> s(BgPoint(at(k).a.x, at(k).a.y), BgPoint(at(k).e.x, at(k).e.y));
            if (bg::intersects(s, box)) out.push_back(k);
        }
        return out;
    }
    void SetDownstreamName(std::int32_t k, const std::string& name) override { at(k).downName = name; }
    void MarkError(const Point3& p, int code, const std::string&) override { markers.push_back({p, code}); }
    void Log(const std::string& text) override { log.push_back(text); }
    void Status(const std::string&) override {}
    void Progress(int) override {}
    bool EscPressed() override { return ++polls >= escAt && escAt > 0; }

    FakeLine& at(std::int32_t k) { return lines_[k - 1]; }
    const FakeLine& at(std::int32_t k) const { return lines_[k - 1]; }
    std::vector<Marker> markers;
    std::vector<std::string> log;
    int polls = 0, escAt = 0;

private:
    std::vector<FakeLine> lines_;
};

bool Same(const Point3& p, double x, double y) { return std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9; }

TEST(Orientation, TurnsANetworkDrawnAgainstTheFlow) {
    // Outlet at (0,0); every line is drawn from downstream to upstream, the
    // junction ends slightly apart within the tolerance.
    FakeNetwork net({{{0, 0, 5}, {10, 0, 6}},
                     {{10.05, 0.03, 6}, {20, 0, 7}},
                     {{10, 0, 6}, {10, 10, 8}}});
    OrientResult r;
    OrientTowardsOutlets(net, {{{0, 0, 5}, {"OUT1"}}}, r);
    ASSERT_EQ(r.outcome, OrientOutcome::Done);
    EXPECT_TRUE(Same(net.at(1).a, 10, 0) && Same(net.at(1).e, 0, 0));
    EXPECT_EQ(net.at(1).e.z, 5);  // the outlet's own point, Z included
    // Upstream lines end exactly on the junction (the start of line 1).
    EXPECT_TRUE(Same(net.at(2).a, 20, 0) && Same(net.at(2).e, 10, 0));
    EXPECT_TRUE(Same(net.at(3).a, 10, 10) && Same(net.at(3).e, 10, 0));
    EXPECT_EQ(net.at(1).downName, "OUT1");
    EXPECT_EQ(net.at(2).downName, "0");
    EXPECT_TRUE(net.markers.empty());
    EXPECT_EQ(net.log.front(), "Endblock count = 1");
    EXPECT_EQ(net.log[1], "Endblock X=  0 Y= 0");
}

TEST(Orientation, TwoOutletsAndTheFaultsAtThem) {
    // Outlet A at (0,0) with lines 1 and 2 ending there; outlet B at (100,0)
    // on line 3, which also reaches outlet C; outlet D has no line; line 4
    // hangs free; line 5 touches nothing but lies in "TEMP" (no link data).
    FakeNetwork net(std::vector<FakeLine>{{{-10, 0, 0}, {0, 0, 0}},
                     {{0, 0, 0}, {0, -10, 0}},
                     {{100, 0, 0}, {110, 0, 0}},
                     {{50, 50, 0}, {60, 50, 0}},
                     FakeLine{{-10, 0, 0}, {0, 0, 0}, 0, "0"}});
    OrientResult r;
    OrientTowardsOutlets(net,
                         {{{0, 0, 0}, {}}, {{100, 0, 0}, {}}, {{110, 0, 0}, {}}, {{500, 500, 0}, {}}}, r);
    ASSERT_EQ(r.outcome, OrientOutcome::Done);
    EXPECT_TRUE(Same(net.at(2).a, 0, -10) && Same(net.at(2).e, 0, 0));  // turned onto outlet A
    std::vector<int> codes;
    for (const Marker& m : net.markers) codes.push_back(m.code);
    // Line 3 met twice (at C), outlet D empty, lines 4 and 5 never reached.
    EXPECT_EQ(codes, (std::vector<int>{4, 4, 1, 1}));
    EXPECT_TRUE(Same(net.markers[0].at, 110, 0));
    EXPECT_TRUE(Same(net.markers[1].at, 500, 500));
    EXPECT_TRUE(Same(net.markers[2].at, 60, 50));
    // Each unconnected line named in the log, at the end its marker marks.
    std::vector<std::string> unconnected;
    for (const std::string& l : net.log)
        if (l.rfind("Net Connection Error #1", 0) == 0) unconnected.push_back(l);
    EXPECT_EQ(unconnected, (std::vector<std::string>{"Net Connection Error #1: line 4 at its end (60.00, 50.00)",
                                                     "Net Connection Error #1: line 5 at its end (0.00, 0.00)"}));
}

TEST(Orientation, WithoutAnOutletNothingIsWalked) {
    FakeNetwork net(std::vector<FakeLine>{FakeLine{{0, 0, 0}, {10, 0, 0}}});
    OrientResult r;
    OrientTowardsOutlets(net, {}, r);
    EXPECT_EQ(r.outcome, OrientOutcome::NoOutlet);
    EXPECT_TRUE(net.markers.empty());
    OrientTowardsOutlets(net, {{{77, 77, 0}, {}}}, r);
    EXPECT_EQ(r.outcome, OrientOutcome::NoOutlet);
    ASSERT_EQ(net.markers.size(), 1u);
    EXPECT_EQ(net.markers[0].code, 4);
}

TEST(Orientation, ALoopLineDrainsTheWayItsGroundFalls) {
    // Two outlet lines meet at the outlet (0,0); line 3 joins their starts
    // and is reached first from line 1. Where the ground rises towards line
    // 1, the second reach (from line 2) offers a positive fall reserve where
    // the first gave a negative one, and the line is turned to drain into line 2.
    struct Case {
        double zWest, zEast;
        bool drainsWest;
    };
    for (const Case c : {Case{0, 10, true}, Case{10, 0, false}}) {
        FakeNetwork net(std::vector<FakeLine>{{{10, 0, 0}, {0, 0, 0}},
                                              {{-10, 0, 0}, {0, 0, 0}},
                                              {{-10, 5, c.zWest}, {10, 5, c.zEast}},
                                              {{10, 5, c.zEast}, {10, 0, 0}},
                                              {{-10, 5, c.zWest}, {-10, 0, 0}}});
        // Lines 4 and 5 keep line 3's ends clear of the outlet lines; their
        // starts carry the ground of the junctions, which snapping keeps.
        OrientResult r;
        OrientTowardsOutlets(net, {{{0, 0, 0}, {}}}, r);
        ASSERT_EQ(r.outcome, OrientOutcome::Done);
        if (c.drainsWest) {
            EXPECT_TRUE(Same(net.at(3).a, 10, 5) && Same(net.at(3).e, -10, 5)) << net.at(3).a.x << "," << net.at(3).a.y << " " << net.at(3).e.x << "," << net.at(3).e.y;
        } else {
            EXPECT_TRUE(Same(net.at(3).a, -10, 5) && Same(net.at(3).e, 10, 5));
        }
        EXPECT_TRUE(net.markers.empty());
    }
}

TEST(Orientation, EscWhenALineIsReachedAgainEndsTheWalk) {
    FakeNetwork net(std::vector<FakeLine>{{{10, 0, 0}, {0, 0, 0}}, {{-10, 0, 0}, {0, 0, 0}},
                                          {{-10, 0, 0}, {10, 0, 10}}});
    net.escAt = 1;
    OrientResult r;
    OrientTowardsOutlets(net, {{{0, 0, 0}, {}}}, r);
    EXPECT_EQ(r.outcome, OrientOutcome::Cancelled);
    EXPECT_TRUE(net.markers.empty());  // the final check did not run
}

}  // namespace
}  // namespace talvo::capture

namespace talvo::capture {
namespace {

TEST(Orientation, FallAndReserveRounding) {
    // 100 m falling from 10.5 to 10.0: slope 0.005, fall 0.3, reserve 0.
    EXPECT_NEAR(FirstReachFall(0.5, 100), 0.3, 1e-5);
    EXPECT_EQ(CappedReserve(0 + FirstReachFall(0.5, 100)), 0);
    const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {5.2f, 4}, {-2.5f, -2}};
    for (const auto& [sum, reserve] : cases) EXPECT_EQ(CappedReserve(sum), reserve) << sum;
}

}  // namespace
}  // namespace talvo::capture
