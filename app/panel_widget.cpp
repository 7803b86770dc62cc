/*
 * Builds the control panel's widgets from a table of control specs and keeps them in step with a
 * plain panel state object. User actions go one way: a click, choice or typed text becomes a call
 * on the panel state, a signal, or both. State changes come back through the panel's change
 * callback, which copies one control's enabled flag, items, choice and text into its widget. The
 * log, status bar and progress bar are placed separately, from a layout object that turns a window
 * height into positions. Designed sizes are in twips and become pixels as they reach Qt.
 */
#include "app/panel_widget.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/qt_text.h"

namespace talvo::app {
namespace {

// Twips of the panel's fixed parts.
constexpr int kLogLeft = 240, kLogTop = 2280, kLogWidth = 6735;
constexpr int kProgressWidth = 3375, kProgressHeight = 300;
constexpr int kStatusPanel1Width = 2400, kStatusPanel2Width = 3600;

// Each of the four values is rounded to the nearest pixel by itself. The log box's left 240, top
// 2280 and width 6735 give 16, 152 and 449 pixels.
QRect TwipRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// A caption that belongs to no control. Its position is in twips, and systemLabel selects the
// larger bold face.
struct LabelSpec {
    const char* text;
    int left, top;
    bool systemLabel;
};

constexpr LabelSpec kLabels[] = {
    {"Sewer Layer:", 8520, 0, false},     {"Dia Select :", 9720, 12, false},
    {"Value :", 8520, 600, false},        {"Active Document :", 9720, 600, false},
    {"Latname Option", 8520, 1440, false}, {"Mhname Option", 9720, 1440, false},
    {"System :", 7080, 2280, true},       {"98/12/25Loc", 11400, 600, false},
};

}  // namespace

// Qt tries the families in order, so a machine without Arial falls to a similar face. The size is
// in pixels, not points, so the text keeps its proportion to controls that are placed in pixels.
QFont PanelFont(int pixelSize, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("Helvetica")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

PanelWidget::PanelWidget(ControlPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    // The panel was drawn for an 8-point sans serif at 96 dpi: 11 pixels of
    // a face as narrow as Arial, or the captions outgrow their buttons.
    setFont(PanelFont(11, false));

    for (const LabelSpec& spec : kLabels) {
        // No layout manages the captions, so each is sized to its text, after its font is set, and
        // then moved.
        auto* label = new QLabel(QString::fromLatin1(spec.text), this);
        if (spec.systemLabel) label->setFont(PanelFont(13, true));
        label->adjustSize();
        label->move(TwipsToPixels(spec.left), TwipsToPixels(spec.top));
    }

    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("Text2"));
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The palette is changed on a copy, which takes effect when it is set back on the log box.
    QPalette logPalette = log_->palette();
    logPalette.setColor(QPalette::Base, palette().color(QPalette::Midlight));
    log_->setPalette(logPalette);

    for (const ControlSpec& spec : ControlSpecs()) {
        const Control c = spec.id;
        QWidget* w = nullptr;
        switch (spec.kind) {
        case ControlKind::Button: {
            auto* button = new QPushButton(Q(spec.caption), this);
            // Inside a dialog, an auto-default button could be pressed by the Enter key while
            // another field is in use.
            button->setAutoDefault(false);
            if (c == Control::TextWindow)
                connect(button, &QPushButton::clicked, this, [this] {
                    // An unset callback counts as false, so the click then simply toggles the log.
                    // This button does not emit ButtonClicked.
                    if (!bringBackLogWindow || !bringBackLogWindow()) ToggleTextWindow();
                });
            else
                connect(button, &QPushButton::clicked, this, [this, c] { emit ButtonClicked(c); });
            w = button;
            break;
        }
        case ControlKind::DropDown:
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(this);
            combo->setEditable(spec.kind == ControlKind::DropDown);
            // Without this, Enter in an editable box would add the typed text to the list, which
            // would then differ from the panel's items.
            combo->setInsertPolicy(QComboBox::NoInsert);
            // Qt emits activated for the user's choice, not for an index set from code, so Refresh
            // does not come back here. The panel takes the choice before BoxChosen goes out.
            connect(combo, &QComboBox::activated, this, [this, c](int index) {
                panel_.Choose(c, index);
                emit BoxChosen(c);
            });
            if (combo->lineEdit()) {
                // No completion: the box holds what was typed, which is what
                // the commands read ("SEW" is not taken for "SEWER").
                combo->setCompleter(nullptr);
                // textEdited reports typing but not text set from code. Text typed into the System
                // box is not stored in the panel; it is announced by a signal.
                connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, c](const QString& text) {
                    if (c == Control::SystemBox)
                        emit SystemTextTyped();
                    else
                        panel_.SetText(c, text.toStdString());
                });
            }
            if (c == Control::SystemBox) combo->setFont(PanelFont(11, true));
            // The box is editable: its edit field is what takes the focus.
            if (c == Control::DocumentBox) combo->lineEdit()->installEventFilter(this);
            w = combo;
            break;
        }
        case ControlKind::TextBox: {
            auto* edit = new QLineEdit(this);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, c](const QString& text) { panel_.SetText(c, text.toStdString()); });
            w = edit;
            break;
        }
        }
        w->setObjectName(Q(spec.name));
        if (!spec.tooltip.empty()) w->setToolTip(Q(spec.tooltip));
        // The two smallest buttons are too small to show their captions.
        if (spec.width <= 255 && spec.height < 255) w->setToolTip(Q(spec.caption));
        w->setGeometry(TwipRect(spec.left, spec.top, spec.width, spec.height));
        // Button, Combo, Edit and Refresh find the widget through this slot, so it must be filled
        // before the first Refresh.
        widgets_[IndexOf(c)] = w;
    }

    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    auto* statusLayout = new QHBoxLayout(statusBar_);
    statusLayout->setContentsMargins(1, 2, 1, 1);
    statusLayout->setSpacing(2);
    for (std::size_t i = 0; i < status_.size(); ++i) {
        auto* label = new QLabel(statusBar_);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        status_[i] = label;
    }
    status_[0]->setText(QStringLiteral("BRIMA"));
    // 2400 twips are 160 pixels, less 2 gives a fixed width of 158; the second panel gets 240 - 2
    // = 238.
    status_[0]->setFixedWidth(TwipsToPixels(kStatusPanel1Width) - 2);
    status_[1]->setFixedWidth(TwipsToPixels(kStatusPanel2Width) - 2);
    statusLayout->addWidget(status_[0]);
    statusLayout->addWidget(status_[1]);
    // The stretch factor gives the third panel the width the two fixed ones leave.
    statusLayout->addWidget(status_[2], 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    // Connected once the widgets exist. The loop after it brings in whatever state the panel
    // already held.
    panel_.onChanged = [this](Control c) { Refresh(c); };
    for (const ControlSpec& spec : ControlSpecs()) Refresh(spec.id);
    // Must follow the creation of the log, status bar and progress bar, because PlaceBottom uses
    // all three without a null check.
    ApplyWindowHeight(5425);
}

