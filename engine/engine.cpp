#include "engine/engine.h"

#include <algorithm>

#include "common/text.h"
#include "model/network_line_name.h"

namespace talvo::engine {

namespace {
const model::CanalRow kBlankCanalRow{};
}  // namespace

void Engine::ReportOnce(int kind, std::int32_t line, const std::string& text) {
    if (reported_.insert({kind, line}).second) {
        sv.Log(text);
        ++notes;
    }
}

void Engine::LineMessage(std::int32_t line, const std::string& text) {
    sv.Log(text + ": " + LineNames(*this, line));
    sv.Message(text);
}

std::string LineNames(Engine& e, std::int32_t line) { return model::NameOfLineRecord(e.Line(line), line); }

void LineMessageBatch::Add(std::int32_t line, const std::string& text) {
    e_.sv.Log(text + ": " + LineNames(e_, line));
    if (count_++ == 0) first_ = text;
}

LineMessageBatch::~LineMessageBatch() {
    if (count_ == 0) return;
    if (count_ == 1)
        e_.sv.Message(first_);
    else
        e_.sv.Message(first_ + "\n(and " + std::to_string(count_ - 1) + " more lines like it: " +
                      std::to_string(count_) + " in all, each in the log)");
}

// Asked at every part-full angle: no upper-case copy.
bool Engine::NVariable() const {
    return d.Settings.NVariable.size() == 1 && common::ToUpperAscii(d.Settings.NVariable[0]) == 'Y';
}

std::int32_t Engine::CanalCount() const {
    return std::clamp<std::int32_t>(d.CanalCount, 0, model::kMaxTableRows);
}

const model::CanalRow& Engine::CanalRowAt(std::int32_t k) const {
    if (k < 1 || k > CanalCount()) return kBlankCanalRow;
    return d.CanalTable[static_cast<std::size_t>(k)];
}

const model::CanalRow& Engine::CanalRowFor(double width) const {
    const std::int32_t k = model::FindCanalRow(d, width);
    return CanalRowAt(k > 0 ? k : CanalCount());
}

}  // namespace talvo::engine
