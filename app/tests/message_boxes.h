#pragma once
// Window tests answer the message boxes the program opens.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

namespace talvo::app {

// Answers the next modal message box with `button` (or rejects it when it
// has no such button) and keeps its text.
inline void AnswerNextMessageBox(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok) {
    QTimer::singleShot(0, [text, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (text) *text = box->text();
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
    });
}

// While it lives, answers every box the program opens with its default
// button (or rejects one that has none).
class DefaultAnswers {
public:
    DefaultAnswers() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (QPushButton* b = box->defaultButton())
                    b->click();
                else
                    box->reject();
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

}  // namespace talvo::app
