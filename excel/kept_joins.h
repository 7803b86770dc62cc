#pragma once
// The joins of the loaded network, kept through a synchronisation. The
// records say which line ends meet at a manhole (the check joins ends that
// lie within 0.1 of each other, as the drawing's lines do); a surveyor's
// sheet gives each end a point of its own, moved by the survey. Taken as
// they stand, such points would part lines the drawing joins, or join lines
// it keeps apart, and the check would design another network with other
// flows. So the sheet's points are taken manhole by manhole: where the
// points a manhole's ends take agree (within 0.1), the ends the sheet gave
// no point follow them; where they lie apart, or would meet the ends of
// another manhole, every end there keeps the point it held. The lines stay
// joined as drawn, and the log names each manhole whose points were not
// taken (with how far apart they lie) and each end that followed.

#include <cstdint>
#include <vector>

#include "cad/report/reporter.h"
#include "excel/sheet_notes.h"
#include "model/project_data.h"

namespace talvo::excel {

class KeptJoins {
public:
    // Which ends of a line the sheet gave a point (either coordinate).
    static constexpr std::uint8_t kStartGiven = 1, kEndGiven = 2;

    // The manholes as the records hold them before the sheet's rows are
    // copied: the loaded lines' ends and the ends of other packages' lines
    // (which stay where they are).
    explicit KeptJoins(const model::ProjectData& d);

    // After the rows are copied into the records: `given[j]` (j from 1)
    // says which ends of line j the sheet gave. Moves the records' end
    // points so that the ends meet as they met before.
    void Keep(model::ProjectData& d, const std::vector<std::uint8_t>& given);

    void Log(cad::Reporter& reporter) const;

private:
    struct Point {
        double x = 0, y = 0;
    };
    enum class State { Untouched, Taken, Apart, Meets };
    struct Node {
        std::vector<std::int32_t> ends;   // end ids, rising
        State state = State::Untouched;
        double gap = 0;                    // Apart: how far apart the sheet's points lie
        std::int32_t other = -1;           // Meets: the node whose ends they would meet
    };

    std::int32_t Line(std::int32_t end) const { return end / 2 + 1; }
    bool Start(std::int32_t end) const { return end % 2 == 0; }
    bool Outside(std::int32_t end) const { return end >= 2 * lines_; }
    bool Given(const std::vector<std::uint8_t>& given, std::int32_t end) const {
        return !Outside(end) && (given[static_cast<std::size_t>(Line(end))] & (Start(end) ? kStartGiven : kEndGiven));
    }
    Point PointOf(const model::ProjectData& d, std::int32_t end) const;
    void Place(model::ProjectData& d, std::int32_t end, Point p) const;
    void TakeOrPart(model::ProjectData& d, Node& node, const std::vector<std::uint8_t>& given);
    // Nodes whose points would meet another node's ends go back to theirs;
    // true when one did.
    bool PartMeetingNodes(model::ProjectData& d);
    void Revert(model::ProjectData& d, Node& node) const;
    std::string ManholeName(const model::ProjectData& d, const Node& node) const;
    std::string LinesOf(const model::ProjectData& d, const Node& node) const;

    std::int32_t lines_ = 0;
    std::vector<Point> held_;         // by end id: the point before the sheet
    std::vector<std::int32_t> node_;  // by end id: its node
    std::vector<Node> nodes_;
    LogList parted_, followed_;
};

}  // namespace talvo::excel
