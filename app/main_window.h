#pragma once
// The main window: the control panel and the button that keeps the window
// small and above all others.

#include <QWidget>
#include <functional>

#include "app/panel/control_panel.h"

class QPushButton;

namespace talvo::app {

class PanelWidget;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(ControlPanel& panel, QWidget* parent = nullptr);

    PanelWidget* Panel() const { return panel_; }
    QPushButton* OnTopButton() const { return onTop_; }

    // Compact size at the screen's corner, above all other windows.
    void OnTop(QWidget* form);
    // Normal size at the screen's corner, no longer kept above the others.
    void NotOnTop(QWidget* form);
    // The window's height in twips as the panel's rules count it: the client
    // area plus the 400 twips that the panel leaves to the frame.
    int HeightTwips() const;
    void SetHeightTwips(int twips);

    // Asked when the window is to close: the program's other windows close
    // first, each with its question; false keeps the window open.
    std::function<bool()> closingOthers;

signals:
    // The window closed: the program ends.
    void Closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ToggleOnTop();

    PanelWidget* panel_ = nullptr;
    QPushButton* onTop_ = nullptr;
    // The height in twips last asked for; pixels cannot hold every twip value.
    int heightTwips_ = 0;
};

}  // namespace talvo::app
