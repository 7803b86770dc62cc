#pragma once
// What a command tells the user while it runs: the message log, the status
// panel (phase word, "Ready", "Error"), the percent panel and the progress
// bar. The Qt panel implements it; MemoryReporter serves tests and headless runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo::cad {

// The log is kept near this many characters.
inline constexpr std::size_t kLogLimit = 1500;

// Appends `text` and a CR LF to `log`. When the two together exceed
// kLogLimit characters, whole lines go from the top first: everything up to
// and including the first CR LF found at or after position len(text) + 100
// (counted from 1); when there is none, only the log's first character goes.
void AppendToLog(std::string& log, std::string_view text);

class Reporter {
public:
    virtual ~Reporter() = default;

    virtual void LogMessage(std::string_view text) = 0;
    virtual void SetStatus(std::string_view text) = 0;
    // Read back by Solve, which skips the invert calculation on "Error".
    virtual std::string Status() const = 0;
    virtual void SetPercentText(std::string_view text) = 0;
    // 0..100; values outside are clamped.
    virtual void SetProgress(int value) = 0;

    // After item i of n (i from 1): progress = trunc(i / n * 100), in that
    // order of operations; the percent panel shows the same value. n <= 0
    // gives 0.
    void ReportProgress(std::int64_t i, std::int64_t n);
    // Progress bar set to `value` and the percent panel showing it.
    void ShowProgress(int value);
    // Progress bar 0, percent panel empty: the end of a pass.
    void ClearProgress();
    // The response to Esc: status "Ready", progress 0, percent empty.
    void ShowCancelled();

    // From the start of a command to its end the status panel names it
    // wherever the command's own phase text is empty, so that a word an
    // earlier command left ("Ready") never shows while this one runs. At
    // the end the phase text goes, unless the command ended on "Ready"
    // (Esc) or "Error" (a network fault). Status() keeps the phase text
    // alone. BeginCommand returns the command running before, for
    // EndCommand to name again (a window's command started within another).
    std::string BeginCommand(std::string_view name);
    void EndCommand(std::string outer = {});
    // What the status panel shows for the phase text `status`.
    std::string_view ShownStatus(std::string_view status) const { return status.empty() ? running_ : status; }

private:
    std::string running_;
};

// BeginCommand for the life of the object, EndCommand at its end.
class RunningCommand {
public:
    RunningCommand(Reporter& reporter, std::string_view name) : reporter_(reporter), outer_(reporter.BeginCommand(name)) {}
    ~RunningCommand() { reporter_.EndCommand(std::move(outer_)); }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

private:
    Reporter& reporter_;
    std::string outer_;
};

// Keeps everything in members.
class MemoryReporter : public Reporter {
public:
    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
    std::string Status() const override { return status; }
    void SetPercentText(std::string_view text) override { percent = std::string(text); }
    void SetProgress(int value) override;

    std::string log;                          // as the log box holds it, trimmed
    std::vector<std::string> logLines;        // every text logged, in order, untrimmed
    std::string status;
    std::vector<std::string> statusHistory;   // every status text written, in order
    std::string shownStatus;                  // what the status panel shows (ShownStatus)
    std::string percent;
    int progress = 0;
    std::vector<int> progressHistory;         // every progress value set, in order
};

}  // namespace talvo::cad
