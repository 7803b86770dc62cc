#pragma once
// Questions a command puts to the user: message boxes, point and entity
// picks in the plan window, file dialogs. The Qt windows implement it;
// ScriptedPrompter replays answers queued by a test and records every prompt.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/entities/entity.h"

namespace talvo::cad {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// An entity picked in the plan window and the point picked on it.
struct EntityPick {
    Entity entity;
    Point3 point{};
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // A modal message box. `defaultAnswer` is the button that has the focus
    // (Yes or No for Buttons::YesNo; Yes, No or Cancel for
    // Buttons::YesNoCancel; Ok otherwise).
    virtual Answer Message(std::string_view text, Buttons buttons = Buttons::Ok,
                           Answer defaultAnswer = Answer::Ok, std::string_view title = {}) = 0;
    // nullopt when the user cancels the pick.
    virtual std::optional<Point3> PickPoint(std::string_view prompt) = 0;
    virtual std::optional<EntityPick> PickEntity(std::string_view prompt) = 0;
    // `filter` as "Description|*.ext|..."; nullopt when the dialog is cancelled.
    virtual std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter) = 0;
    virtual std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view suggestedName = {}) = 0;
};

class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        std::string text;
        std::string title;
        Buttons buttons = Buttons::Ok;
        Answer answer = Answer::Ok;
    };

    // Message boxes take the queued answers in order; with the queue empty
    // they answer with their default button.
    Answer Message(std::string_view text, Buttons buttons = Buttons::Ok,
                   Answer defaultAnswer = Answer::Ok, std::string_view title = {}) override;
    // Picks and dialogs take their queues; an empty queue cancels.
    std::optional<Point3> PickPoint(std::string_view prompt) override;
    std::optional<EntityPick> PickEntity(std::string_view prompt) override;
    std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter) override;
    std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                            std::string_view suggestedName = {}) override;

    // Texts of the message boxes shown, in order.
    std::vector<std::string> MessageTexts() const;

    std::deque<Answer> answers;
    std::deque<std::optional<Point3>> points;
    std::deque<std::optional<EntityPick>> entities;
    std::deque<std::optional<std::string>> files;   // open and save dialogs share it

    std::vector<Shown> shown;            // every message box, in order
    std::vector<std::string> prompts;    // every pick and dialog prompt or title, in order
};

}  // namespace talvo::cad
