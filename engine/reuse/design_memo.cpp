#include "engine/reuse/design_memo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/line_design.h"
#include "engine/reuse/byte_set.h"
#include "engine/reuse/kept_tables.h"
#include "engine/reuse/pipe_choices.h"

namespace talvo::engine {

namespace {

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

// v == the view FillView would make of `line` but for the time and the
// flow, without making it. A field it missed would let a design be taken
// again after that field changed: the size check stops a field added to
// the view without a comparison here. `sameTime`, `sameFlow`: whether
// those are v's too.
static_assert(sizeof(UpstreamView) == 48, "compare a new field of UpstreamView in ViewHolds, then update this size");
bool ViewHolds(Engine& e, std::int32_t line, const UpstreamView& v, bool& sameTime, bool& sameFlow) {
    const model::SewerLine& s = e.Line(line);
    const model::LineResult& r = e.Result(line);
    sameTime = v.ct == s.CT;
    sameFlow = v.qd == r.Qd;
    return v.line == line && v.invDown == s.InvDown && v.dia == s.Dia && SameText(v.conduit, s.Conduit) &&
           SameText(v.status, s.Status) && v.areaTotal == r.AreaTotal && v.up2 == e.Up2(line) && v.up3 == e.Up3(line) &&
           v.done == e.Link(line).Done;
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
    struct Views {
        const std::array<UpstreamView, 3>& v;
        std::int32_t Line(int k) const { return v[static_cast<std::size_t>(k)].line; }
        float Time(int k) const { return v[static_cast<std::size_t>(k)].ct; }
        float MainArea() const { return v[0].areaTotal; }
        float Flow(int k) const { return v[static_cast<std::size_t>(k)].qd; }
    };
    in.startTime = JunctionTime(in.line, Views{in.upstream});
    if (!JunctionFlow(Views{in.upstream}, in.flowIn)) in.flowIn = std::numeric_limits<float>::quiet_NaN();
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
    if (!e.memos) e.memos = KeptTables<DesignMemos>::Take();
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

using LineBytes = ByteSet<model::SewerLine>;
using ResultBytes = ByteSet<model::LineResult>;
using LinkBytes = ByteSet<model::LineLink>;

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

using model::LineLink;
using model::LineResult;
using model::SewerLine;
constexpr std::size_t kFloat = sizeof(float), kInt = sizeof(std::int32_t);

const LineBytes kTimeBytes = LineBytes::Field(offsetof(SewerLine, CT), kFloat);
const LineBytes kPlaceBytes = LineBytes::Field(offsetof(SewerLine, Slope), kFloat) |
                                  LineBytes::Field(offsetof(SewerLine, InvUp), kFloat) |
                                  LineBytes::Field(offsetof(SewerLine, InvDown), kFloat);

const LineBytes& UnreadBytes(Unread unread) {
    static const LineBytes kByCode[4] = {LineBytes{}, kTimeBytes, kPlaceBytes, kTimeBytes | kPlaceBytes};
    return kByCode[int{unread.time} | int{unread.places} << 1];
}

// The fields of DesignedFields. One added there and not here only keeps
// designs that write it from being kept.
const LineBytes kDesignedLineBytes =
    LineBytes::Field(offsetof(SewerLine, Inten), kFloat) | LineBytes::Field(offsetof(SewerLine, Dia), kFloat) |
    LineBytes::Field(offsetof(SewerLine, WaterDepth), kFloat) | kPlaceBytes |
    LineBytes::Field(offsetof(SewerLine, Drop), kFloat) | LineBytes::Field(offsetof(SewerLine, Mindep), kFloat) |
    kTimeBytes | LineBytes::Field(offsetof(SewerLine, Status), sizeof(SewerLine::Status));
const ResultBytes kDesignedResultBytes =
    ResultBytes::Field(offsetof(LineResult, Qd), kFloat) | ResultBytes::Field(offsetof(LineResult, Vd), kFloat) |
    ResultBytes::Field(offsetof(LineResult, DropSpacing), kFloat) |
    ResultBytes::Field(offsetof(LineResult, DiaM), kFloat);
const LinkBytes kDesignedLinkBytes = LinkBytes::Field(offsetof(LineLink, Done), kInt);

// The profile's sheet and position of a line, written when the sheets are
// assigned between the design passes and the invert calculation, are no
// input of a design (nor an output: ApplyOutput leaves them).
const ResultBytes kSheetBytes =
    ResultBytes::Field(offsetof(LineResult, Sheet), kFloat) | ResultBytes::Field(offsetof(LineResult, ProfX), kFloat);
const LinkBytes kPositionBytes = LinkBytes::Field(offsetof(LineLink, PosLine), kInt);

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The fields a design may leave unread hold the same values in `now` as in
// `out`.
bool SameUnreadFields(const model::SewerLine& now, const DesignedFields& out, Unread unread) {
    if (!SameBits(now.CT, out.ct)) return false;
    return !unread.places ||
           (SameBits(now.Slope, out.slope) && SameBits(now.InvUp, out.invUp) && SameBits(now.InvDown, out.invDown));
}

// How the input the line has now compares with m.input.
enum class InputMatch { kDiffers, kSame, kTimeOnly };

// CaptureInput(e, w) against m.input, without making the copy. kTimeOnly:
// they differ in the junction time alone, `start` the line's now.
InputMatch CompareInputs(Engine& e, const LineWalk& w, const DesignMemo& m, double& start) {
    const DesignInput& in = m.input;
    const bool readsGroundSlope = m.readsGroundSlope;
    const std::int32_t i = w.line;
    if (DiffersBeyond(in.line, e.Line(i), UnreadBytes(UnreadOf(e, m))) ||
        DiffersBeyond(in.result, e.Result(i), kSheetBytes) || DiffersBeyond(in.link, e.Link(i), kPositionBytes))
        return InputMatch::kDiffers;
    if ((readsGroundSlope && in.groundSlope != w.groundSlope) || in.stopFlag != e.d.StopFlag)
        return InputMatch::kDiffers;
    if (in.intTc1 != e.d.Settings.Rain1.IntTc || in.intTc2 != e.d.Settings.Rain2.IntTc) return InputMatch::kDiffers;
    const std::int32_t down = e.Down(i);
    if (in.down != down || in.downMindep != e.Line(down).Mindep) return InputMatch::kDiffers;
    const std::array<std::int32_t, 3> lines = e.Incoming(i);
    bool sameTimes = true, sameFlows = true;
    for (std::size_t k = 0; k < 3; ++k) {
        bool sameTime = true, sameFlow = true;
        if (!ViewHolds(e, lines[k], in.upstream[k], sameTime, sameFlow)) return InputMatch::kDiffers;
        sameTimes = sameTimes && sameTime;
        sameFlows = sameFlows && sameFlow;
    }
    if (!sameFlows) {
        float flow = 0;
        if (std::isnan(in.flowIn) || !JunctionFlowOf(e, i, flow) || !SameBits(flow, in.flowIn))
            return InputMatch::kDiffers;
    }
    if (sameTimes) return InputMatch::kSame;
    start = StartTime(e, i);
    return std::bit_cast<std::uint64_t>(start) == std::bit_cast<std::uint64_t>(in.startTime) ? InputMatch::kSame
                                                                                            : InputMatch::kTimeOnly;
}

// Whether the line's records are as they were when its memo was last seen
// (or kept): then they hold the memo's output. A change of the records
// takes the memo out of its epoch (MarkChanged).
bool OwnRecordsSeen(const DesignMemos& memos, const DesignMemo& m) { return m.seenEpoch == memos.epoch; }

// CompareInputs by the change stamps alone, the line's own records seen.
bool NothingElseChangedSince(Engine& e, const LineWalk& w, const DesignMemo& m) {
    const DesignMemos& memos = *e.memos;
    if (!m.fixedPoint) return false;
    const DesignInput& in = m.input;
    if ((m.readsGroundSlope && in.groundSlope != w.groundSlope) || in.stopFlag != e.d.StopFlag) return false;
    if (in.intTc1 != e.d.Settings.Rain1.IntTc || in.intTc2 != e.d.Settings.Rain2.IntTc) return false;
    // The line below as CompareInputs compares it: its records are on their
    // way for the next visit, its stamp would wait for memory.
    const std::int32_t down = e.Down(w.line);
    if (in.down != down || in.downMindep != e.Line(down).Mindep) return false;
    auto changed = [&](std::int32_t x) { return memos.changedAt[static_cast<std::size_t>(x)] > m.seenAt; };
    for (std::int32_t x : e.Incoming(w.line))
        if (changed(x)) return false;
    return true;
}

// The memo's design, kept for junction time `start` where its passes find
// the same intensities there: the input of the memo's design is then the
// line's now, its output the same but the time. A design that left its
// time as it found it (a check keeping a design's time, no pass) is not
// retimed.
bool Retime(Engine& e, const LineWalk& w, DesignMemo& m, double start) {
    float time = 0;
    if (!m.setsTime || !RetimedDesign(e, w.line, start, m.output.passes, time)) return false;
    m.output.fields.ct = time;
    m.input.startTime = start;
    for (UpstreamView& v : m.input.upstream) v.ct = e.Line(v.line).CT;
    ++e.memos->retimed;
    return true;
}

}  // namespace

bool ReuseDesign(Engine& e, LineWalk& w) {
    if (!e.memos) return false;
    const auto i = static_cast<std::size_t>(w.line);
    if (i >= e.memos->byLine.size()) return false;
    DesignMemo& m = e.memos->byLine[i];
    if (m.generation != e.memos->generation || w.counter < m.counterLow || w.counter > m.counterHigh) return false;
    const bool seen = OwnRecordsSeen(*e.memos, m);
    // Records holding an output that is no input of its own design.
    if (seen && m.outputAltersInput) return false;
    // Whether the line's records equal the output already.
    bool current = true;
    if (!seen || !NothingElseChangedSince(e, w, m)) {
        double start = 0;
        const InputMatch match = CompareInputs(e, w, m, start);
        if (match == InputMatch::kDiffers) return false;
        if (match == InputMatch::kTimeOnly && !Retime(e, w, m, start)) return false;
        current = match == InputMatch::kSame && m.fixedPoint &&
                  SameUnreadFields(e.Line(w.line), m.output.fields, UnreadOf(e, m));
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

void BeginWalk(Engine& e) {
    if (!e.reuseDesigns) return;
    if (!e.memos) e.memos = KeptTables<DesignMemos>::Take();
    if (!e.choices) e.choices = TakePipeChoices();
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

void MarkChanged(Engine& e, std::int32_t line) {
    if (!e.memos) return;
    DesignMemos& m = *e.memos;
    const auto i = static_cast<std::size_t>(line);
    if (i < m.changedAt.size()) m.changedAt[i] = ++m.clock;
    // Its own stamp, where a visit looks first: the memo no longer seen.
    if (i < m.byLine.size()) m.byLine[i].seenEpoch = 0;
}

void OpenDesign(Engine& e, const LineWalk& w) {
    DesignMemo& m = MemoOf(e, w.line);
    m.generation = 0;
    CaptureInput(e, w, m.input);
}

void KeepDesign(Engine& e, const LineWalk& w, int counterSteps, bool setN, bool setStop, const DesignPasses& passes) {
    DesignMemo& m = MemoOf(e, w.line);
    CaptureOutput(e, w, counterSteps, setN, setStop, m.output);
    m.output.passes = passes;
    const model::SewerLine& line = e.Line(w.line);
    const model::LineResult& result = e.Result(w.line);
    const model::LineLink& link = e.Link(w.line);
    // Taken again, the design writes its fields over the input: the
    // records must differ from it in those alone.
    // Each question below is asked only of a record that differs at all.
    const DesignInput& in = m.input;
    const bool lineChanged = DiffersBeyond(in.line, line, LineBytes{});
    const bool resultChanged = DiffersBeyond(in.result, result, ResultBytes{});
    const bool linkChanged = DiffersBeyond(in.link, link, LinkBytes{});
    auto lineDiffersBeyond = [&](const LineBytes& ignored) {
        return lineChanged && DiffersBeyond(in.line, line, ignored);
    };
    auto resultDiffersBeyond = [&](const ResultBytes& ignored) {
        return resultChanged && DiffersBeyond(in.result, result, ignored);
    };
    auto linkDiffersBeyond = [&](const LinkBytes& ignored) {
        return linkChanged && DiffersBeyond(in.link, link, ignored);
    };
    const bool same = !resultChanged && !linkChanged;
    if (!same || lineChanged) MarkChanged(e, w.line);
    if (lineDiffersBeyond(kDesignedLineBytes) || resultDiffersBeyond(kDesignedResultBytes | kSheetBytes) ||
        linkDiffersBeyond(kDesignedLinkBytes | kPositionBytes))
        return;
    m.generation = e.memos->generation;
    m.counterLow = w.counterLow;
    m.counterHigh = w.counterHigh;
    m.readsGroundSlope = !w.groundSlopeSet;
    m.setsTime = w.timeSet;
    m.placesUnread = w.placesSet;
    m.fixedPoint = same && !lineDiffersBeyond(UnreadBytes(UnreadOf(e, m)));
    // Whatever mode compares it: the fewest bytes a comparison looks at.
    m.outputAltersInput = lineDiffersBeyond(UnreadBytes({m.setsTime, m.placesUnread})) ||
                          resultDiffersBeyond(kSheetBytes) || linkDiffersBeyond(kPositionBytes);
    m.seenAt = e.memos->clock;
    m.seenEpoch = e.memos->epoch;
}

}  // namespace talvo::engine
