#include "excel/asbuilt_data.h"

#include <array>
#include <string>

#include "excel/column_map.h"

namespace talvo::excel {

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

cad::XDataList AsBuiltXData(const model::SewerLine& line) {
    // Group code of items 1..20: texts at 1, 2, 8, 15 and 20, reals elsewhere.
    static constexpr std::array<int, kAsBuiltSize> kCodes{1001, 1000, 1000, 1040, 1040, 1040, 1040,
                                                          1040, 1000, 1040, 1040, 1040, 1040, 1040,
                                                          1040, 1000, 1040, 1040, 1040, 1040, 1000};
    cad::XDataList group;
    for (std::size_t k = 0; k < kAsBuiltSize; ++k) {
        group.codes.push_back(kCodes[k]);
        group.values.emplace_back(kCodes[k] == 1000 ? cad::XValue("0") : cad::XValue(0.0));
    }
    const auto real = [](float v) { return cad::XValue(static_cast<double>(v)); };
    group.values[0] = cad::XValue(kAsBuiltApp);
    group.values[1] = cad::XValue(line.St1.Blanked());
    group.values[2] = cad::XValue(line.St2.Blanked());
    group.values[7] = real(line.Len);
    group.values[9] = real(line.Dia);
    group.values[10] = real(line.Slope);
    group.values[11] = real(line.GrUp);
    group.values[12] = real(line.GrDown);
    group.values[14] = real(line.InvUp);
    return group;
}

std::optional<double> AsBuiltNumber(const cad::XDataList& group, int item) {
    if (group.Size() != kAsBuiltSize || item < 1 || static_cast<std::size_t>(item) >= kAsBuiltSize) return std::nullopt;
    return group.values[static_cast<std::size_t>(item)].ToNumber();
}

cad::XDataList AsBuiltXData(const model::SewerLine& line, const cad::XDataList& earlier, std::uint32_t kept) {
    cad::XDataList group = AsBuiltXData(line);
    for (int k = 0; k < kImportFieldCount; ++k) {
        const int item = AsBuiltItemOf(k);
        if (!(kept & (1u << k)) || item == 0) continue;
        if (const std::optional<double> was = AsBuiltNumber(earlier, item))
            group.values[static_cast<std::size_t>(item)] = cad::XValue(*was);
    }
    return group;
}

}  // namespace talvo::excel
