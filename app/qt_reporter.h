#pragma once
// The panel's log, status panels and progress bar as the commands' Reporter,
// and the Esc poll over the keyboard's state.

#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <string>

#include "app/esc_key.h"
#include "app/panel/session_log.h"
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
    // Every line of the session, which the panel's box trims.
    SessionLog& WholeLog() { return whole_; }

private:
    // Commands run without giving the event loop a turn, so what they report
    // is painted at once; the log, which can be written many times a
    // second, at most every few hundredths of a second.
    void Paint(QWidget* w, bool throttled);

    PanelWidget* panel_ = nullptr;
    std::string log_;
    SessionLog whole_;
    std::string status_;
    QElapsedTimer lastPaint_;
};

// Reading the key map is a round trip to the X server (some 25 us), and a
// pass polls between every two items: Solve polled some 100,000 times and
// took several times as long from the button as without a window. The
// server is asked at most every 20 ms (and at the first poll of a pass);
// a key held by hand is seen as soon.
class QtEscPoll : public cad::EscPoll {
public:
    void Open() override { asked_ = false; }
    bool EscPressed() override {
        const auto now = std::chrono::steady_clock::now();
        if (!asked_ || now - lastAsked_ >= std::chrono::milliseconds(20)) {
            held_ = keys_.EscHeld();
            lastAsked_ = now;
            asked_ = true;
        }
        return held_;
    }
    bool Available() const { return keys_.Available(); }

private:
    EscKeyReader keys_;
    std::chrono::steady_clock::time_point lastAsked_{};
    bool asked_ = false;
    bool held_ = false;
};

}  // namespace talvo::app
