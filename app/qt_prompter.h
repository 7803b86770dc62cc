#pragma once
// Message boxes, picks in the plan window and file dialogs for the commands.

#include "cad/report/prompter.h"

#include <QString>

class QWidget;

namespace talvo::cad {
class CadApp;
}

namespace talvo::app {

class PlanView;

class QtPrompter : public cad::Prompter {
public:
    // `owner` parents the message boxes and dialogs; picks go to `plan`.
    QtPrompter(QWidget* owner = nullptr, PlanView* plan = nullptr) : owner_(owner), plan_(plan) {}

    cad::Answer Message(std::string_view text, cad::Buttons buttons = cad::Buttons::Ok,
                        cad::Answer defaultAnswer = cad::Answer::Ok, std::string_view title = {}) override;
    std::optional<cad::Point3> PickPoint(std::string_view prompt) override;
    std::optional<cad::EntityPick> PickEntity(std::string_view prompt) override;
    std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter) override;
    std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                            std::string_view suggestedName = {}) override;

    void SetOwner(QWidget* owner) { owner_ = owner; }
    void SetPlan(PlanView* plan) { plan_ = plan; }
    // Entity picks answer entities of the host's active drawing.
    void SetCad(cad::CadApp* cad) { cad_ = cad; }

private:
    QWidget* owner_;
    PlanView* plan_;
    cad::CadApp* cad_ = nullptr;
};

// "Description|*.ext|Other|*.a;*.b" as a file dialog's filter.
QString DialogFilter(std::string_view filter);

}  // namespace talvo::app
