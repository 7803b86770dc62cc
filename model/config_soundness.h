#pragma once
// What the program writes into the records of "talvo.cfg" and of profile
// configuration files, field by field, so that a record holding anything
// else (random bytes, another program's file) is named and replaced rather
// than drawn with. The profile row editor checks an edited row against the
// same rules before it writes it, so that no record this program writes is
// ever refused when read back.

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace talvo::model {

// Colours of the palette a row may hold: 0 (by block) to 256 (by layer).
inline constexpr double kLastPaletteColour = 256;
// Text heights of a row, in sheet units.
inline constexpr double kMaxRowTextHeight = 100;
// Places, spacings and lengths of a row, in sheet units: far beyond any
// sheet (the longest custom sheet is 8000).
inline constexpr double kMaxRowPlace = 1e6;
// Text rotations, in degrees.
inline constexpr double kMaxRowRotation = 360;
// The zoom bar's steps, kept by the zoom presets (row 25).
inline constexpr double kMaxZoomStep = 100;
// The key plan's scale choices (row 27's colour), and what a new file holds.
inline constexpr int kLastKeyPlanScale = 5;
inline constexpr float kNewFileKeyPlanScale = 100;

// Why profile row r (0..27) holds what this program never writes there,
// naming the field and its value ("the colour 300 is not a colour of the
// palette (a whole number 0 to 256)"); empty when it holds nothing else.
// A row that holds nothing at all is sound here: it is a row zeroed or
// never written, which ReplaceEmptyProfileRows deals with.
std::string ProfileRowFault(const ProfileRow& row, int r);
inline bool ProfileRowIsSound(const ProfileRow& row, int r) { return ProfileRowFault(row, r).empty(); }

// Rows first..last that are not sound take the default rows (the sheet
// options row takes zeros, as a new file holds it); their numbers, rising.
std::vector<std::int32_t> ReplaceUnsoundProfileRows(ProfileRows& rows, int first, int last);

// Whether a column-set entry names a field of the output window's list
// (1 to 72, 105 to 120); 0 is no column, and no field is below 0.
bool ColumnSetFieldKnown(int field);
// Why column-set row j (0..20, record 40 + j) holds what this program never
// writes there; empty when sound. Row 0 holds the divider flag (0 or 1) and
// the lines per page (0 or above 10); rows 1..20 hold for tables 1..6 a
// known field or 0. The reserved tables 7..11 are carried as they are.
std::string ColumnSetRowFault(const OutputConfig& config, int j);
// Column-set rows 0..20 that are not sound take their default rows; their
// numbers, rising.
std::vector<std::int32_t> ReplaceUnsoundColumnSetRows(OutputConfig& config);

}  // namespace talvo::model
