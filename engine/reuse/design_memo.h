#pragma once
// Reuse of line designs. A full solve designs every line many times (each
// pass, and each path's walk, goes on down to the outlet), mostly with
// inputs that have not changed since the line's last design. A line's design
// is a function of its own records (but for a time of concentration it sets
// before reading it), some fields of the lines entering its upstream
// junction (UpstreamView; their times and flows only through the junction's
// time and flow they give, JunctionTime and JunctionFlow), the minimum depth
// of the line below, the intensity break times, the stop flag, the walk's
// ground slope (only while the design has set none of its own) and the
// walk's iteration counter (through its comparisons only). When all of
// these equal those of the line's last design, that design's result is
// taken as it is: the same values, flag, Manning n and counter steps as
// designing again. When they differ in the junction time alone, it is taken
// with the time designing again would set, where that leaves every pass's
// intensity as it was (RetimedDesign).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/line_steps.h"

namespace talvo::engine {

// What the design reads of a line entering the upstream junction: its
// times, levels, size, kind, flow and links. The whole records would be
// kept for every line, and a solve keeps one memo per line.
struct UpstreamView {
    std::int32_t line = 0;
    float ct = 0, invDown = 0, dia = 0;
    model::FixedText<4> conduit;
    model::FixedText<7> status;
    float areaTotal = 0, qd = 0;
    std::int32_t up2 = 0, up3 = 0;
    std::int32_t done = 0;   // designed in this pass: its inverts are placed

    friend bool operator==(const UpstreamView&, const UpstreamView&) = default;
};

struct DesignInput {
    double groundSlope = 0;
    double intTc1 = 0, intTc2 = 0;
    std::string stopFlag;
    std::int32_t down = 0;
    float downMindep = 0;
    model::SewerLine line;
    model::LineResult result;
    model::LineLink link;
    std::array<UpstreamView, 3> upstream;
    // JunctionFlow of the views, not a number when it has none: the flows
    // are inputs only as far as they move it.
    float flowIn = 0;
    // JunctionTime of the views: the design reads their times through it
    // alone, so they are inputs only as far as they move it.
    double startTime = 0;

    friend bool operator==(const DesignInput&, const DesignInput&) = default;
};

// The fields of its line's records that a design writes; it leaves the
// others as it found them (KeepDesign keeps only a design that did), so the
// records it left are its input's with these.
struct DesignedFields {
    float inten = 0, dia = 0, waterDepth = 0, slope = 0, drop = 0, invUp = 0, invDown = 0, mindep = 0, ct = 0;
    float qd = 0, vd = 0, dropSpacing = 0, diaM = 0;
    std::int32_t done = 0;
    model::FixedText<7> status;

    static DesignedFields Of(const model::SewerLine& s, const model::LineResult& r, const model::LineLink& l);
    void WriteTo(model::SewerLine& s, model::LineResult& r, model::LineLink& l) const;
};

// What each pass of a design assumed and found: the velocity its time of
// concentration took and the intensity at that time. Enough to tell, for
// another junction time, whether every pass finds the same intensity
// (RetimedDesign); a design of more passes than are kept is not retimed.
// The design holds its velocities in doubles, but each is a single (a
// velocity record, or 1), so a single keeps it exactly.
struct DesignPasses {
    static constexpr int kKept = 3;
    int count = 0;
    std::array<float, kKept> travel{}, inten{};

