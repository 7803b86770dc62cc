#pragma once
// Orientation of the network towards its outlets: a breadth-first walk
// upstream from the outlet blocks that turns every line to flow into the line
// it was reached from and snaps its end onto the junction. Where a loop lets
// a line drain two ways, path length and ground fall decide.
//
// The walk runs over an abstract network so that it can be tested on plain
// data and run on a drawing through the same code.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/geometry.h"

namespace talvo::capture {

// The network as the orientation sees it. Lines are identified by their
// number K (1..LineCount()), their position in the network selection.
class OrientationNetwork {
public:
    virtual ~OrientationNetwork() = default;
    virtual std::int32_t LineCount() const = 0;
    virtual Point3 StartPoint(std::int32_t line) const = 0;
    virtual Point3 EndPoint(std::int32_t line) const = 0;
    virtual void SetPoints(std::int32_t line, const Point3& start, const Point3& end) = 0;
    virtual double Length(std::int32_t line) const = 0;
    // How the log names the line ("line 12 (A12-A13)").
    virtual std::string LineName(std::int32_t line) const = 0;
    // Item 1 of the line's link data; 0 when it carries none or the value
    // names no line of this network.
    virtual std::int32_t LinkNumber(std::int32_t line) const = 0;
    // Sewer-layer lines that touch the point, in selection order.
    virtual std::vector<std::int32_t> LinesThrough(const Point3& p) = 0;
    // Sewer-layer lines with a part inside or on the square window.
    virtual std::vector<std::int32_t> LinesInWindow(const Point3& low, const Point3& high) = 0;
    // Writes the downstream manhole name (design data item 2).
    virtual void SetDownstreamName(std::int32_t line, const std::string& name) = 0;
    virtual void MarkError(const Point3& at, int code, const std::string& message) = 0;
    virtual void Log(const std::string& text) = 0;
    virtual void Status(const std::string& text) = 0;
    virtual void Progress(int percent) = 0;  // also shown in the percent panel
    virtual bool EscPressed() = 0;
};

struct Outlet {
    Point3 at;                                 // insertion point of the "Endblock"
    std::vector<std::string> manholeNames;     // texts of its "Mh Name" attributes
};

enum class OrientOutcome { Done, NoOutlet, Cancelled };

struct OrientResult {
    OrientOutcome outcome = OrientOutcome::Done;
    std::vector<std::uint8_t> reached;  // by line number, [0] unused
    Point3 lastPoint;                   // where a failure marker belongs
};

// Half the side of the square searched around a junction.
inline constexpr double kJunctionWindow = 0.5;

// The fall a line offers when first reached: (slope - 0.002) x length, in
// single precision; `rise` is its start's Z minus its end's.
float FirstReachFall(double rise, double length);
// A fall reserve summed along a path: rounded to whole (halves to even),
// never above 4.
std::int16_t CappedReserve(float sum);

// Fills result as it goes, so that after an exception from the network the
// caller still knows the last point read.
void OrientTowardsOutlets(OrientationNetwork& net, const std::vector<Outlet>& outlets,
                          OrientResult& result);

}  // namespace talvo::capture
