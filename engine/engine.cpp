/*
 * Gives the design routines their messages and their canal table lookups. A message about a line
 * takes two forms: the log's names the line when there is no plain sentence, the box's does not. A
 * batch logs at once but holds its box until it is destroyed, so the Engine must outlive it.
 */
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

namespace {

// The log's line: the text, then the plain sentence or else the line's names.
std::string LoggedLineMessage(Engine& e, std::int32_t line, const std::string& text, const std::string& plain) {
    return text + ": " + (plain.empty() ? LineNames(e, line) : plain);
}

// The box's text: the plain sentence on a line of its own after the text.
std::string BoxedLineMessage(const std::string& text, const std::string& plain) {
    return plain.empty() ? text : text + "\n" + plain;
}

}  // namespace

void Engine::LineMessage(std::int32_t line, const std::string& text, const std::string& plain) {
    sv.Log(LoggedLineMessage(*this, line, text, plain));
    sv.Message(BoxedLineMessage(text, plain));
}

std::string LineNames(Engine& e, std::int32_t line) { return model::NameOfLineRecord(e.Line(line), line); }

void LineMessageBatch::Add(std::int32_t line, const std::string& text, const std::string& plain) {
    e_.sv.Log(LoggedLineMessage(e_, line, text, plain));
    if (count_++ == 0) first_ = BoxedLineMessage(text, plain);
}

LineMessageBatch::~LineMessageBatch() {
    if (count_ == 0) return;
    // Three added lines give the first one's text, then "and 2 more" and "3 in all".
    if (count_ == 1)
        e_.sv.Message(first_);
    else
        e_.sv.Message(first_ + "\n(and " + std::to_string(count_ - 1) + " more lines like it: " +
                      std::to_string(count_) + " in all, each in the log)");
}

// Asked at every part-full angle: no upper-case copy.
bool Engine::NVariable() const {
    // The size test guards the index and makes "y" or "Y" count, but not "Yes" or an empty
    // setting.
    return d.Settings.NVariable.size() == 1 && common::ToUpperAscii(d.Settings.NVariable[0]) == 'Y';
}

std::int32_t Engine::CanalCount() const {
    // The stored count is bounded here because CanalRowAt relies on it to keep its index inside
    // the table.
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
