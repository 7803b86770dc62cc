#include "app/main_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "app/panel_widget.h"
#include "common/window/screen_place.h"

namespace talvo::app {
namespace {

constexpr int kFrameTwips = 400;       // what the window rule leaves beside the panel
constexpr int kPanelWidthTwips = 12495;
// Wide enough that every button, "Latname" at the panel's far right included, shows.
constexpr int kStartWidthTwips = 13800;
// Tall enough that the lowest buttons show above the status bar.
constexpr int kStartHeightTwips = 5425;

QIcon MakeIcon() {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 90, 160), 3));
    p.drawLine(4, 6, 16, 18);
    p.drawLine(28, 6, 16, 18);
    p.drawLine(16, 18, 16, 29);
    p.setBrush(Qt::white);
    for (QPoint c : {QPoint(4, 6), QPoint(28, 6), QPoint(16, 18), QPoint(16, 29)}) p.drawEllipse(c, 3, 3);
    return QIcon(pix);
}

// The top left of the screen's free area, frame and all.
void MoveToTopLeft(QWidget& form) {
    if (QScreen* screen = form.screen()) common::MoveFrameTo(form, screen->availableGeometry().topLeft());
}

}  // namespace

MainWindow::MainWindow(ControlPanel& panel, QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("TALVO"));
    setWindowIcon(MakeIcon());

    panel_ = new PanelWidget(panel, this);
    panel_->move(0, 0);
    connect(panel_, &PanelWidget::ResizeRequested, this, [this](int twips) { SetHeightTwips(twips); });

    onTop_ = new QPushButton(QStringLiteral("<<"), this);
    onTop_->setObjectName(QStringLiteral("Command1"));
    onTop_->setToolTip(QStringLiteral("On Top"));
    onTop_->setFont(panel_->font());
    onTop_->setAutoDefault(false);
    onTop_->setGeometry(TwipsToPixels(11160), TwipsToPixels(240), TwipsToPixels(1215), TwipsToPixels(255));
    onTop_->raise();
    connect(onTop_, &QPushButton::clicked, this, &MainWindow::ToggleOnTop);

    heightTwips_ = kStartHeightTwips;
    resize(TwipsToPixels(kStartWidthTwips), TwipsToPixels(kStartHeightTwips - kFrameTwips));
    // A place of its own at the top left, with the drawing window below it:
    // left to the window manager, the panel opens centred over the drawing.
    move(0, 0);
}

int MainWindow::HeightTwips() const {
    // The height last asked for while the window still has it, else what it has.
    if (heightTwips_ > 0 && TwipsToPixels(heightTwips_ - kFrameTwips) == height()) return heightTwips_;
    return PixelsToTwips(height()) + kFrameTwips;
}

void MainWindow::SetHeightTwips(int twips) {
    // A maximised or full-screen window cannot be sized; the panel ignores that.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    heightTwips_ = twips;
    const int pixels = std::max(1, TwipsToPixels(twips - kFrameTwips));
    if (pixels == height())
        panel_->ApplyWindowHeight(HeightTwips());
    else
        resize(width(), pixels);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    panel_->resize(std::max(width(), TwipsToPixels(kPanelWidthTwips)), panel_->height());
    panel_->ApplyWindowHeight(HeightTwips());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closingOthers && !closingOthers()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    emit Closed();
}

void MainWindow::ToggleOnTop() {
    if (onTop_->text() == QLatin1String("<<")) {
        onTop_->setText(QStringLiteral(">>"));
        OnTop(this);
    } else {
        onTop_->setText(QStringLiteral("<<"));
        NotOnTop(this);
    }
}

void MainWindow::OnTop(QWidget* form) {
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->resize(850, 150);
    MoveToTopLeft(*form);
    form->show();
    form->activateWindow();
}

void MainWindow::NotOnTop(QWidget* form) {
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    form->resize(850, 350);
    MoveToTopLeft(*form);
    form->show();
}

}  // namespace talvo::app
