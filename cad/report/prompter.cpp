/*
 * Stands in for a user by feeding each question from the front of a queue and logging what was
 * asked. When a queue runs dry, a message box gets its default answer and a pick or dialog counts
 * as cancelled.
 */
#include "cad/report/prompter.h"

namespace talvo::cad {
namespace {

// A queued nullopt comes back just as an empty queue does, so a cancel can be placed between two
// picks.
template <typename T>
std::optional<T> Take(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    std::optional<T> v = std::move(queue.front());
    queue.pop_front();
    return v;
}

}  // namespace

Answer ScriptedPrompter::Message(std::string_view text, Buttons buttons, Answer defaultAnswer,
                                 std::string_view title) {
    Answer a = defaultAnswer;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    // Logged after the answer is settled, so the entry holds a default answer too.
    shown.push_back({std::string(text), std::string(title), buttons, a});
    return a;
}

std::optional<Point3> ScriptedPrompter::PickPoint(std::string_view prompt) {
    prompts.emplace_back(prompt);
    return Take(points);
}

std::optional<EntityPick> ScriptedPrompter::PickEntity(std::string_view prompt) {
    prompts.emplace_back(prompt);
    return Take(entities);
}

std::optional<std::string> ScriptedPrompter::OpenFileName(std::string_view title, std::string_view) {
    prompts.emplace_back(title);
    return Take(files);
}

std::optional<std::string> ScriptedPrompter::SaveFileName(std::string_view title, std::string_view,
                                                          std::string_view) {
    prompts.emplace_back(title);
    return Take(files);
}

std::vector<std::string> ScriptedPrompter::MessageTexts() const {
    std::vector<std::string> texts;
    texts.reserve(shown.size());
    for (const Shown& s : shown) texts.push_back(s.text);
    return texts;
}

}  // namespace talvo::cad
