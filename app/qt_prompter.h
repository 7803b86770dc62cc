#pragma once
// Message boxes, picks in the plan window and file dialogs for the commands.

#include "cad/report/prompter.h"

#include <QFileDialog>
#include <QString>

class QWidget;

namespace talvo::cad {
class CadApp;
}

namespace talvo::picture {
class PlanView;
}

namespace talvo::app {


class QtPrompter : public cad::Prompter {
public:
    // Message boxes and dialogs open over the window that asks (the active
    // one), over `owner` when none is active; picks go to `plan`.
    QtPrompter(QWidget* owner = nullptr, picture::PlanView* plan = nullptr) : owner_(owner), plan_(plan) {}

    cad::Answer Message(std::string_view text, cad::Buttons buttons = cad::Buttons::Ok,
                        cad::Answer defaultAnswer = cad::Answer::Ok, std::string_view title = {}) override;
    std::optional<cad::Point3> PickPoint(std::string_view prompt) override;
    std::optional<cad::EntityPick> PickEntity(std::string_view prompt) override;
    std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter) override;
    std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                            std::string_view suggestedName = {}) override;

    void SetOwner(QWidget* owner) { owner_ = owner; }
    void SetPlan(picture::PlanView* plan) { plan_ = plan; }
    // Entity picks answer entities of the host's active drawing.
    void SetCad(cad::CadApp* cad) { cad_ = cad; }

    // The window a message box or dialog opens over.
    QWidget* DialogParent() const;

private:
    QWidget* owner_;
    picture::PlanView* plan_;
    cad::CadApp* cad_ = nullptr;
};

// "Description|*.ext|Other|*.a;*.b" as a file dialog's filter.
QString DialogFilter(std::string_view filter);
// The suffix a save dialog adds for a Qt name filter: its first pattern's
// ("Workbook (*.xlsx *.xls)" -> "xlsx"); empty where it names none ("*.*").
QString FilterSuffix(const QString& nameFilter);
// `name` with `.suffix` added when its file name has no suffix of its own.
QString WithSuffix(const QString& name, const QString& suffix);
// A save dialog that adds the chosen filter's suffix to a name typed
// without one; empty when cancelled.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                        QFileDialog::Options options = {});

}  // namespace talvo::app
