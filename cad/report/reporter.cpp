/*
 * Trims the message log, turns item counts into a percentage and brackets each command with a name
 * for the status panel, all written out through the virtual setters; commands nest because
 * BeginCommand hands back the outer name that EndCommand must receive.
 */
#include "cad/report/reporter.h"

#include <algorithm>
#include <cmath>

namespace talvo::cad {

void AppendToLog(std::string& log, std::string_view text) {
    if (text.size() + log.size() > kLogLimit) {
        // The search starts at position len(text) + 100, counted from 1.
        const std::size_t from = text.size() + 99;
        // With 100 characters arriving the search starts at index 199, so a match removes at least
        // that much in one cut; no second cut follows.
        const std::size_t at = from < log.size() ? log.find("\r\n", from) : std::string::npos;
        if (at == std::string::npos)
            log.erase(0, std::min<std::size_t>(1, log.size()));
        else
            log.erase(0, at + 2);
    }
    log.append(text);
    log.append("\r\n");
}

void Reporter::ReportProgress(std::int64_t i, std::int64_t n) {
    int value = 0;
    if (n > 0) {
        // Item 1 of 3 gives 33.33, cut to 33; an i beyond n ends at 100.
        const double v = std::trunc(static_cast<double>(i) / static_cast<double>(n) * 100.0);
        value = static_cast<int>(std::clamp(v, 0.0, 100.0));
    }
    ShowProgress(value);
}

void Reporter::ShowProgress(int value) {
    value = std::clamp(value, 0, 100);
    SetProgress(value);
    SetPercentText(std::to_string(value));
}

void Reporter::ClearProgress() {
    SetProgress(0);
    SetPercentText("");
}

void Reporter::ShowCancelled() {
    SetStatus("Ready");
    ClearProgress();
}

std::string Reporter::BeginCommand(std::string_view name) {
    std::string outer = std::move(running_);
    running_ = std::string(name);
    SetStatus("");
    return outer;
}

void Reporter::EndCommand(std::string outer) {
    // The outer name goes back before SetStatus runs, because an emptied phase text is shown as
    // the running name.
    running_ = std::move(outer);
    const std::string last = Status();
    SetStatus(last == "Ready" || last == "Error" ? last : "");
}

void MemoryReporter::LogMessage(std::string_view text) {
    logLines.emplace_back(text);
    AppendToLog(log, text);
}

void MemoryReporter::SetStatus(std::string_view text) {
    status = std::string(text);
    statusHistory.push_back(status);
    shownStatus = std::string(ShownStatus(status));
}

void MemoryReporter::SetProgress(int value) {
    progress = std::clamp(value, 0, 100);
    progressHistory.push_back(progress);
}

}  // namespace talvo::cad
