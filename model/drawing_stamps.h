#pragma once
// The two stamps the program keeps with a drawing: the date of the last
// result write (dictionary "Lastdate", XRecord "projecttag") and which
// command named the manholes last (dictionary "mhname", XRecord
// "brimatag"). A drawing of a release with dictionaries keeps each as that
// XRecord, its entries under group code 2. An R12 drawing has no objects
// to keep them in, but its entities hold XData: there each stamp is a data
// group of the project marker named after the dictionary, the key first
// and then the entries as texts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/procedures/drawing_stamp.h"
#include "cad/report/reporter.h"

namespace talvo::model {

struct StampPlace {
    std::string_view dictionary;
    std::string_view key;
};

inline constexpr StampPlace kLastSetStamp{cad::kStampDictionary, cad::kStampRecord};
inline constexpr StampPlace kNamingStamp{"mhname", "brimatag"};

// Whether the drawing's release has dictionaries (every release but R12).
bool HoldsDictionaries(const cad::CadDoc& doc);

// Makes sure the stamp has its place: the dictionary and an empty XRecord
// (cad::EnsureDictionaryRecord). An R12 drawing needs nothing made.
// Failures pass to the caller.
void EnsureStamp(cad::CadDoc& doc, StampPlace place);

// The stamp's entries as texts; none when it holds no data or is missing.
std::vector<std::string> ReadStamp(cad::CadDoc& doc, StampPlace place);

// Makes sure the last-set stamp has its place and logs "Last Set date : "
// with its first entry when it holds one. Failures pass to the caller.
void ReportLastSetDate(cad::CadDoc& doc, cad::Reporter& reporter);

// Writes the entries, replacing what the stamp held. In an R12 drawing
// every project marker takes them; false when it has none, and nothing is
// written. Other failures pass to the caller.
bool WriteStamp(cad::CadDoc& doc, StampPlace place, const std::vector<std::string>& entries);

// "this R12 drawing has no project marker (...)", for the log line of a
// command whose stamp WriteStamp could not keep.
std::string NoMarkerForStamps();

// The last-set stamp of a result write: the date and time cut as
// cad::StampText cuts them. False as WriteStamp.
bool StampLastSet(cad::CadDoc& doc, const std::function<std::string()>& now = cad::GeneralDateNow);

}  // namespace talvo::model
