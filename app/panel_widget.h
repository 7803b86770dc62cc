#pragma once
// The control panel on screen: every control at its designed place, showing
// the plain ControlPanel state and forwarding clicks and choices to it.

#include <QFont>
#include <QWidget>
#include <array>
#include <functional>

#include "app/panel/control_panel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace talvo::app {

// 15 twips make one pixel at 96 dots per inch.
constexpr int TwipsToPixels(int twips) { return (twips + 7) / 15; }
constexpr int PixelsToTwips(int pixels) { return pixels * 15; }
// The panel's face: Arial or a font of the same widths.
QFont PanelFont(int pixelSize, bool bold);

class PanelWidget : public QWidget {
    Q_OBJECT
public:
    PanelWidget(ControlPanel& panel, QWidget* parent = nullptr);

    QPushButton* Button(Control c) const;
    QComboBox* Combo(Control c) const;
    QLineEdit* Edit(Control c) const;
    QWidget* Widget(Control c) const { return widgets_[IndexOf(c)]; }
    QPlainTextEdit* LogBox() const { return log_; }
    QLabel* StatusPanel() const { return status_[0]; }
    QLabel* PercentPanel() const { return status_[2]; }
    QProgressBar* Progress() const { return progress_; }

    const PanelLayout& Layout() const { return layout_; }
    // The panel's height (twips) follows its host window; lays out the log
    // box, the status bar and the progress bar by the panel's rules.
    void ApplyWindowHeight(int windowTwips);
    // The Text Window button: hides or shows the log and asks the host for
    // the height that goes with it; while the box is hidden the session's
    // whole log shows in a window of its own (see TextWindowToggled).
    void ToggleTextWindow();
    // Asked by a click on Text Window before it toggles: true when the
    // click only brought the window with the session's log back into view
    // (it was minimised), the log staying in that window.
    std::function<bool()> bringBackLogWindow;

signals:
    void ButtonClicked(talvo::app::Control c);
    // The panel event Resize(high): the height in twips the panel asks its host to take.
    void ResizeRequested(int twips);
    // The Active Document box received the focus.
    void DocumentBoxFocused();
    // The user typed into the System box.
    void SystemTextTyped();
    // The user chose an item in a box (its handling has run).
    void BoxChosen(talvo::app::Control c);
    // Text Window moved the log: into the panel's box, or out of it into
    // the window with the session's whole log.
    void TextWindowToggled(bool logInPanel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh(Control c);
    void PlaceBottom();

    ControlPanel& panel_;
    std::array<QWidget*, kControlCount> widgets_{};
    QPlainTextEdit* log_ = nullptr;
    std::array<QLabel*, 3> status_{};
    QWidget* statusBar_ = nullptr;
    QProgressBar* progress_ = nullptr;
    PanelLayout layout_;
};

}  // namespace talvo::app
