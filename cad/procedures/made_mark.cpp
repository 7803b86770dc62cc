/*
 * Tags entities with the command that made them and, if given, the entity they were made for.
 * MadeMark fixes the item positions that MadeMarkOwner and HasMadeMark read back, so change them
 * together.
 */
#include "cad/procedures/made_mark.h"

#include <cstdio>

#include "common/text.h"

namespace talvo::cad {

namespace {
constexpr int kOwnerCode = 1005;
}  // namespace

XDataList MadeMark(std::string_view maker, std::uint64_t owner) {
    XDataList g;
    g.codes = {1001, 1000};
    g.values = {XValue(kMadeApp), XValue(maker)};
    if (owner != 0) {
        char handle[24];
        std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(owner));
        g.codes.push_back(kOwnerCode);
        g.values.emplace_back(std::string(handle));
    }
    return g;
}

void WriteMadeMark(Entity& e, std::string_view maker, std::uint64_t owner) { e.SetXData(MadeMark(maker, owner)); }

std::uint64_t MadeMarkOwner(const Record& r) {
    const XDataView v(r, kMadeApp);
    // Items 0 and 1 are application and maker; the size test comes first, and another code at item
    // 2 gives 0, not a misread handle.
    return v.Size() > 2 && v.Code(2) == kOwnerCode ? ParseHandle(v.Text(2)) : 0;
}

bool HasMadeMark(const Record& r, std::string_view maker) {
    const XDataView v(r, kMadeApp);
    if (v.Empty()) return false;
    if (maker.empty()) return true;
    return v.Size() > 1 && v.IsText(1) && common::SameName(v.Text(1), maker);
}

bool HasMadeMark(const Entity& e, std::string_view maker) { return e && HasMadeMark(*e.record(), maker); }

}  // namespace talvo::cad