// The three typed lookups return null when the control is of another kind.
QPushButton* PanelWidget::Button(Control c) const { return qobject_cast<QPushButton*>(Widget(c)); }
QComboBox* PanelWidget::Combo(Control c) const { return qobject_cast<QComboBox*>(Widget(c)); }
QLineEdit* PanelWidget::Edit(Control c) const { return qobject_cast<QLineEdit*>(Widget(c)); }

// Copies one control's state from the panel to its widget. Values are compared before they are
// written, so an update that changes nothing leaves the list, the cursor and the typed text alone.
void PanelWidget::Refresh(Control c) {
    QWidget* w = Widget(c);
    if (!w) return;
    w->setEnabled(panel_.IsEnabled(c));
    if (IsButton(c)) return;
    const BoxState& state = panel_.Box(c);
    const QString text = QString::fromStdString(state.text);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Refilling the list and moving the index would otherwise emit the box's change signals.
        const QSignalBlocker block(combo);
        bool same = combo->count() == static_cast<int>(state.items.size());
        for (int i = 0; same && i < combo->count(); ++i)
            same = combo->itemText(i).toStdString() == state.items[static_cast<std::size_t>(i)];
        if (!same) {
            // Qt makes the first item added to an empty box current, so the index has to be
            // compared with the panel's choice after the refill.
            combo->clear();
            for (const std::string& item : state.items) combo->addItem(QString::fromStdString(item));
        }
        // Setting the index puts the item's text back into an editable box:
        // done only when the choice moved, so that typing stays as typed.
        if (combo->currentIndex() != state.chosen) combo->setCurrentIndex(state.chosen);
        // Comes after the index, which overwrites the edit field. The panel's text may match no
        // item in the list.
        if (combo->isEditable() && combo->currentText() != text) {
            combo->setEditText(text);
            combo->lineEdit()->setCursorPosition(0);  // a long name shows its start
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != text) edit->setText(text);
    }
}

void PanelWidget::ApplyWindowHeight(int windowTwips) {
    layout_.SetWindowHeight(windowTwips);
    PlaceBottom();
}

// The resize can lead back here through resizeEvent; by then the height matches, so the recursion
// ends. A height set from outside is likewise put back to the layout's own.
void PanelWidget::PlaceBottom() {
    const int panelPx = TwipsToPixels(layout_.panelHeight);
    if (height() != panelPx) resize(width(), panelPx);
    log_->setGeometry(TwipRect(kLogLeft, kLogTop, kLogWidth, layout_.logHeight));
    log_->setVisible(layout_.logVisible);
    const int barPx = TwipsToPixels(kStatusBarTwips);
    // Measured up from the bottom in pixels, so rounding leaves no gap under the bar.
    statusBar_->setGeometry(0, panelPx - barPx, width(), barPx);
    progress_->setGeometry(TwipRect(layout_.progressLeft, layout_.progressTop, kProgressWidth, kProgressHeight));
    // The order matters: the progress bar is raised last and so lies above the status bar where
    // they overlap.
    statusBar_->raise();
    progress_->raise();
}

void PanelWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceBottom();
}

// The panel does not resize itself here. It shows or hides the log and asks the host for the new
// height; the bottom parts move once ApplyWindowHeight or a resize event follows.
void PanelWidget::ToggleTextWindow() {
    const int asked = layout_.ToggleTextWindow();
    log_->setVisible(layout_.logVisible);
    emit ResizeRequested(asked);
    emit TextWindowToggled(layout_.logVisible);
}

bool PanelWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Combo(Control::DocumentBox)->lineEdit() && event->type() == QEvent::FocusIn) {
        // Only the user's visits count: not the focus coming back from the
        // box's own list, a message box or another window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            emit DocumentBoxFocused();
    }
    // The event is passed on, so the edit field still takes the focus as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace talvo::app
