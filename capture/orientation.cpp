/*
 * Turns the lines of a network so that each one reached ends towards an outlet, and reports those
 * no outlet reaches. Lines at the outlets seed a queue; the walk takes each queued line's start as
 * a junction, turns and snaps the lines meeting there, and queues the new ones. Path length and a
 * capped fall reserve are carried upstream, and they decide whether a line met a second time is
 * attached to the other junction instead. Lines, markers and log are handled through net, the
 * outcome through result.
 */
#include "capture/orientation.h"

#include "common/format.h"
#include "common/rounding.h"
#include "model/network_line_name.h"

#include <algorithm>
#include <cmath>

namespace talvo::capture {

namespace {

constexpr float kFirstReachGrade = 0.002f;
constexpr float kSecondReachGrade = 0.003f;
constexpr int kReserveCap = 4;

std::string WholeNumberText(double v) {
    try {
        return common::FormatNumber(v, 0);
    } catch (const common::OverflowError&) {
        return " 0";  // a coordinate beyond 32 bits is only logged
    }
}

// A zero length gives slope 0 instead of a division by zero.
float SlopeOver(double rise, double length) { return length > 0 ? static_cast<float>(rise / length) : 0.0f; }

struct Tables {
    // Tables are indexed by link number from 1, hence n + 1. All entries start at zero, which is
    // also what lines at an outlet keep as their starting values.
    explicit Tables(std::int32_t n) : pathLength(n + 1), fall(n + 1), reserve(n + 1) {}
    std::vector<float> pathLength;
    std::vector<float> fall;
    std::vector<std::int16_t> reserve;
};

}  // namespace

// Rounds to a whole number, halves to even, and holds the result between -32768 and 4: 2.5 gives
// 2, 3.5 gives 4, 7.3 gives 4.
std::int16_t CappedReserve(float sum) {
    double r = common::RoundHalfEven(static_cast<double>(sum));
    // Written as a negated comparison so that NaN enters the branch too and becomes 0; the cast
    // below would be undefined for it.
    if (!(r <= kReserveCap)) r = std::isnan(r) ? 0 : kReserveCap;
    if (r < -32768) r = -32768;
    return static_cast<std::int16_t>(r);
}

// Fall left over after the grade is used up along the length. A rise of 1.0 over 100 gives (0.01 -
// 0.002) * 100 = 0.8; a line flatter than the grade gives a negative value.
float FirstReachFall(double rise, double length) {
    return (SlopeOver(rise, length) - kFirstReachGrade) * static_cast<float>(length);
}

void OrientTowardsOutlets(OrientationNetwork& net, const std::vector<Outlet>& outlets,
                          OrientResult& result) {
    const std::int32_t n = net.LineCount();
    result.outcome = OrientOutcome::Done;
    result.reached.assign(n + 1, 0);
    Tables t(n);
    std::vector<std::int32_t> queue;
    queue.reserve(n);
    auto valid = [n](std::int32_t k) { return k >= 1 && k <= n; };

    // Outlet pass.
    net.Log("Endblock count = " + std::to_string(outlets.size()));
    for (const Outlet& b : outlets) {
        const Point3 p = b.at;
        // Kept up to date through all passes, so that the caller still has the last place worked
        // on if the run ends early.
        result.lastPoint = p;
        net.Log("Endblock X= " + WholeNumberText(p.x) + " Y=" + WholeNumberText(p.y));
        std::vector<std::int32_t> found = net.LinesThrough(p);
        if (found.empty()) {
            net.MarkError(p, 4, "Endpoint Error #4");
            continue;
        }
        for (std::int32_t line : found) {
            // A line that starts at the outlet is turned, so that its end lies exactly on the
            // outlet point.
            if (Coincide(net.StartPoint(line), p)) net.SetPoints(line, net.EndPoint(line), p);
            for (const std::string& name : b.manholeNames) net.SetDownstreamName(line, name);
            std::int32_t k = net.LinkNumber(line);
            if (!valid(k)) continue;  // a line without link data has no number
            if (!result.reached[k]) {
                result.reached[k] = 1;
                queue.push_back(k);
            } else {
                // The line was already taken, for example by an outlet at its other end. It is
                // marked and not queued twice.
                net.MarkError(p, 4, "Endpoint Error #4");
            }
        }
    }
    if (queue.empty()) {
        // Returns before the final check, so a drawing without a usable outlet does not get an
        // error marker on every line.
        result.outcome = OrientOutcome::NoOutlet;
        return;
    }

    // Walk upstream; the queue grows as lines are placed, each line enters once.
    net.Progress(0);
    net.Status("Net Define");
    net.Log("Net Define");
    // Indexing rather than iterators lets the loop pick up entries appended while it runs. Each
    // line is queued once at most, so the walk ends even where the network has loops.
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::int32_t c = queue[q];
        const Point3 s = net.StartPoint(c);
        const Point3 low{s.x - kJunctionWindow, s.y - kJunctionWindow, s.z};
        const Point3 high{s.x + kJunctionWindow, s.y + kJunctionWindow, s.z};
        std::vector<std::int32_t> found = net.LinesInWindow(low, high);
        // The window only preselects; Coincide below decides whether a line really has an end at
        // the junction.
        for (std::int32_t line : found) {
            net.Progress(static_cast<int>(100.0 * static_cast<double>(q + 1) / n));
            Point3 a = net.StartPoint(line), e = net.EndPoint(line);
            result.lastPoint = a;
            if (Coincide(a, s)) {
                std::int32_t k = net.LinkNumber(line);
                // Only lines not yet reached are turned here. A reached line already has its
                // direction and is turned further down only if the new route wins.
                if (valid(k) && k != c && !result.reached[k]) {
                    net.SetPoints(line, e, a);
                    a = net.StartPoint(line);
                    e = net.EndPoint(line);
                }
            }
            const bool endAtJunction = Coincide(e, s), startAtJunction = Coincide(a, s);
            if (!endAtJunction && !startAtJunction) continue;
            const std::int32_t k = net.LinkNumber(line);
            // Line c starts at this junction and so can turn up in its own search.
            if (!valid(k) || k == c) continue;
            if (!result.reached[k]) {
                result.reached[k] = 1;
                queue.push_back(k);
                // Snaps the end onto the junction point; the length is read afterwards so that it
                // matches the moved line.
                net.SetPoints(line, a, s);
                const double len = net.Length(line);
                t.pathLength[k] = t.pathLength[c] + static_cast<float>(len);
                t.fall[k] = FirstReachFall(a.z - e.z, len);
                t.reserve[k] = CappedReserve(static_cast<float>(t.reserve[c]) + t.fall[k]);
                continue;
            }
            // Reached a second time: the line closes a loop.
            if (net.EscPressed()) {
                result.outcome = OrientOutcome::Cancelled;
                return;
            }
            const double len = net.Length(line);
            // The rise is taken from the junction to the line's far end, whichever way the line is
            // drawn at present.
            const float slope = endAtJunction ? SlopeOver(a.z - e.z, len) : SlopeOver(e.z - a.z, len);
            const float f = (slope - kSecondReachGrade) * static_cast<float>(len);
            const float viaC = static_cast<float>(t.reserve[c]) + f;
            // The new route must be both shorter and richer in reserve to replace the old one.
            const bool shorterAndRicher =
                t.pathLength[k] > t.pathLength[c] + static_cast<float>(len) && viaC > t.reserve[k];
            // A positive reserve also wins over a negative one whatever the path length. With -2
            // stored and 1.4 via c, the line changes over and its reserve becomes 1.
            const bool rescuesNegative = viaC > 0 && t.reserve[k] < 0;
            if (!shorterAndRicher && !rescuesNegative) continue;
            t.fall[k] = f;
            // Turned only after the route has won, so a rejected line keeps its direction.
            if (startAtJunction) {
                net.SetPoints(line, e, a);
                a = net.StartPoint(line);
                e = net.EndPoint(line);
            }
            net.SetPoints(line, a, s);
            t.reserve[k] = CappedReserve(static_cast<float>(t.reserve[c]) + t.fall[k]);
            t.pathLength[k] = t.pathLength[c] + static_cast<float>(net.Length(line));
        }
    }

    // Lines no walk reached are not connected to an outlet.
    net.Progress(0);
    net.Status("Check Sewer");
    for (std::int32_t j = 1; j <= n; ++j) {
        const Point3 a = net.StartPoint(j);
        result.lastPoint = a;
        if (!result.reached[j]) {
            const Point3 end = net.EndPoint(j);
            net.MarkError(end, 1, "Net Connection Error #1");
            // The marker's own log line says neither which line nor where.
            net.Log("Net Connection Error #1: " + net.LineName(j) + " at its end " + model::PlanPointText(end));
        }
    }
}

}  // namespace talvo::capture
