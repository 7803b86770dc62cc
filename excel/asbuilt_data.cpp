/*
 * Builds a line's as-built group from its record and can carry chosen numbers over from an earlier
 * group, reading and writing them at the same item positions.
 */
#include "excel/asbuilt_data.h"

#include "excel/column_map.h"

namespace talvo::excel {

// 0 marks a field without an item; the merge skips it.
int AsBuiltItemOf(int field) {
    switch (field) {
    case kLength: return 7;
    case kDia: return 9;
    case kSlope: return 10;
    case kGrUp: return 11;
    case kGrDown: return 12;
    case kInvUp: return 14;
    default: return 0;
    }
}

cad::XDataList AsBuiltXData(const model::SewerLine& line) { return model::AsBuiltFromRecord(line, true); }

// Any other group size gives nullopt, so the index below stays in range.
std::optional<double> AsBuiltNumber(const cad::XDataList& group, int item) {
    if (group.Size() != kAsBuiltSize || item < 1 || static_cast<std::size_t>(item) >= kAsBuiltSize) return std::nullopt;
    return group.values[static_cast<std::size_t>(item)].ToNumber();
}

cad::XDataList AsBuiltXData(const model::SewerLine& line, const cad::XDataList& earlier, std::uint32_t kept) {
    cad::XDataList group = AsBuiltXData(line);
    for (int k = 0; k < kImportFieldCount; ++k) {
        const int item = AsBuiltItemOf(k);
        // Bit k of `kept` selects import field k: with the kDia bit set, item 9 comes from
        // `earlier`.
        if (!(kept & (1u << k)) || item == 0) continue;
        // Without a readable earlier number, the line's own value stays.
        if (const std::optional<double> was = AsBuiltNumber(earlier, item))
            group.values[static_cast<std::size_t>(item)] = cad::XValue(*was);
    }
    return group;
}

}  // namespace talvo::excel
