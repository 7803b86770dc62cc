/*
 * Turns each message into lines ended by '\n', appends them to one string, cuts the oldest past
 * the limit, then tells the listener.
 */
#include "app/panel/session_log.h"

#include <algorithm>

namespace talvo::app {

void SessionLog::Append(std::string_view message) {
    std::string lines;
    lines.reserve(message.size() + 1);
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        lines += message[i];
    }
    lines += '\n';
    lines_ += static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    text_ += lines;
    if (text_.size() > keptBytes_) {
        // Whole lines go from the top, at least a quarter of what is kept.
        std::size_t cut = text_.find('\n', text_.size() - keptBytes_ * 3 / 4);
        // With 100 bytes kept and 120 held, the search starts at 45; a last line of 80 bytes
        // empties the log.
        cut = cut == std::string::npos ? text_.size() : cut + 1;
        const std::size_t gone = static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + cut, '\n'));
        text_.erase(0, cut);
        lines_ -= gone;
        dropped_ += gone;
    }
    // Passes the whole message, even when the cut kept none of it.
    if (onAppend) onAppend(lines);
}

}  // namespace talvo::app
