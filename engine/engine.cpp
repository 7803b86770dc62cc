#include "engine/engine.h"

#include <algorithm>

#include "common/text.h"

namespace talvo::engine {

namespace {
const model::DiaRow kBlankDiaRow{};
const model::CanalRow kBlankCanalRow{};
}  // namespace

void Engine::ReportOnce(int kind, std::int32_t line, const std::string& text) {
    if (reported_.insert({kind, line}).second) {
        sv.Log(text);
        ++notes;
    }
}

// Asked at every part-full angle: no upper-case copy.
bool Engine::NVariable() const {
    return d.Settings.NVariable.size() == 1 && common::ToUpperAscii(d.Settings.NVariable[0]) == 'Y';
}

std::int32_t Engine::DiaCount() const { return std::clamp<std::int32_t>(d.DiaCount, 0, model::kMaxTableRows); }

std::int32_t Engine::CanalCount() const {
    return std::clamp<std::int32_t>(d.CanalCount, 0, model::kMaxTableRows);
}

const model::DiaRow& Engine::DiaRowAt(std::int32_t k) const {
    if (k < 1 || k > DiaCount()) return kBlankDiaRow;
    return d.DiaTable[static_cast<std::size_t>(k)];
}

const model::CanalRow& Engine::CanalRowAt(std::int32_t k) const {
    if (k < 1 || k > CanalCount()) return kBlankCanalRow;
    return d.CanalTable[static_cast<std::size_t>(k)];
}

const model::DiaRow& Engine::DiaRowFor(double dia) const {
    const std::int32_t k = model::FindDiaRow(d, dia);
    return DiaRowAt(k > 0 ? k : DiaCount());
}

const model::CanalRow& Engine::CanalRowFor(double width) const {
    const std::int32_t k = model::FindCanalRow(d, width);
    return CanalRowAt(k > 0 ? k : CanalCount());
}

}  // namespace talvo::engine
