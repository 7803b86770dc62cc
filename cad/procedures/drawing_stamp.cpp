/*
 * Creates a named XRecord where it is missing and overwrites the stamp's with the current date,
 * cut to the minute.
 */
#include "cad/procedures/drawing_stamp.h"

#include <ctime>

#include "cad/cad_errors.h"

namespace talvo::cad {

void EnsureDictionaryRecord(CadDoc& doc, std::string_view dictName, std::string_view key) {
    if (auto dict = doc.Dictionaries().Find(dictName))
        if (dict->Find(key)) return;
    doc.Dictionaries().Add(dictName).AddXRecord(key);
}

std::string GeneralDateNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buf, n);
}

std::string StampText(std::string_view generalDate) {
    const std::size_t blank = generalDate.find(' ');
    // For "2026-12-14 09:05:00" the blank is at 10, so 11 + 5 = 16 characters remain: "2026-12-14
    // 09:05". Without a blank the sum is 0 + 5; substr stops at the end of a shorter text.
    const std::size_t length = (blank == std::string_view::npos ? 0 : blank + 1) + 5;
    return std::string(generalDate.substr(0, length));
}

void StampLastDate(CadDoc& doc, const std::function<std::string()>& now) {
    XRecord record = doc.Dictionaries().Item(kStampDictionary).Item(kStampRecord);
    record.SetXRecordData({2}, {XValue(StampText(now()))});
}

}  // namespace talvo::cad
