#include "engine/pipe_choice_memo.h"

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "engine/current_n_watch.h"
#include "engine/pipe_choice.h"

namespace talvo::engine {

namespace {

struct Incoming {
    std::int32_t line = 0;
    float dia = 0;
    model::FixedText<4> conduit;
    model::FixedText<7> status;
    bool operator==(const Incoming&) const = default;
};

struct ChoiceInput {
    std::int32_t line = 0;
    model::FixedText<7> status;
    model::FixedText<4> conduit;
    float slope = 0, dia = 0, waterDepth = 0;
    float qd = 0, vd = 0, diaM = 0;
    std::array<Incoming, 3> incoming;
    std::uint8_t stopFlag = 0;   // StopCode
    bool operator==(const ChoiceInput&) const = default;
};

struct ChoiceOutput {
    model::FixedText<7> status;
    float slope = 0, dia = 0, waterDepth = 0;
    float vd = 0, diaM = 0;
    bool setN = false;   // the choice set the current n
    double currentN = 0;
    std::uint8_t stopFlag = 0;
};

// The stop flags a choice meets; any other text is not kept.
constexpr std::uint8_t kOtherStop = 3;
std::uint8_t StopCode(const std::string& flag) {
    if (flag.empty()) return 0;
    if (flag == "esc") return 1;
    if (flag == "err") return 2;
    return kOtherStop;
}
const char* StopText(std::uint8_t code) { return code == 1 ? "esc" : code == 2 ? "err" : ""; }

ChoiceInput Capture(Engine& e, std::int32_t line) {
    const model::SewerLine& s = e.Line(line);
    const model::LineResult& r = e.Result(line);
    ChoiceInput in;
    in.line = line;
    in.status = s.Status;
    in.conduit = s.Conduit;
    in.slope = s.Slope;
    in.dia = s.Dia;
    in.waterDepth = s.WaterDepth;
    in.qd = r.Qd;
    in.vd = r.Vd;
    in.diaM = r.DiaM;
    const std::array<std::int32_t, 3> lines = e.Incoming(line);
    for (std::size_t k = 0; k < 3; ++k) {
        const model::SewerLine& x = e.Line(lines[k]);
        in.incoming[k] = {lines[k], x.Dia, x.Conduit, x.Status};
    }
    in.stopFlag = StopCode(e.d.StopFlag);
    return in;
}

std::uint64_t Hash(const ChoiceInput& in) {
    std::uint64_t h = static_cast<std::uint64_t>(in.line);
    for (float v : {in.slope, in.dia, in.qd, in.vd}) h = (h ^ std::bit_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 31);
}

}  // namespace

// A few slots per line, taken by a hash of the inputs: a newer choice takes
// the slot of an older one. A line's slots lie together, so the choices of
// one design (it chooses at every flattening step) stay in the cache; they
// are made when the line first chooses, so a short walk stays cheap.
struct PipeChoices {
    struct Slot {
        bool filled = false;
        ChoiceInput input;
        ChoiceOutput output;
    };
    static constexpr std::size_t kPerLine = 2;
    using LineSlots = std::array<Slot, kPerLine>;
    std::vector<std::unique_ptr<LineSlots>> byLine;

    Slot& For(const ChoiceInput& in) {
        const auto line = static_cast<std::size_t>(in.line);
        if (byLine.size() <= line) byLine.resize(line + 1);
        if (!byLine[line]) byLine[line] = std::make_unique<LineSlots>();
        return (*byLine[line])[Hash(in) & (kPerLine - 1)];
    }
};

void ChoosePipeReusing(Engine& e, std::int32_t line) {
    if (!e.reuseDesigns || line <= 0) {
        ChoosePipe(e, line);
        return;
    }
    if (!e.choices) e.choices = std::make_shared<PipeChoices>();
    ChoiceInput in = Capture(e, line);
    PipeChoices::Slot* slot = &e.choices->For(in);
    model::SewerLine& s = e.Line(line);
    model::LineResult& r = e.Result(line);
    if (slot->filled && slot->input == in) {
        const ChoiceOutput& out = slot->output;
        s.Status = out.status;
        s.Slope = out.slope;
        s.Dia = out.dia;
        s.WaterDepth = out.waterDepth;
        r.Vd = out.vd;
        r.DiaM = out.diaM;
        if (out.setN) e.d.CurrentN = out.currentN;
        e.d.StopFlag = StopText(out.stopFlag);
        return;
    }
    // A choice that throws keeps nothing: it goes on as it would.
    CurrentNWatch watch(e.d.CurrentN);
    ChoosePipe(e, line);
    const bool setN = watch.Settle();
    const std::uint8_t stop = StopCode(e.d.StopFlag);
    if (in.stopFlag == kOtherStop || stop == kOtherStop) return;
    slot->filled = true;
    slot->input = in;
    slot->output = {s.Status, s.Slope, s.Dia, s.WaterDepth, r.Vd, r.DiaM, setN, e.d.CurrentN, stop};
}

}  // namespace talvo::engine
