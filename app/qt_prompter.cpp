/*
 * Puts the commands' questions to the user through Qt: message boxes, picks in the plan view, and
 * open and save dialogs. A cancelled pick or file dialog comes back as an empty optional, while a
 * message box always yields one of the answers. Entity picks build on point picks and then look
 * the handle up in the host's active drawing. The filter helpers work in a chain: DialogFilter
 * makes the Qt filter, FilterSuffix reads a suffix out of it, and WithSuffix applies that to the
 * name the save dialog returns.
 */
#include "app/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include "app/qt_text.h"
#include "cad/cad_app.h"
#include "plan/picture/window/plan_view.h"

namespace talvo::app {
namespace {

// While a pick runs the other windows wait, so that no second command starts.
class WindowsWait {
public:
    // The window holding `keep` stays enabled, since the pick happens there. Windows that are
    // already disabled are not recorded, so the destructor cannot enable one that something else
    // had switched off.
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

// "Drawing|*.a;*.b|Other|*.c" becomes "Drawing (*.a *.b);;Other (*.c)".
QString DialogFilter(std::string_view filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs, so a last description without patterns is dropped.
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

QString FilterSuffix(const QString& nameFilter) {
    // The patterns are in the filter's last parentheses, or the whole filter.
    QString patterns = nameFilter;
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) patterns = nameFilter.mid(open + 1, close - open - 1);
    // With no pattern at all, value(0) gives an empty string, which then fails the match below.
    const QString first = patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts).value(0);
    // Only a star, one dot and a plain extension match: "*.cfg" gives "cfg", while "*.*" and
    // "*.tar.gz" give no suffix.
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch m = plain.match(first);
    return m.hasMatch() ? m.captured(1) : QString();
}

// With suffix "cfg", "plan" and "plan." both become "plan.cfg", but "plan.v2" stays as it is
// because "v2" already counts as its suffix.
QString WithSuffix(const QString& name, const QString& suffix) {
    if (name.isEmpty() || suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    if (name.endsWith(QLatin1Char('/'))) return name;  // a folder, not a file name
    if (name.endsWith(QLatin1Char('.'))) return name + suffix;
    return name + QLatin1Char('.') + suffix;
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                        QFileDialog::Options options) {
    // exec() runs an event loop in which the parent may be destroyed and take the dialog with it;
    // the guarded pointer then turns null.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, suggested, filter);
    // The chosen file and filter are read after the dialog has closed, so closing must not delete
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOptions(options);
    // filterSelected reports only later choices, so the filter selected at the start is applied
    // here.
    dialog->setDefaultSuffix(FilterSuffix(dialog->selectedNameFilter()));
    QObject::connect(dialog.data(), &QFileDialog::filterSelected, dialog.data(),
                     [d = dialog.data()](const QString& chosen) { d->setDefaultSuffix(FilterSuffix(chosen)); });
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return {};  // its window went away with the dialog open
    // A cancelled dialog leaves the name empty, and WithSuffix returns an empty name unchanged.
    QString name = accepted ? dialog->selectedFiles().value(0) : QString();
    // The same rule wherever the name comes from (a platform's own dialog
    // may leave the suffix out).
    name = WithSuffix(name, FilterSuffix(dialog->selectedNameFilter()));
    delete dialog.data();
    return name;
}

// The result is null when no window is active and no owner was set; the dialog then opens without
// a parent.
QWidget* QtPrompter::DialogParent() const {
    // The window that asks is the active one: the profile window, a grid.
    if (QWidget* active = QApplication::activeWindow()) return active;
    return owner_;
}

cad::Answer QtPrompter::Message(std::string_view text, cad::Buttons buttons, cad::Answer defaultAnswer,
                                std::string_view title) {
    // On the heap: the window it opens over may close while it is shown.
    QPointer<QMessageBox> box = new QMessageBox(DialogParent());
    box->setWindowTitle(title.empty() ? QStringLiteral("TALVO") : Q(title));
    box->setText(Q(text));
    switch (buttons) {
    case cad::Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    case cad::Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // A default that is not among the buttons falls back to the accepting one: Answer::Ok, the
        // declared default, selects Yes in the Yes/No boxes.
        box->setDefaultButton(defaultAnswer == cad::Answer::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case cad::Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(defaultAnswer == cad::Answer::No ? QMessageBox::No : QMessageBox::Yes);
        // Escape needs a button of its own here, as the box has no Cancel; it answers No.
        box->setEscapeButton(QMessageBox::No);
        break;
    case cad::Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(defaultAnswer == cad::Answer::No       ? QMessageBox::No
                              : defaultAnswer == cad::Answer::Cancel ? QMessageBox::Cancel
                                                                     : QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    const int shown = box->exec();
    // Does nothing when the box already went away with its parent, because the guarded pointer is
    // null by then.
    delete box.data();
    switch (shown) {
    case QMessageBox::Cancel: return cad::Answer::Cancel;
    case QMessageBox::Yes: return cad::Answer::Yes;
    case QMessageBox::Ok: return cad::Answer::Ok;
    case QMessageBox::No: return cad::Answer::No;
    // Reached when exec() returns none of the four buttons. The answer is then the most cautious
    // one the set offers: No, Cancel, or Ok where Ok is the only button.
    default: return buttons == cad::Buttons::YesNo ? cad::Answer::No
                    : buttons == cad::Buttons::YesNoCancel ? cad::Answer::Cancel
                    : buttons == cad::Buttons::OkCancel ? cad::Answer::Cancel : cad::Answer::Ok;
    }
}

std::optional<cad::Point3> QtPrompter::PickPoint(std::string_view prompt) {
    if (!plan_) return std::nullopt;
    // Lives until the function returns, so the other windows are enabled again after a cancelled
    // pick as well.
    const WindowsWait wait(plan_);
    const std::optional<picture::PlanPoint> p = plan_->PickPoint(Q(prompt));
    if (!p) return std::nullopt;
    // The plan view is flat, so the point always gets z = 0.
    return cad::Point3{p->x, p->y, 0};
}

std::optional<cad::EntityPick> QtPrompter::PickEntity(std::string_view prompt) {
    const std::optional<cad::Point3> p = PickPoint(prompt);
    if (!p) return std::nullopt;
    // plan_ needs no check of its own: PickPoint gives no point without it. The entity is looked
    // up at the picked point, and a miss ends the pick as a cancel would.
    const std::optional<std::uint64_t> handle = plan_->EntityAt({p->x, p->y});
    cad::CadDoc* doc = cad_ ? cad_->ActiveDocumentOrNull() : nullptr;
    if (!handle || !doc) return std::nullopt;
    cad::Entity entity = doc->HandleToObject(*handle);
    if (!entity) return std::nullopt;
    // The point is handed on with the entity, so the caller also knows where it was picked.
    return cad::EntityPick{entity, *p};
}

std::optional<std::string> QtPrompter::OpenFileName(std::string_view title, std::string_view filter) {
    const QString name = QFileDialog::getOpenFileName(DialogParent(), Q(title), QString(), DialogFilter(filter));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> QtPrompter::SaveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view suggestedName) {
    // Commands that overwrite ask for themselves.
    const QString name = AskSaveFileName(DialogParent(), Q(title), Q(suggestedName), DialogFilter(filter),
                                         QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

}  // namespace talvo::app
