#include "engine/design_memo.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/kept_tables.h"
#include "engine/pipe_choice.h"

namespace talvo::engine {

namespace {

// Field by field into the memo: a view built apart and copied whole is
// read back before its pieces have reached the cache.
void FillView(Engine& e, std::int32_t line, UpstreamView& v) {
    const model::SewerLine& s = e.Line(line);
    const model::LineResult& r = e.Result(line);
    v.line = line;
    v.ct = s.CT;
    v.invDown = s.InvDown;
    v.dia = s.Dia;
    v.conduit = s.Conduit;
    v.status = s.Status;
    v.areaTotal = r.AreaTotal;
    v.qd = r.Qd;
    v.up2 = e.Up2(line);
    v.up3 = e.Up3(line);
    v.done = e.Link(line).Done;
}

UpstreamView ViewOf(Engine& e, std::int32_t line) {
    UpstreamView v;
    FillView(e, line, v);
    return v;
}

}  // namespace

namespace {

void CaptureInput(Engine& e, const LineWalk& w, DesignInput& in) {
    const std::int32_t i = w.line;
    in.line = e.Line(i);
    in.result = e.Result(i);
    in.link = e.Link(i);
    const std::array<std::int32_t, 3> lines = e.Incoming(i);
    for (std::size_t k = 0; k < 3; ++k) FillView(e, lines[k], in.upstream[k]);
    in.down = e.Down(i);
    in.downMindep = e.Line(in.down).Mindep;
    in.intTc1 = e.d.Settings.Rain1.IntTc;
    in.intTc2 = e.d.Settings.Rain2.IntTc;
    in.stopFlag = e.d.StopFlag;
    in.groundSlope = w.groundSlope;
}

void CaptureOutput(Engine& e, const LineWalk& w, int counterSteps, bool setN, bool setStop, DesignOutput& out) {
    out.fields = DesignedFields::Of(e.Line(w.line), e.Result(w.line), e.Link(w.line));
    out.intTc1 = e.d.Settings.Rain1.IntTc;
    out.intTc2 = e.d.Settings.Rain2.IntTc;
    out.stopFlag = e.d.StopFlag;
    out.setN = setN;
    out.currentN = e.d.CurrentN;
    out.setStop = setStop;
    out.stopLine = e.d.StopLine;
    if (setStop)
        out.stopCause = e.d.StopCause;
    else
        out.stopCause.clear();
    out.canalSideSlope = e.canalSideSlope;
    out.groundSlope = w.groundSlope;
    out.counterSteps = counterSteps;
}

DesignMemo& MemoOf(Engine& e, std::int32_t line) {
    if (!e.memos) e.memos = TakeDesignMemos();
    auto& byLine = e.memos->byLine;
    const auto i = static_cast<std::size_t>(line);
    if (byLine.size() <= i) byLine.resize(std::max(i, static_cast<std::size_t>(e.d.LineCount)) + 1);
    return byLine[i];
}

}  // namespace

DesignedFields DesignedFields::Of(const model::SewerLine& s, const model::LineResult& r, const model::LineLink& l) {
    DesignedFields f;
    f.inten = s.Inten;
    f.dia = s.Dia;
    f.waterDepth = s.WaterDepth;
    f.slope = s.Slope;
    f.drop = s.Drop;
    f.invUp = s.InvUp;
    f.invDown = s.InvDown;
    f.mindep = s.Mindep;
    f.ct = s.CT;
    f.status = s.Status;
    f.qd = r.Qd;
    f.vd = r.Vd;
    f.dropSpacing = r.DropSpacing;
    f.diaM = r.DiaM;
    f.done = l.Done;
    return f;
}

void DesignedFields::WriteTo(model::SewerLine& s, model::LineResult& r, model::LineLink& l) const {
    s.Inten = inten;
    s.Dia = dia;
    s.WaterDepth = waterDepth;
    s.Slope = slope;
    s.Drop = drop;
    s.InvUp = invUp;
    s.InvDown = invDown;
    s.Mindep = mindep;
    s.CT = ct;
    s.Status = status;
    r.Qd = qd;
    r.Vd = vd;
    r.DropSpacing = dropSpacing;
    r.DiaM = diaM;
    l.Done = done;
}

void ApplyOutput(Engine& e, LineWalk& w, const DesignOutput& out, bool records) {
    // The records equal the input but for fields the design writes.
    if (records) out.fields.WriteTo(e.Line(w.line), e.Result(w.line), e.Link(w.line));
    e.d.Settings.Rain1.IntTc = out.intTc1;
    e.d.Settings.Rain2.IntTc = out.intTc2;
    e.d.StopFlag = out.stopFlag;
    if (out.setN) e.d.CurrentN = out.currentN;
    if (out.setStop) {
        e.d.StopLine = out.stopLine;
        e.d.StopCause = out.stopCause;
    }
    e.canalSideSlope = out.canalSideSlope;
    w.groundSlope = out.groundSlope;
    w.counter += out.counterSteps;
}

namespace {

// The same bytes: the same values, bit for bit. A record copied whole keeps
// its padding; a padding byte or a sign of zero that differ cost only a
// reuse, never a wrong one.
template <class T>
bool SameBytes(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The same bytes but for those in [at, after).
template <class T>
bool SameBytesBut(const T& a, const T& b, std::size_t at, std::size_t after) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(pa, pb, at) == 0 && std::memcmp(pa + after, pb + after, sizeof(T) - after) == 0;
}

// Fields of the line's own records that its design writes before it reads
// them: their values are no input.
struct Unread {
    bool time = false;     // the time of concentration
    bool places = false;   // the slope and both inverts
};

Unread UnreadOf(Engine& e, const DesignMemo& m) {
    // The memo says what the design it holds did; the mode must still be
    // that of the design.
    return {m.setsTime, m.placesUnread && e.DesignMode()};
}

// The same line records `in` (a design's input) and `now` but for the
// fields unread.
bool SameLine(const model::SewerLine& in, const model::SewerLine& now, Unread unread) {
    if (!unread.places)
        return unread.time ? SameBytesBut(in, now, offsetof(model::SewerLine, CT),
                                          offsetof(model::SewerLine, CT) + sizeof(in.CT))
                           : SameBytes(in, now);
    model::SewerLine probe = now;
    if (unread.time) probe.CT = in.CT;
    probe.Slope = in.Slope;
    probe.InvUp = in.InvUp;
    probe.InvDown = in.InvDown;
    return SameBytes(in, probe);
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The fields a design may leave unread hold the same values in `now` as in
// `out`.
bool SameUnreadFields(const model::SewerLine& now, const DesignedFields& out, Unread unread) {
    if (!SameBits(now.CT, out.ct)) return false;
    return !unread.places ||
           (SameBits(now.Slope, out.slope) && SameBits(now.InvUp, out.invUp) && SameBits(now.InvDown, out.invDown));
}

// The profile's sheet and position of a line, written when the sheets are
// assigned between the design passes and the invert calculation, are no
// input of a design (nor an output: ApplyOutput leaves them).
bool SameResultForDesign(const model::LineResult& a, const model::LineResult& b) {
    static_assert(offsetof(model::LineResult, ProfX) == offsetof(model::LineResult, Sheet) + sizeof(float));
    return SameBytesBut(a, b, offsetof(model::LineResult, Sheet), offsetof(model::LineResult, ProfX) + sizeof(float));
}

bool SameLinkForDesign(const model::LineLink& a, const model::LineLink& b) {
    return SameBytesBut(a, b, offsetof(model::LineLink, PosLine), offsetof(model::LineLink, PosLine) + sizeof(std::int32_t));
}

// CaptureInput(e, w) == m.input, without making the copy.
bool InputsUnchanged(Engine& e, const LineWalk& w, const DesignMemo& m) {
    const DesignInput& in = m.input;
    const bool readsGroundSlope = m.readsGroundSlope;
    const std::int32_t i = w.line;
    if (!(SameLine(in.line, e.Line(i), UnreadOf(e, m)) && SameResultForDesign(in.result, e.Result(i)) &&
          SameLinkForDesign(in.link, e.Link(i))))
        return false;
    if ((readsGroundSlope && in.groundSlope != w.groundSlope) || in.stopFlag != e.d.StopFlag) return false;
    if (in.intTc1 != e.d.Settings.Rain1.IntTc || in.intTc2 != e.d.Settings.Rain2.IntTc) return false;
    const std::int32_t down = e.Down(i);
    if (in.down != down || in.downMindep != e.Line(down).Mindep) return false;
    const std::array<std::int32_t, 3> lines = e.Incoming(i);
    for (std::size_t k = 0; k < 3; ++k)
        if (!(in.upstream[k] == ViewOf(e, lines[k]))) return false;
    return true;
}

// InputsUnchanged by the change stamps alone.
bool NothingChangedSince(Engine& e, const LineWalk& w, const DesignMemo& m) {
    const DesignMemos& memos = *e.memos;
    if (m.seenEpoch != memos.epoch || !m.fixedPoint) return false;
    const DesignInput& in = m.input;
    if ((m.readsGroundSlope && in.groundSlope != w.groundSlope) || in.stopFlag != e.d.StopFlag) return false;
    if (in.intTc1 != e.d.Settings.Rain1.IntTc || in.intTc2 != e.d.Settings.Rain2.IntTc) return false;
    auto changed = [&](std::int32_t x) { return memos.changedAt[static_cast<std::size_t>(x)] > m.seenAt; };
    if (changed(w.line) || changed(e.Down(w.line))) return false;
    for (std::int32_t x : e.Incoming(w.line))
        if (changed(x)) return false;
    return true;
}

}  // namespace

bool ReuseDesign(Engine& e, LineWalk& w) {
    if (!e.memos) return false;
    const auto i = static_cast<std::size_t>(w.line);
    if (i >= e.memos->byLine.size()) return false;
    DesignMemo& m = e.memos->byLine[i];
    if (m.generation != e.memos->generation || w.counter < m.counterLow || w.counter > m.counterHigh) return false;
    // Whether the line's records equal the output already.
    bool current = true;
    if (!NothingChangedSince(e, w, m)) {
        if (!InputsUnchanged(e, w, m)) return false;
        current = m.fixedPoint && SameUnreadFields(e.Line(w.line), m.output.fields, UnreadOf(e, m));
    }
    ApplyOutput(e, w, m.output, !current);
    if (!current) MarkChanged(e, w.line);
    m.seenAt = e.memos->clock;
    m.seenEpoch = e.memos->epoch;
    return true;
}

WalkBatch::WalkBatch(Engine& e) : e_(e), outer_(!e.memos || !e.memos->inBatch) {
    if (!outer_) return;
    BeginWalk(e_);
    if (e_.memos) e_.memos->inBatch = true;
}

WalkBatch::~WalkBatch() {
    if (!outer_ || !e_.memos) return;
    e_.memos->inBatch = false;
    EndWalk(e_);
}

std::shared_ptr<DesignMemos> TakeDesignMemos() { return KeptTables<DesignMemos>::Take(); }

void BeginWalk(Engine& e) {
    if (!e.reuseDesigns) return;
    if (!e.memos) e.memos = TakeDesignMemos();
    if (!e.choices) e.choices = MakePipeChoices();
    DesignMemos& m = *e.memos;
    if (m.inBatch) return;
    ++m.epoch;
    // Stamps of earlier epochs stay: none is later than a memo seen in this
    // one, and memos seen before it are compared in full.
    const auto lines = static_cast<std::size_t>(std::max(e.d.LineCount, 0)) + 1;
    if (m.changedAt.size() < lines) m.changedAt.resize(lines, 0);
}

void EndWalk(Engine& e) {
    if (e.memos && !e.memos->inBatch) ++e.memos->epoch;
}

void PrefetchVisit(Engine& e, std::int32_t line) {
    if (line <= 0 || !e.memos) return;
    const auto i = static_cast<std::size_t>(line);
    if (i >= e.memos->byLine.size()) return;
    // The whole memo: a visit that does not take the design reads its input
    // and writes it anew, and then the output.
    const char* m = reinterpret_cast<const char*>(&e.memos->byLine[i]);
    for (std::size_t k = 0; k < sizeof(DesignMemo); k += 64) __builtin_prefetch(m + k);
    const char* s = reinterpret_cast<const char*>(&e.d.SewerLines[i]);
    for (int k = 0; k < 3; ++k) __builtin_prefetch(s + 64 * k);
    __builtin_prefetch(&e.d.LineResults[i]);
    __builtin_prefetch(&e.d.LineLinks[i]);
    PrefetchChoices(e, line);
}

void MarkChanged(Engine& e, std::int32_t line) {
    if (!e.memos) return;
    DesignMemos& m = *e.memos;
    const auto i = static_cast<std::size_t>(line);
    if (i < m.changedAt.size()) m.changedAt[i] = ++m.clock;
}

void OpenDesign(Engine& e, const LineWalk& w) {
    DesignMemo& m = MemoOf(e, w.line);
    m.generation = 0;
    CaptureInput(e, w, m.input);
}

bool KeepDesign(Engine& e, const LineWalk& w, int counterSteps, bool setN, bool setStop) {
    DesignMemo& m = MemoOf(e, w.line);
    CaptureOutput(e, w, counterSteps, setN, setStop, m.output);
    const model::SewerLine& line = e.Line(w.line);
    const model::LineResult& result = e.Result(w.line);
    const model::LineLink& link = e.Link(w.line);
    // Taken again, the design writes its fields over the input.
    model::SewerLine expectedLine = m.input.line;
    model::LineResult expectedResult = m.input.result;
    model::LineLink expectedLink = m.input.link;
    m.output.fields.WriteTo(expectedLine, expectedResult, expectedLink);
    if (!(SameBytes(expectedLine, line) && SameResultForDesign(expectedResult, result) &&
          SameLinkForDesign(expectedLink, link)))
        return false;
    m.generation = e.memos->generation;
    m.counterLow = w.counterLow;
    m.counterHigh = w.counterHigh;
    m.readsGroundSlope = !w.groundSlopeSet;
    m.setsTime = w.timeSet;
    m.placesUnread = w.placesSet;
    const bool same = SameBytes(result, m.input.result) && SameBytes(link, m.input.link);
    m.fixedPoint = same && SameLine(m.input.line, line, UnreadOf(e, m));
    m.seenAt = e.memos->clock;
    m.seenEpoch = e.memos->epoch;
    return same && SameBytes(line, m.input.line);
}

}  // namespace talvo::engine
