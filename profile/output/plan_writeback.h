#pragma once
// SetDWG: the design values of the records back into the "SEWER" data of
// the plan's lines. Only lines whose entity still lies where the record
// says, and whose design differs from when the profile window opened (by
// its edits, or by Solve, Qsolve or a table meanwhile), are written; a
// failure part way leaves every line as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/command_context.h"

namespace talvo::profile::output {

inline constexpr std::string_view kLineDesignApp = "SEWER";

// The values a line's design data holds, as the records give them.
struct LineDesignValues {
    std::string st1, st2, status;     // 8, 8 and 7 characters, blank-padded
    float qadd = 0, dia = 0, slope = 0, mindep = 0, slopeIn = 0, invUp = 0;
    friend bool operator==(const LineDesignValues&, const LineDesignValues&) = default;
};
LineDesignValues DesignValuesOf(const model::SewerLine& line);

// What the profile started from: the values of every line when the profile
// window was opened. A line whose record still holds these has not changed
// since.
using DesignSnapshot = std::vector<LineDesignValues>;   // index = line number
DesignSnapshot TakeDesignSnapshot(const model::ProjectData& data);

struct WriteBackResult {
    std::int32_t written = 0;           // lines whose data changed
    std::int32_t created = 0;           // of them, lines that had no "SEWER" data yet
    std::int32_t unchanged = 0;         // matching lines whose design did not change
    std::vector<std::int32_t> moved;    // lines whose entity no longer lies at the record's ends
    std::vector<std::int32_t> missing;  // lines without an entity
    bool failed = false;                // nothing was kept
    std::string failure;
};

// MNUACAD_Click. With a snapshot, a line counts as changed when its record
// differs from it; without one (empty), when its record differs from its
// entity's data. A changed line without "SEWER" data is given a new group
// (items 4 to 8 and 13 as 0). Every other item and every type code stay.
// The snapshot, when given, is brought up to the values written.
// `beforeWrite` (tests) runs before each line is written and may throw.
WriteBackResult MnuAcadClick(model::CommandContext& ctx, DesignSnapshot* snapshot,
                             const std::function<void(std::int32_t line)>& beforeWrite = {});

}  // namespace talvo::profile::output
