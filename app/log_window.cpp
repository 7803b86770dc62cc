/*
 * Shows the session's log as read-only text, filled once from the log when the window is built and
 * extended afterwards through Append. The window keeps no reference to the log, so its owner has
 * to pass on later lines. Append also works while the window is hidden, and showEvent then moves
 * to the newest line.
 */
#include "app/log_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvo::app {
namespace {

// Removes one final line break at most: "a\nb\n" becomes "a\nb", while a blank line logged at the
// end still shows.
QString Lines(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.endsWith(QLatin1Char('\n'))) s.chop(1);   // each append adds its own line break
    return s;
}

}  // namespace

LogWindow::LogWindow(const SessionLog& log, QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("TALVO - Log of this session"));
    setObjectName(QStringLiteral("SessionLog"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text_);

    auto* row = new QHBoxLayout;
    // The count of dropped lines is read once, here; lines dropped later do not change the label.
    if (log.Dropped() > 0)
        row->addWidget(new QLabel(QStringLiteral("The oldest %1 lines of this session are no longer kept.")
                                      .arg(static_cast<qulonglong>(log.Dropped())),
                                  this));
    row->addStretch();
    copy_ = new QPushButton(QStringLiteral("Copy All"), this);
    copy_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
    row->addWidget(copy_);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close);
    layout->addLayout(row);

    if (!log.Text().empty()) text_->setPlainText(Lines(log.Text()));
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void LogWindow::Append(const std::string& lines) {
    QScrollBar* bar = text_->verticalScrollBar();
    // The window follows new lines unless the engineer scrolled up to read.
    const bool atEnd = bar->value() == bar->maximum();
    // atEnd has to be read before this append, because the new lines raise the bar's maximum.
    text_->appendPlainText(Lines(lines));
    if (atEnd) bar->setValue(bar->maximum());
}

QSize LogWindow::PreferredSize() const {
    const QFontMetrics m(text_->font());
    return QSize(m.horizontalAdvance(QLatin1Char('0')) * 100 + 40, m.lineSpacing() * 40 + 80);
}

void LogWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened again, it shows the newest lines: while hidden its scroll bar
    // did not follow them.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

// Closed is emitted after the base class has handled the event, so a slot sees a close that was
// not refused.
void LogWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}

}  // namespace talvo::app
