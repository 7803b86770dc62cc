#pragma once
// Window tests answer the message boxes the program opens.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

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

// Answers the box the program has open, if any: with the first button of
// `queued` (taken off it), else with its default (a box without one is
// rejected); its text goes to `asked`.
inline void AnswerOpenBox(std::deque<QMessageBox::StandardButton>* queued = nullptr,
                          std::vector<std::string>* asked = nullptr) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (asked) asked->push_back(box->text().toStdString());
    QAbstractButton* b = box->defaultButton();
    if (queued && !queued->empty()) {
        b = box->button(queued->front());
        queued->pop_front();
    }
    if (b)
        b->click();
    else
        box->reject();
}

// While it lives, answers every box the program opens with its default
// button (or rejects one that has none).
class DefaultAnswers {
public:
    DefaultAnswers() {
        QObject::connect(&timer_, &QTimer::timeout, [] { AnswerOpenBox(); });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

// While it lives, answers every box the program opens with the buttons
// queued, in turn, and then with their defaults; keeps the texts asked.
class AnswersInTurn {
public:
    AnswersInTurn() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenBox(&queued, &asked); });
        timer_.start(20);
    }
    std::deque<QMessageBox::StandardButton> queued;
    std::vector<std::string> asked;

private:
    QTimer timer_;
};

}  // namespace talvo::app
