#pragma once
// The panel's log, status panels and progress bar as the commands' Reporter,
// and the Esc poll over the keyboard's state.

#include <QElapsedTimer>
#include <QWidget>
#include <string>

#include "app/esc_key.h"
#include "cad/report/esc_poll.h"
#include "cad/report/reporter.h"

namespace talvo::app {

class PanelWidget;

class QtReporter : public cad::Reporter {
public:
    QtReporter() { lastPaint_.start(); }
    // What was reported before the panel existed shows once it is attached.
    void Attach(PanelWidget* panel);

    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
    std::string Status() const override { return status_; }
    void SetPercentText(std::string_view text) override;
    void SetProgress(int value) override;

    const std::string& LogText() const { return log_; }

private:
    // Commands run without giving the event loop a turn, so what they report
    // is painted at once; the log, which can be written many times a
    // second, at most every few hundredths of a second.
    void Paint(QWidget* w, bool throttled);

    PanelWidget* panel_ = nullptr;
    std::string log_;
    std::string status_;
    QElapsedTimer lastPaint_;
};

class QtEscPoll : public cad::EscPoll {
public:
    void Open() override {}
    bool EscPressed() override { return keys_.EscHeld(); }
    bool Available() const { return keys_.Available(); }

private:
    EscKeyReader keys_;
};

}  // namespace talvo::app