    void Add(double velocity, float intensity) {
        if (count < kKept) {
            travel[static_cast<std::size_t>(count)] = static_cast<float>(velocity);
            inten[static_cast<std::size_t>(count)] = intensity;
        }
        ++count;
    }
};

struct DesignOutput {
    double intTc1 = 0, intTc2 = 0;
    std::string stopFlag;
    bool setN = false;   // the design set the current n
    double currentN = 0;
    // The design stopped a pipe choice: the line and cause of the stop.
    bool setStop = false;
    std::int32_t stopLine = 0;
    std::string stopCause;
    double canalSideSlope = 0;
    double groundSlope = 0;
    int counterSteps = 0;
    DesignedFields fields;
    DesignPasses passes;
};

struct DesignMemo {
    // Holds a design when this is the generation of its DesignMemos.
    std::uint64_t generation = 0;
    // The design set the line's time of concentration before reading it:
    // the time it found is no input.
    bool setsTime = false;
    // The design set the line's slope and inverts before reading them: the
    // values it found are no input.
    bool placesUnread = false;
    // The line's records with the design's outcome are an input of the same
    // design (they differ from the input at most in an unread time).
    bool fixedPoint = false;
    // The line's records with the design's outcome differ from its input
    // where a comparison of the input looks (whatever the mode leaves
    // unread): while they hold that outcome, the design is not taken again.
    bool outputAltersInput = false;
    // The design read the walk's ground slope: it set none of its own
    // (a design that sets it reads it only after).
    bool readsGroundSlope = true;
    int counterLow = 0, counterHigh = 0;
    // Clock and epoch (DesignMemos) when the line's records were last known
    // to equal the output, and the other lines' the input; a change of the
    // line's records since sets the epoch to 0.
    std::uint64_t seenAt = 0;
    std::uint64_t seenEpoch = 0;
    DesignInput input;
    DesignOutput output;
};

// Comparing a line's whole input on every visit costs more than most
// designs save. So, within an epoch, every change of a line's records is
// stamped: while no line the input reads has changed since the input was
// last seen equal to the records, it still is. An epoch holds while records
// change only through the visits of walks (a visit changes only its own
// line); a new one begins wherever anything else may have written them.
struct DesignMemos {
    std::vector<DesignMemo> byLine;
    std::vector<std::uint64_t> changedAt;   // by line: clock of its last change
    std::uint64_t generation = 1;
    std::uint64_t clock = 1;
    std::uint64_t epoch = 1;
    bool inBatch = false;
    std::uint64_t retimed = 0;   // designs taken again at another junction time

    // For the next command (kept_tables.h): every memo counts as empty. The
    // clock goes on, so no stamp is later than a memo seen from now on.
    void Renew() {
        ++generation;
        ++epoch;
        inBatch = false;
    }
};

// Walks run back to back with nothing but walks changing the records in
// between (the design passes, the invert calculation) share one epoch.
class WalkBatch {
public:
    explicit WalkBatch(Engine& e);
    ~WalkBatch();
    WalkBatch(const WalkBatch&) = delete;
    WalkBatch& operator=(const WalkBatch&) = delete;

private:
    Engine& e_;
    bool outer_;
};

// A walk outside a batch begins and ends an epoch of its own.
void BeginWalk(Engine& e);
void EndWalk(Engine& e);

// The visit to line `line` changed its records.
void MarkChanged(Engine& e, std::int32_t line);

// Before designing line w.line: its memo takes the inputs the line has now
// and holds no design until KeepDesign, called only for a design that ends well.
void OpenDesign(Engine& e, const LineWalk& w);
// After the design: the memo of OpenDesign holds its outcome, unless the
// design wrote a field of its records beyond DesignedFields. Marks a change
// of the line's records.
// `setN`, `setStop`: the design wrote the current n, the stop's line.
void KeepDesign(Engine& e, const LineWalk& w, int counterSteps, bool setN, bool setStop, const DesignPasses& passes);
// `records`: the line's own records too; a fixed point leaves them as they are.
void ApplyOutput(Engine& e, LineWalk& w, const DesignOutput& out, bool records);

// When the memo of line w.line holds a design for exactly the inputs the
// line has now, or for the same ones but the junction time and its passes
// find the same intensities at the new time (RetimedDesign): takes it (as
// ApplyOutput, with the new time, marking a change of the line's records)
// and says so.
bool ReuseDesign(Engine& e, LineWalk& w);

}  // namespace talvo::engine
