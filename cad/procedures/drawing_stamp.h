#pragma once
// Named-dictionary records and the stamp of the last result write: the
// XRecord "projecttag" of the dictionary "Lastdate" holds, after each write,
// one text (group code 2): the date and the hour and minutes of the write.

#include <functional>
#include <string>
#include <string_view>

#include "cad/cad_doc.h"

namespace talvo::cad {

inline constexpr std::string_view kStampDictionary = "Lastdate";
inline constexpr std::string_view kStampRecord = "projecttag";

// Makes sure the dictionary and its XRecord exist; a new XRecord is empty
// and an existing one keeps its data. Failures pass to the caller.
void EnsureDictionaryRecord(CadDoc& doc, std::string_view dictName, std::string_view key);

// The current date and time in the general date form: the date, a blank,
// then the time ("2026-12-14 09:05:00").
std::string GeneralDateNow();

// The stamp cut of a general date text: its first (position of the first
// blank, from 1) + 5 characters, so the date, the blank and hh:mm; with a
// one-digit hour the separator after the minutes comes along ("9:05:").
// A text without a blank gives its first 5 characters.
std::string StampText(std::string_view generalDate);

// Writes the stamp. KeyNotFound passes to the caller when the dictionary or
// the XRecord is missing (Start makes both).
void StampLastDate(CadDoc& doc, const std::function<std::string()>& now = GeneralDateNow);

}  // namespace talvo::cad
