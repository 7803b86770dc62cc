#pragma once
// The working context of the design routines: the project's records, the
// services they report through, and the bounds of their loops.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "common/vector_state.h"
#include "engine/services.h"
#include "model/project_data.h"

namespace talvo::engine {

// Newton solvers and repair loops that the method leaves open end here;
// the line design logs it and keeps the last value.
inline constexpr int kNewtonLimit = 100;
inline constexpr int kRepairLoopLimit = 2000;

// An Engine serves one command (or one edit): the designs and angles it
// keeps for reuse assume that the tables, the settings and the mode stay as
// they are while it lives.
inline const model::DiaRow kBlankDiaRow{};

// A given size the pipe choice could not keep: the size, the flow and the
// size's full-bore capacity at the line's slope (l/s), and the code.
struct DroppedGivenSize {
    float given = 0;
    double flow = 0;
    double capacity = 0;
    std::string code;
};

struct Engine {
    model::ProjectData& d;
    Services& sv;
    // Side slope z of the canal line being designed.
    double canalSideSlope = 0;
    // Messages and log lines the design routines have given.
    int notes = 0;
    // The line whose design is under way, for a failure that ends the
    // command to name it (0: none).
    std::int32_t currentLine = 0;
    // Where Esc stopped a pass of this command ("in the connection of the
    // lines at line 3 of 65"), for its closing line; empty: none did.
    std::string escStop;
    // Lines whose design met a division by zero in this command (the step
    // stored nothing and the drop was set to 0): broken, whatever else holds.
    std::set<std::int32_t> divisionFailed;
    // Full-flow lines ("F") the pipe choice met without a diameter in this
    // command: the criteria say why they have no size.
    std::set<std::int32_t> fullFlowWithoutSize;
    // Sizes given by the code "D" that the pipe choice dropped in this
    // command because they do not carry the flow (ReportDroppedGivenSizes).
    std::map<std::int32_t, DroppedGivenSize> droppedGivenSizes;
    // Slopes given by the code "S" as this command found them, by line
    // (ReportChangedGivenSlopes).
    std::map<std::int32_t, float> givenSlopes;
    // Reuse a line's design, or a pipe choice, when its inputs are those of
    // one already made in this command (engine/reuse/).
    bool reuseDesigns = true;
    std::shared_ptr<struct DesignMemos> memos;
    std::shared_ptr<struct PipeChoices> choices;

    // Clears what other code may have left in the vector registers, which
    // would slow every computation of the command (common/vector_state.h).
    Engine(model::ProjectData& data, Services& services) : d(data), sv(services) {
        common::ClearUpperVectorState();
    }

    // Logs `text` the first time a loop of kind `kind` gives up on `line`
    // during this command; a line designed many times is reported once.
    void ReportOnce(int kind, std::int32_t line, const std::string& text);

    // A message box about one line; the log carries it too, naming the
    // line by its manholes. `plain`, when given, follows the text in both:
    // the line by its manhole names and what is wrong (line_fault_text.h).
    void LineMessage(std::int32_t line, const std::string& text, const std::string& plain = {});

    // A line number from a link or a table: 0 unless it names a loaded line.
    std::int32_t Valid(std::int64_t i) const { return d.IsLine(i) ? static_cast<std::int32_t>(i) : 0; }

    // Records of a checked line number; 0 reads the blank template.
    model::SewerLine& Line(std::int32_t i) { return d.SewerLines[static_cast<std::size_t>(Valid(i))]; }
    model::LineResult& Result(std::int32_t i) { return d.LineResults[static_cast<std::size_t>(Valid(i))]; }
    model::LineLink& Link(std::int32_t i) { return d.LineLinks[static_cast<std::size_t>(Valid(i))]; }

    // Links followed through Valid().
    std::int32_t Down(std::int32_t i) { return Valid(Link(i).Down); }
    std::int32_t Up(std::int32_t i) { return Valid(Link(i).Up); }
    std::int32_t Up2(std::int32_t i) { return Valid(Link(i).Up2); }
    std::int32_t Up3(std::int32_t i) { return Valid(Link(i).Up3); }

    // The lines entering line i's upstream junction: its main upstream line
    // and that line's junction links (0 where there is none).
    std::array<std::int32_t, 3> Incoming(std::int32_t i) {
        const std::int32_t u = Up(i);
        return {u, u > 0 ? Up2(u) : 0, u > 0 ? Up3(u) : 0};
    }

    bool DesignMode() const { return d.SolveMode == "D"; }
    // Whether a design pass sets line i's time of concentration: always in
    // design mode; in check mode where no design left the line one.
    bool SetsTime(std::int32_t i) const {
        const auto k = static_cast<std::size_t>(i);
        return DesignMode() || (k < d.TimeWorkedOut.size() && d.TimeWorkedOut[k]);
    }
    bool NVariable() const;

    std::int32_t DiaCount() const { return std::clamp<std::int32_t>(d.DiaCount, 0, model::kMaxTableRows); }
    std::int32_t CanalCount() const;
    // Table rows that serve a diameter or bed width. A size beyond the table
    // takes the largest row rather than the sort's spare row 0; an empty
    // table gives a blank row.
    const model::DiaRow& DiaRowFor(double dia) const {
        const std::int32_t k = DiaRowIndex(dia);
        return DiaRowAt(k > 0 ? k : DiaCount());
    }
    // The row of a line's size, as DiaRowFor; none for a line without size
    // (0), which no table row serves.
    const model::DiaRow* SizeRow(double dia) const { return dia > 0 ? &DiaRowFor(dia) : nullptr; }
    // The first row whose diameter is `dia` or more, 0 when none.
    std::int32_t DiaRowIndex(double dia) const { return model::FindDiaRow(d, dia); }
    const model::CanalRow& CanalRowFor(double width) const;
    const model::DiaRow& DiaRowAt(std::int32_t k) const {
        if (k < 1 || k > DiaCount()) return kBlankDiaRow;
        return d.DiaTable[static_cast<std::size_t>(k)];
    }
    const model::CanalRow& CanalRowAt(std::int32_t k) const;

private:
    std::set<std::pair<int, std::int32_t>> reported_;
};

// "line 12 (A12-A13)": a line as the log names it.
std::string LineNames(Engine& e, std::int32_t line);

// The same box for many lines: the log carries every line, the box is
// shown once, with the count, when the batch ends.
class LineMessageBatch {
public:
    explicit LineMessageBatch(Engine& e) : e_(e) {}
    LineMessageBatch(const LineMessageBatch&) = delete;
    LineMessageBatch& operator=(const LineMessageBatch&) = delete;
    ~LineMessageBatch();
    // `plain` as Engine::LineMessage's; the box carries the first line's.
    void Add(std::int32_t line, const std::string& text, const std::string& plain = {});
    std::int32_t count() const { return count_; }

private:
    Engine& e_;
    std::string first_;
    std::int32_t count_ = 0;
};

}  // namespace talvo::engine
