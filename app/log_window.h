#pragma once
// "Text Window": the whole log of the session in a window of its own, to
// read, scroll, select and copy; it follows the log while it is open.

#include <QWidget>

#include "app/panel/session_log.h"

class QPlainTextEdit;
class QPushButton;

namespace talvo::app {

class LogWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogWindow(const SessionLog& log, QWidget* parent = nullptr);

    // Lines the session logged after the window opened.
    void Append(const std::string& lines);
    QPlainTextEdit* Text() const { return text_; }
    QPushButton* CopyButton() const { return copy_; }
    // What the window asks for: some 100 columns by 40 lines of its font.
    QSize PreferredSize() const;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* text_ = nullptr;
    QPushButton* copy_ = nullptr;
};

}  // namespace talvo::app
