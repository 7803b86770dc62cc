/*
 * Keeps the log and the status in strings of its own and copies them into the panel's widgets.
 * Without a panel these two are still stored for Attach to show later, while percent text and
 * progress are dropped. With one, a report updates its widget and repaints it through Paint, whose
 * single clock all widgets share.
 */
#include "app/qt_reporter.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>

#include "app/panel_widget.h"
#include "app/qt_text.h"

namespace talvo::app {
namespace {

constexpr qint64 kLogPaintMs = 40;

QString FromLog(const std::string& log) {
    QString text = QString::fromStdString(log);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace

void QtReporter::Attach(PanelWidget* panel) {
    panel_ = panel;
    if (!panel_) return;
    // Nothing reported yet: the panel's own text becomes the status, so Status() returns it.
    if (status_.empty())
        status_ = panel_->StatusPanel()->text().toStdString();
    else
        panel_->StatusPanel()->setText(Q(ShownStatus(status_)));
    panel_->LogBox()->setPlainText(FromLog(log_));
}

void QtReporter::Paint(QWidget* w, bool throttled) {
    if (!w->isVisible()) return;
    // A status painted 10 ms ago also holds back the log's repaint; the new text is already in the
    // box.
    if (throttled && lastPaint_.elapsed() < kLogPaintMs) return;
    w->repaint();
    lastPaint_.restart();
}

void QtReporter::LogMessage(std::string_view text) {
    cad::AppendToLog(log_, text);
    whole_.Append(text);
    if (!panel_) return;
    QPlainTextEdit* box = panel_->LogBox();
    box->setPlainText(FromLog(log_));
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    Paint(box->viewport(), true);
}

void QtReporter::SetStatus(std::string_view text) {
    status_ = std::string(text);
    if (!panel_) return;
    panel_->StatusPanel()->setText(Q(ShownStatus(status_)));
    Paint(panel_->StatusPanel(), false);
}

void QtReporter::SetPercentText(std::string_view text) {
    if (!panel_) return;
    const QString t = Q(text);
    if (panel_->PercentPanel()->text() == t) return;
    panel_->PercentPanel()->setText(t);
    Paint(panel_->PercentPanel(), false);
}

void QtReporter::SetProgress(int value) {
    if (!panel_) return;
    // Clamped before the comparison: 130 becomes 100, and a bar already at 100 is not repainted.
    value = std::clamp(value, 0, 100);
    if (panel_->Progress()->value() == value) return;
    panel_->Progress()->setValue(value);
    Paint(panel_->Progress(), false);
}

}  // namespace talvo::app
