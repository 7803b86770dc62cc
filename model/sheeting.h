#pragma once
// Division of the designed paths into longitudinal-profile sheets: the
// paths are laid one after another along consecutive profile positions (one
// line per position, each path from its end line up to its head line) and
// the sequence is cut into bands of limited length, one or two per sheet.

#include <cstdint>
#include <functional>
#include <string_view>

#include "model/project_data.h"

namespace talvo::model {

// The custom sheet length the window accepts (metres); the band capacity
// of the custom size is the stored length held to this range.
inline constexpr double kMinCustomLength = 300;
inline constexpr double kMaxCustomLength = 8000;
inline constexpr double kDefaultCustomLength = 2000;
double CustomCapacity(double storedLength);

// The sheet size option that the profile window ticks in its sheet frame
// (0 "700m", 1 " 1400m", 2 "300m", 3 custom): the sheet-option row's, which
// only the window writes. Every division and every plot takes it from
// there, so that no command lays sheets of another length than the window
// shows. A value the window never writes is shown, and taken, as "700m".
std::int16_t SheetFormat(const model::ProjectData& data);

// Rebuilds SheetList, SheetCount, LineLink.PosLine by position,
// LineResult.Sheet and columns 3 to 5 of the path table. `message` receives
// "Error in sheetting" once per path left without a position. SheetList
// holds only sheets with lines (entry 0 all zeros when there are none) and
// SheetCount counts them.
void AssignSheets(model::ProjectData& data, std::int16_t mode,
                  const std::function<void(std::string_view)>& message);

// The last profile position of the listed sheets; 0 without sheets. Each
// path lays its own run of positions, and a line that several paths share
// stands at a position of each: the positions may outnumber the lines.
std::int32_t LastPosition(const model::ProjectData& data);
// The line at profile position p; 0 where no listed sheet holds p (the
// links beyond the last position keep lines of an earlier division).
std::int32_t LineAtPosition(const model::ProjectData& data, std::int64_t p);

// The sheets find their lines through the links' profile positions: a run
// that joins the lines anew drops them (SheetList empty, SheetCount 0) until
// it divides the network again, so that no window shows a sheet whose
// positions hold no line.
void DropSheets(model::ProjectData& data);

}  // namespace talvo::model
