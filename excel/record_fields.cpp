#include "excel/record_fields.h"

#include <algorithm>

#include "common/record_value.h"
#include "common/rounding.h"

namespace talvo::excel {

float model::SewerLine::*NumberField(int k) {
    using S = model::SewerLine;
    switch (k) {
    case kGrUp: return &S::GrUp;
    case kGrDown: return &S::GrDown;
    case kLength: return &S::Len;
    case kArea2: return &S::AreaSub;
    case kDia: return &S::Dia;
    case kSlope: return &S::Slope;
    case kInvUp: return &S::InvUp;
    case kInvDown: return &S::InvDown;
    case kX1: return &S::X1;
    case kY1: return &S::Y1;
    case kX2: return &S::X2;
    case kY2: return &S::Y2;
    default: return nullptr;
    }
}

std::string RecordName(std::string_view name) {
    const auto continuation = [&](std::size_t i) {
        return i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
    };
    const std::size_t bytes = std::min<std::size_t>(name.size(), 8);
    std::size_t cut = bytes;
    while (cut > 0 && bytes - cut < 3 && continuation(cut)) --cut;
    if (continuation(cut)) cut = bytes;   // not UTF-8: cut by bytes as before
    std::string s(name.substr(0, cut));
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return s;
}

bool SameFieldValue(int k, double a, double b) {
    switch (k) {
    case kArea2:
    case kDia:
    case kSlope: return common::SameRecordValue(a, b);
    default: return common::SameDistance(a, b);
    }
}

void CopyRow(const ImportRow& row, const FieldColumns& columns, model::SewerLine& s, bool keepUngiven) {
    for (int k = 0; k < kImportFieldCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!columns.taken[i] || (keepUngiven && !row.Given(k))) continue;
        if (k == kFrom) s.St1 = RecordName(row.from);
        else if (k == kTo) s.St2 = RecordName(row.to);
        else if (float model::SewerLine::*field = NumberField(k)) {
            const float value = common::ToSingle(row.value[i]);
            if (keepUngiven && SameFieldValue(k, value, s.*field)) continue;
            // A level given in the sheet is typed, and no longer the one the
            // design placed; the level the line holds already, read back, is
            // no new one. Only an existing line ("E") keeps a typed level
            // through the check pass that follows: its upstream invert, its
            // downstream one following its slope (or giving the slope where
            // it has none). The check places every other line's levels
            // again; the synchronisation keeps the sheet's upstream invert
            // in the as-built data.
            if ((k == kInvUp || k == kInvDown) && value != s.*field) s.LevelsPlaced = false;
            s.*field = value;
        }
    }
}

}  // namespace talvo::excel
