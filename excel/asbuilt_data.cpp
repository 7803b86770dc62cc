#include "excel/asbuilt_data.h"

#include <array>
#include <string>

namespace talvo::excel {

cad::XDataList AsBuiltXData(const model::SewerLine& line) {
    // Group code of items 1..20: texts at 1, 2, 8, 15 and 20, reals elsewhere.
    static constexpr std::array<int, 21> kCodes{1001, 1000, 1000, 1040, 1040, 1040, 1040, 1040, 1000, 1040, 1040,
                                                1040, 1040, 1040, 1040, 1000, 1040, 1040, 1040, 1040, 1000};
    cad::XDataList group;
    for (int k = 0; k <= 20; ++k) {
        group.codes.push_back(kCodes[static_cast<std::size_t>(k)]);
        group.values.emplace_back(kCodes[static_cast<std::size_t>(k)] == 1000 ? cad::XValue("0") : cad::XValue(0.0));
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

}  // namespace talvo::excel
