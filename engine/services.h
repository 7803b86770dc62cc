#pragma once
// What the design engine needs of the world outside the records: the log and
// panels, the Esc poll, message boxes and the error markers in the drawing.
// The engine computes on the records only; markers go through ErrorMarks so
// that a test or a benchmark runs without a drawing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"

namespace talvo::engine {

// Which end of a line's drawing entity a marker points at.
enum class LineEnd { Start, End };

// Error markers: a line on layer "ERROR" from the base point to the faulty
// spot, in the colour of the error code. The drawing adapter finds the spot
// from the line's entity (LineEntities); `x`, `y` are the record's own
// rounded coordinates of that end, for adapters without a drawing.
class ErrorMarks {
public:
    virtual ~ErrorMarks() = default;
    virtual void MarkError(std::int32_t line, LineEnd end, double x, double y, int code,
                           std::string_view message) = 0;
    virtual void ClearErrorMarkers() = 0;
};

// Keeps the markers in memory; logs their messages through a reporter.
class RecordingErrorMarks : public ErrorMarks {
public:
    struct Marker {
        std::int32_t line = 0;
        LineEnd end = LineEnd::Start;
        double x = 0, y = 0;
        int code = 0;
    };
    explicit RecordingErrorMarks(cad::Reporter* log = nullptr) : log_(log) {}
    void MarkError(std::int32_t line, LineEnd end, double x, double y, int code,
                   std::string_view message) override {
        markers.push_back({line, end, x, y, code});
        if (log_ && !message.empty()) log_->LogMessage(message);
    }
    void ClearErrorMarkers() override { markers.clear(); ++clears; }

    std::vector<Marker> markers;
    int clears = 0;

private:
    cad::Reporter* log_;
};

struct Services {
    cad::Reporter& report;
    cad::EscPoll& esc;
    cad::Prompter& prompt;
    ErrorMarks& marks;

    void Log(std::string_view text) { report.LogMessage(text); }
    void Message(std::string_view text) { prompt.Message(text); }
};

// Everything in memory, for tests and benchmarks.
struct MemoryServices {
    cad::MemoryReporter reporter;
    cad::ScriptedEscPoll esc;
    cad::ScriptedPrompter prompter;
    RecordingErrorMarks marks{&reporter};
    Services services{reporter, esc, prompter, marks};

    explicit MemoryServices(std::int64_t escAtPoll = 0) : esc(escAtPoll) {}
    MemoryServices(const MemoryServices&) = delete;
    MemoryServices& operator=(const MemoryServices&) = delete;
};

}  // namespace talvo::engine
