#pragma once
// Every line the commands logged since the program started, kept apart
// from the panel's log box, which keeps only its last 1,500 characters or
// so: the log window shows, scrolls and copies all of it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace talvo::app {

class SessionLog {
public:
    // Past this size the oldest lines go, a quarter of the log at a time,
    // and the log says how many: a run that logs for days stays bounded.
    static constexpr std::size_t kKeptBytes = 32u << 20;

    explicit SessionLog(std::size_t keptBytes = kKeptBytes) : keptBytes_(keptBytes) {}

    // One message as LogMessage took it; a line break inside it ("\r\n" or
    // "\n") starts a new line.
    void Append(std::string_view message);

    // The lines kept, each ended by '\n'.
    const std::string& Text() const { return text_; }
    std::size_t Lines() const { return lines_; }
    // Lines of the session no longer kept (the oldest).
    std::size_t Dropped() const { return dropped_; }

    // Told each message appended, its line breaks as '\n'.
    std::function<void(const std::string& lines)> onAppend;

private:
    std::size_t keptBytes_;
    std::string text_;
    std::size_t lines_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace talvo::app
