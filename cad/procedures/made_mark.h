#pragma once
// The mark on what a command of this program draws: an XData group of the
// application "TALVOMADE" whose item 1 names what made the entity (a
// command, or a kind of profile output). A later run erases or replaces its
// own work by it and never the engineer's entities that share a layer or a
// block name. Drawings keep the group as written here, so its form stays.
// A label drawn for one network line carries that line's handle as item 2
// (a handle item, which a drawing program keeps pointing at the line), so
// that the label is the line's wherever the engineer moves it.

#include <cstdint>
#include <string_view>

#include "cad/entities/entity.h"
#include "cad/xdata.h"

namespace talvo::cad {

inline constexpr std::string_view kMadeApp = "TALVOMADE";

// The group written on what `maker` made: (1001 "TALVOMADE", 1000 maker),
// and (1005 handle) when made for the entity of handle `owner`.
XDataList MadeMark(std::string_view maker, std::uint64_t owner = 0);
// Puts the mark on an entity (replacing a mark it had).
void WriteMadeMark(Entity& e, std::string_view maker, std::uint64_t owner = 0);
// The handle of the entity the marked item was made for; 0 when it names
// none (made before marks named one, or for no entity).
std::uint64_t MadeMarkOwner(const Record& r);

// True when the record carries the mark; with a maker, the mark of that
// maker. Application and maker compare without regard to case, as the
// drawing host compares names.
bool HasMadeMark(const Record& r, std::string_view maker = {});
bool HasMadeMark(const Entity& e, std::string_view maker = {});

}  // namespace talvo::cad
