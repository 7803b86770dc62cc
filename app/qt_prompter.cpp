#include "app/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/plan_view.h"
#include "app/qt_text.h"
#include "cad/cad_app.h"

namespace talvo::app {
namespace {

// While a pick runs the other windows wait, so that no second command starts.
class WindowsWait {
public:
    explicit WindowsWait(QWidget* keep) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != keep->window() && w->isEnabled()) {
                w->setEnabled(false);
                disabled_.push_back(w);
            }
    }
    ~WindowsWait() {
        for (QWidget* w : disabled_) w->setEnabled(true);
    }

private:
    std::vector<QWidget*> disabled_;
};

}  // namespace

QString DialogFilter(std::string_view filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        // "BRIMA File (*.cfg)" already names its patterns; Qt reads the last parentheses.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << description;
    }
    return out.join(QStringLiteral(";;"));
}

cad::Answer QtPrompter::Message(std::string_view text, cad::Buttons buttons, cad::Answer defaultAnswer,
                                std::string_view title) {
    QMessageBox box(owner_);
    box.setWindowTitle(title.empty() ? QStringLiteral("TALVO") : Q(title));
    box.setText(Q(text));
    switch (buttons) {
    case cad::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case cad::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(defaultAnswer == cad::Answer::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case cad::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultAnswer == cad::Answer::No ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return cad::Answer::Cancel;
    case QMessageBox::Yes: return cad::Answer::Yes;
    case QMessageBox::No: return cad::Answer::No;
    default: return buttons == cad::Buttons::YesNo ? cad::Answer::No : cad::Answer::Ok;
    }
}

std::optional<cad::Point3> QtPrompter::PickPoint(std::string_view prompt) {
    if (!plan_) return std::nullopt;
    const WindowsWait wait(plan_);
    const std::optional<PlanPoint> p = plan_->PickPoint(Q(prompt));
    if (!p) return std::nullopt;
    return cad::Point3{p->x, p->y, 0};
}

std::optional<cad::EntityPick> QtPrompter::PickEntity(std::string_view prompt) {
    const std::optional<cad::Point3> p = PickPoint(prompt);
    if (!p) return std::nullopt;
    const std::optional<std::uint64_t> handle = plan_->EntityAt({p->x, p->y});
    cad::CadDoc* doc = cad_ ? cad_->ActiveDocumentOrNull() : nullptr;
    if (!handle || !doc) return std::nullopt;
    cad::Entity entity = doc->HandleToObject(*handle);
    if (!entity) return std::nullopt;
    return cad::EntityPick{entity, *p};
}

std::optional<std::string> QtPrompter::OpenFileName(std::string_view title, std::string_view filter) {
    const QString name = QFileDialog::getOpenFileName(owner_, Q(title), QString(), DialogFilter(filter));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> QtPrompter::SaveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view suggestedName) {
    // Commands that overwrite ask for themselves.
    const QString name = QFileDialog::getSaveFileName(owner_, Q(title), Q(suggestedName), DialogFilter(filter),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

}  // namespace talvo::app
