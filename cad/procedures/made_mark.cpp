#include "cad/procedures/made_mark.h"

#include "common/text.h"

namespace talvo::cad {

XDataList MadeMark(std::string_view maker) {
    XDataList g;
    g.codes = {1001, 1000};
    g.values = {XValue(kMadeApp), XValue(maker)};
    return g;
}

void WriteMadeMark(Entity& e, std::string_view maker) { e.SetXData(MadeMark(maker)); }

bool HasMadeMark(const Record& r, std::string_view maker) {
    const XDataView v(r, kMadeApp);
    if (v.Empty()) return false;
    if (maker.empty()) return true;
    return v.Size() > 1 && v.IsText(1) && common::SameName(v.Text(1), maker);
}

bool HasMadeMark(const Entity& e, std::string_view maker) { return e && HasMadeMark(*e.record(), maker); }

}  // namespace talvo::cad
