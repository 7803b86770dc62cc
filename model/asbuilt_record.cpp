/*
 * Builds the as-built XData list of a sewer line: the template fixes the order and group code of
 * every item, and a line's values then replace some of the zeros.
 */
#include "model/asbuilt_record.h"

#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

bool IsAsBuiltText(int k) { return k == 1 || k == 2 || k == 8 || k == 15 || k == 20; }

}  // namespace

cad::XDataList AsBuiltTemplate() {
    cad::XDataList g = XDataGroup(kAsBuiltApp);
    for (int k = 1; k <= kAsBuiltItems; ++k) {
        if (IsAsBuiltText(k)) AddItem(g, kTextCode, cad::XValue("0"));
        else AddItem(g, kRealCode, cad::XValue(0.0));
    }
    return g;
}

cad::XDataList AsBuiltFromRecord(const SewerLine& line, bool withNames) {
    cad::XDataList g = AsBuiltTemplate();
    if (withNames) {
        // All 8 characters, a name never assigned read as blanks.
        g.values[1] = cad::XValue(line.St1.Blanked());
        g.values[2] = cad::XValue(line.St2.Blanked());
    }
    // The application name holds index 0, so item k is at index k; `k` must be one of the items
    // the template gave the real code.
    auto real = [&](int k, float v) { g.values[static_cast<std::size_t>(k)] = cad::XValue(static_cast<double>(v)); };
    real(7, line.Len);
    real(9, line.Dia);
    real(10, line.Slope);
    real(11, line.GrUp);
    real(12, line.GrDown);
    real(14, line.InvUp);
    return g;
}

}  // namespace talvo::model
