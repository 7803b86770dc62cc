/*
 * Every stamp operation branches on whether the drawing holds dictionaries. With them, a stamp
 * lives in one XRecord; without them, writing puts the same data group on every project marker and
 * reading takes the first marker whose group matches. Nothing is cached between calls, so each one
 * looks up the record or the markers again.
 */
#include "model/drawing_stamps.h"

#include <utility>

#include "cad/entities/text.h"
#include "common/text.h"
#include "model/command_helpers.h"
#include "model/project_marker.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

// The marker's group of the stamp: (1001 dictionary) (1000 key) and the entries.
bool IsStampGroup(const cad::XDataList& group, StampPlace place) {
    // The size test must come first, since index 1 is read next: a group holding just its
    // dictionary name has size 1 and is no match.
    return group.Size() >= 2 && group.values[1].IsText() &&
           common::SameName(common::Trim(group.values[1].AsText()), place.key);
}

}  // namespace

bool HoldsDictionaries(const cad::CadDoc& doc) { return doc.drawing().version != cad::DxfVersion::R12; }

void EnsureStamp(cad::CadDoc& doc, StampPlace place) {
    if (HoldsDictionaries(doc)) cad::EnsureDictionaryRecord(doc, place.dictionary, place.key);
}

std::vector<std::string> ReadStamp(cad::CadDoc& doc, StampPlace place) {
    std::vector<std::string> out;
    if (HoldsDictionaries(doc)) {
        const auto dict = doc.Dictionaries().Find(place.dictionary);
        const auto record = dict ? dict->Find(place.key) : std::nullopt;
        if (record)
            for (const cad::XValue& v : record->GetXRecordData().values) out.push_back(v.ToText());
        // Returns even when no record was found, so markers are not consulted in a drawing with
        // dictionaries.
        return out;
    }
    for (const cad::Entity& marker : ProjectMarkers(doc)) {
        const cad::XDataList group = marker.GetXData(place.dictionary);
        if (!IsStampGroup(group, place)) continue;
        for (std::size_t i = 2; i < group.Size(); ++i) out.push_back(group.values[i].ToText());
        // Without this stop, the copies WriteStamp leaves on several markers would be appended one
        // after another.
        break;
    }
    return out;
}

void ReportLastSetDate(cad::CadDoc& doc, cad::Reporter& reporter) {
    // This can add the dictionary and record to the drawing, although the caller asks just for a
    // report.
    EnsureStamp(doc, kLastSetStamp);
    const std::vector<std::string> stamp = ReadStamp(doc, kLastSetStamp);
    if (!stamp.empty()) reporter.LogMessage("Last Set date : " + stamp[0]);
}

bool WriteStamp(cad::CadDoc& doc, StampPlace place, const std::vector<std::string>& entries) {
    if (HoldsDictionaries(doc)) {
        cad::EnsureDictionaryRecord(doc, place.dictionary, place.key);
        std::vector<cad::XValue> values(entries.begin(), entries.end());
        doc.Dictionaries().Item(place.dictionary).Item(place.key).SetXRecordData(
            std::vector<int>(entries.size(), 2), values);
        return true;
    }
    std::vector<cad::Entity> markers = ProjectMarkers(doc);
    if (markers.empty()) return false;
    cad::XDataList group = XDataGroup(place.dictionary);
    // The key must directly follow the dictionary name: IsStampGroup expects it at index 1, and
    // ReadStamp takes entries from index 2.
    AddItem(group, kTextCode, cad::XValue(place.key));
    for (const std::string& entry : entries) AddItem(group, kTextCode, cad::XValue(entry));
    for (cad::Entity& marker : markers) marker.SetXData(group);
    return true;
}

std::string NoMarkerForStamps() {
    return "this R12 drawing has no project marker (the text \"" + std::string(kMarkerText) + "\" on layer \"" +
           std::string(kTableLayer) + "\")";
}

bool StampLastSet(cad::CadDoc& doc, const std::function<std::string()>& now) {
    if (!HoldsDictionaries(doc)) return WriteStamp(doc, kLastSetStamp, {cad::StampText(now())});
    cad::EnsureDictionaryRecord(doc, cad::kStampDictionary, cad::kStampRecord);
    cad::StampLastDate(doc, now);
    return true;
}

}  // namespace talvo::model
