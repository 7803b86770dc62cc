#include "engine/reuse/pipe_choices.h"

#include <bit>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/option_code.h"
#include "engine/pipe_choice.h"
#include "engine/reuse/byte_set.h"
#include "engine/reuse/kept_tables.h"
#include "engine/reuse/write_watch.h"

namespace talvo::engine {

namespace {

// Everything a choice reads, numbers by their bits.
struct ChoiceKey {
    std::int32_t line = 0;
    std::uint32_t slope = 0, dia = 0, qd = 0;
    std::uint32_t up = 0, side2 = 0, side3 = 0;
    model::FixedText<7> status;
    model::FixedText<4> conduit;
    bool esc = false;   // the stop flag stands at "esc" (the hydraulics turn it to "err")

    friend bool operator==(const ChoiceKey& a, const ChoiceKey& b) {
        return a.line == b.line && a.slope == b.slope && a.dia == b.dia && a.qd == b.qd && a.up == b.up &&
               a.side2 == b.side2 && a.side3 == b.side3 && SameText(a.status, b.status) &&
               SameText(a.conduit, b.conduit) && a.esc == b.esc;
    }
};
static_assert(sizeof(ChoiceKey) == 40, "compare a new field of ChoiceKey in its operator==, then update this size");

// What a choice leaves behind. The depth, velocity and Manning n are not
// written on every way through a choice: those it left are empty.
struct ChoiceOutcome {
    float slope = 0, dia = 0;
    model::FixedText<7> status;
    std::optional<float> waterDepth, diaM, vd;
    std::optional<double> currentN;
    bool err = false;                  // "esc" turned to "err"
    const char* stopCause = nullptr;   // the choice stopped with this cause
};

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

void Apply(Engine& e, std::int32_t line, const ChoiceOutcome& o) {
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    s.Slope = o.slope;
    s.Dia = o.dia;
    s.Status = o.status;
    if (o.waterDepth) s.WaterDepth = *o.waterDepth;
    if (o.diaM) res.DiaM = *o.diaM;
    if (o.vd) res.Vd = *o.vd;
    if (o.currentN) e.d.CurrentN = *o.currentN;
    if (o.stopCause)
        StopChoice(e, line, o.stopCause);
    else if (o.err)
        e.d.StopFlag = "err";
}

template <class T>
std::optional<T> Written(WriteWatch<T>& watch, const T& value) {
    return watch.Settle() ? std::optional<T>(value) : std::nullopt;
}

}  // namespace

// By line, its last choices: a line designed again mostly makes the
// choices it made last. A large network's line makes about eight distinct
// choices in a solve, some many more; with room for 32 hardly any choice
// is made twice because its slot was taken.
struct PipeChoices {
    static constexpr std::size_t kPerLine = 32;
    struct Slot {
        ChoiceKey key;
        ChoiceOutcome outcome;
    };
    struct Line {
        std::vector<Slot> slots;   // up to kPerLine, the oldest replaced first
        std::size_t next = 0;
        std::uint64_t generation = 0;   // the slots hold choices of this one
    };
    std::vector<Line> byLine;
    std::uint64_t generation = 1;

    // For the next command: every line's slots count as empty.
    void Renew() { ++generation; }

    const ChoiceOutcome* Find(const ChoiceKey& key) const {
        const auto at = static_cast<std::size_t>(key.line);
        if (at >= byLine.size() || byLine[at].generation != generation) return nullptr;
        for (const Slot& slot : byLine[at].slots)
            if (slot.key == key) return &slot.outcome;
        return nullptr;
    }
    void Add(const ChoiceKey& key, const ChoiceOutcome& outcome) {
        const auto at = static_cast<std::size_t>(key.line);
        if (at >= byLine.size()) byLine.resize(at + 1);
        Line& l = byLine[at];
        if (l.generation != generation) {
            l.slots.clear();   // keeps their room
            l.next = 0;
            l.generation = generation;
        }
        if (l.slots.size() < kPerLine)
            l.slots.push_back({key, outcome});
        else
            l.slots[l.next] = {key, outcome};
        l.next = (l.next + 1) % kPerLine;
    }
};

std::shared_ptr<PipeChoices> TakePipeChoices() { return KeptTables<PipeChoices>::Take(); }

bool ChoosePipeOrRecall(Engine& e, std::int32_t line) {
    if (!e.choices || line <= 0 || IsCanal(e.Line(line))) return ChoosePipe(e, line) == nullptr;
    model::SewerLine& s = e.Line(line);
    model::LineResult& res = e.Result(line);
    const IncomingSizes in = IncomingOf(e, line);
    const ChoiceKey key{line,           Bits(s.Slope),         Bits(s.Dia),           Bits(res.Qd),
                        Bits(in.up),    Bits(in.sides[0]),     Bits(in.sides[1]),     s.Status,
                        s.Conduit,      e.d.StopFlag == "esc"};
    if (const ChoiceOutcome* found = e.choices->Find(key)) {
        Apply(e, line, *found);
        return found->stopCause == nullptr;
    }
    ChoiceOutcome o;
    {
        WriteWatch<float> depth(s.WaterDepth), diaM(res.DiaM), vd(res.Vd);
        WriteWatch<double> n(e.d.CurrentN);
        o.stopCause = ChoosePipe(e, line);
        o.waterDepth = Written(depth, s.WaterDepth);
        o.diaM = Written(diaM, res.DiaM);
        o.vd = Written(vd, res.Vd);
        o.currentN = Written(n, e.d.CurrentN);
    }
    o.slope = s.Slope;
    o.dia = s.Dia;
    o.status = s.Status;
    o.err = key.esc && !o.stopCause && e.d.StopFlag == "err";
    e.choices->Add(key, o);
    return o.stopCause == nullptr;
}

}  // namespace talvo::engine
