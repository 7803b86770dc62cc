/*
 * Builds the profile window and ties its widgets to a ProfileController that holds the state.
 * Clicks, keys and typed text become controller calls, through signal connections or, for keys,
 * clicks and focus changes in the edit boxes, through eventFilter. The controller answers through
 * two callbacks: changed runs Refresh, which copies the state into the widgets, and paintPicture
 * runs Paint, which plots into an image that ProfilePicture shows. The flag refreshing_ keeps
 * values set by Refresh from coming back as edits. ShowProfileWindow replaces the window in its
 * slot, shows the new one and only then opens the controller.
 */
#include "profile/editor/window/profile_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "common/format.h"
#include "common/free_memory.h"
#include "profile/plotter/qt/picture_target.h"

namespace talvo::profile::editor {

namespace {

// The length goes along with the pointer, because a string_view need not end in a null character.
// The bytes are read as UTF-8, which is also what S gives back.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }
QColor FromAci(double aci) {
    // The colour comes back with red in the lowest byte, so the bytes are taken from low to high:
    // 0x0000FF is pure red. A fractional index is rounded first, 2.6 to 3.
    const std::uint32_t bgr = common::ConvertAciToRgb(static_cast<int>(std::lround(aci)));
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A scroll bar of the spin pairs: up raises the value, as the bars run.
QScrollBar* SpinBarWidget(QWidget* parent, const SpinBar& b) {
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    // The range has to be set before the value, since a scroll bar clamps its value to the range
    // it has at that moment.
    bar->setRange(b.min, b.max);
    bar->setValue(b.value);
    bar->setFixedSize(16, 34);
    return bar;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

int KeyMapCode(int key, bool keypad) {
    // Turns a Qt key into the code the controller expects, or -1 for a key it has no code for.
    // Digits have two series: 7 on the main keys gives kKey0 + 7, on the keypad kKeyPad0 + 7.
    // Letters give 65 to 90 whatever the shift state, and F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? kKeyPad0 : kKey0) + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
    switch (key) {
        // Qt reports Shift+Tab as a key of its own, Backtab. Both share one code here, and
        // ProfilePicture::event adds the shift flag that tells them apart.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return kKeyTab;
        case Qt::Key_Escape: return kKeyEsc;
        case Qt::Key_Space: return kKeySpace;
        case Qt::Key_PageUp: return kKeyPageUp;
        case Qt::Key_PageDown: return kKeyPageDown;
        case Qt::Key_Left: return kKeyLeft;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Right: return kKeyRight;
        case Qt::Key_Down: return kKeyDown;
        default: return -1;
    }
}

// The flags are combined bit by bit, so Ctrl+Shift gives kCtrl | kShift. The keypad flag is not
// among them; it goes to KeyMapCode, where it picks the digit series.
int KeyMapModifiers(Qt::KeyboardModifiers m) {
    int r = 0;
    if (m & Qt::ShiftModifier) r |= kShift;
    if (m & Qt::ControlModifier) r |= kCtrl;
    if (m & Qt::AltModifier) r |= kAlt;
    return r;
}

// ---------------------------------------------------------------------------
// Picture

ProfilePicture::ProfilePicture(ProfileController& controller, QWidget* parent) : QWidget(parent), c_(controller) {
    // Focus by click and by Tab: without focus the picture would get no key presses, and all the
    // shortcuts go through its event method.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(400, 300);
    // Tells Qt not to clear the widget before painting. In return paintEvent must cover every
    // pixel itself, which is why it fills the strips the image leaves free.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProfilePicture::SetImage(QImage image) {
    // The image is taken over without a copy when the caller moves it in. update only asks for a
    // repaint; the drawing itself follows later in paintEvent.
    image_ = std::move(image);
    update();
}

QPointF ProfilePicture::ToPicture(QPointF pixel) const {
    // From widget pixels to the units of the current view: in a picture 800 pixels wide with a
    // ScaleWidth of 400, pixel 200 is at 100. The lower limit of 1 keeps a widget without width or
    // height from dividing by zero.
    const double w = std::max(width(), 1), h = std::max(height(), 1);
    return {pixel.x() * c_.view.ScaleWidth / w, pixel.y() * c_.view.ScaleHeight / h};
}

bool ProfilePicture::event(QEvent* e) {
    // Tab and Shift+Tab step the selection instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Caught here and not in keyPressEvent, because QWidget::event uses Tab for moving the
        // focus before a key press handler would see it.
        const int code = KeyMapCode(k->key(), k->modifiers() & Qt::KeypadModifier);
        int mods = KeyMapModifiers(k->modifiers());
        if (k->key() == Qt::Key_Backtab) mods |= kShift;
        // The controller has the first say. A key it does not take goes on to Qt's normal
        // handling, except for Tab, which is swallowed in either case so that the focus stays on
        // the picture.
        if (code >= 0 && c_.KeyDown(code, mods)) return true;
        if (code == kKeyTab) return true;
    }
    return QWidget::event(e);
}

void ProfilePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Nothing has been plotted yet, so the plain background stands in for the sheet.
    if (image_.isNull()) {
        p.fillRect(rect(), FromAci(c_.BackgroundAci()));
        return;
    }
    p.drawImage(QPoint(0, 0), image_);
    // The image is drawn at its own size, not stretched. After the widget has grown from 800 x 560
    // to 900 x 600 the old image leaves a strip 100 wide at the right and one 40 high at the
    // bottom, filled here until a new image arrives.
    if (image_.size() != size()) {
        p.fillRect(QRect(image_.width(), 0, width() - image_.width(), height()), FromAci(c_.BackgroundAci()));
        p.fillRect(QRect(0, image_.height(), width(), height() - image_.height()), FromAci(c_.BackgroundAci()));
    }
}

void ProfilePicture::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The aspect must be known before the redraw, which would otherwise plot for the old shape.
    // The widget already has its new size here, so Paint makes an image that fits it.
    c_.SetPictureAspect(static_cast<double>(std::max(width(), 1)) / std::max(height(), 1));
    c_.RedrawProfile();
}

void ProfilePicture::mousePressEvent(QMouseEvent* e) {
    // Taking the focus also takes it out of an edit box, whose FocusOut handling in eventFilter
    // then runs before the controller sees the mouse press.
    setFocus();
    const QPointF at = ToPicture(e->position());
    // Button codes: 1 for left, 2 for right and 4 for another button.
    c_.MouseDown(e->button() == Qt::RightButton ? 2 : (e->button() == Qt::LeftButton ? 1 : 4), at.x(), at.y());
}

void ProfilePicture::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF at = ToPicture(e->position());
    c_.MouseUp(e->button() == Qt::RightButton ? 2 : 1, at.x(), at.y());
}

// ---------------------------------------------------------------------------
// Window

ProfileWindow::ProfileWindow(model::ProjectData& data, ControllerServices services, ProfileOutputHooks output,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(std::make_unique<ProfileController>(data, std::move(services))) {
    setWindowTitle("Profile");
    // Closing the window also deletes it, and with it the controller it owns. Whoever keeps the
    // window must do so through a QPointer, as ShowProfileWindow does with its slot.
    setAttribute(Qt::WA_DeleteOnClose);
    controller_->output = std::move(output);
    // Both callbacks hold a plain pointer to this window, so they must not outlive it; the
    // destructor empties them.
    controller_->paintPicture = [this](const auto& plot) { Paint(plot); };
    controller_->changed = [this] { Refresh(); };
    Build();
    resize(1200, 760);
}

ProfileWindow::~ProfileWindow() {
    // The controller is a member and is destroyed after this body. Emptying the callbacks first
    // keeps it from reaching a window that is being taken down.
    controller_->changed = nullptr;
    controller_->paintPicture = nullptr;
}

void ProfileWindow::Paint(const std::function<void(plotter::PlotTarget*)>& plot) {
    QSize size = picture_ ? picture_->size() : QSize();
    if (size.width() < 50 || size.height() < 50) size = QSize(800, 560);
    // Set before plotting, because the target is built on this same view.
    controller_->view.PicturePixelHeight = size.height();
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background has to be laid down before anything
    // is drawn.
    image.fill(FromAci(controller_->BackgroundAci()));
    {
        // The painter lives in a block of its own: it must have finished with the image before the
        // image is moved into the picture below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        plotter::PictureTarget target(painter, QSizeF(size), controller_->view);
        plot(&target);
    }
    if (picture_) picture_->SetImage(std::move(image));
}

QPushButton* ProfileWindow::MakeButton(const QString& caption, std::function<void()> action, const QString& tip) {
    auto* b = new QPushButton(caption, this);
    // The caption doubles as the object name by which Button finds it. A caption used more than
    // once, such as Close, finds just one of its buttons, and changing a caption changes the name
    // to search for.
    b->setObjectName(caption);
    if (!tip.isEmpty()) b->setToolTip(tip);
    // A click leaves the focus where it was while the action runs. An edit box left half typed
    // therefore gets its FocusOut only afterwards, when the picture takes the focus at the end of
    // the handler.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        // As after a panel command: the working memory of the button's
        // command goes back to the system.
        common::ReturnFreeMemory();
        // The left column and the toolbar make their buttons before the picture is created, hence
        // the check.
        if (picture_) picture_->setFocus();
    });
    return b;
}

// Searches all levels below the window, hidden frames included, and gives null for an unknown
// caption.
QPushButton* ProfileWindow::Button(const QString& caption) const { return findChild<QPushButton*>(caption); }

// Holds a row or column of controls and scrolls it where the screen is
// smaller than the controls, so that the window fits any screen.
QScrollArea* Scrolled(QWidget* content, Qt::Orientation along, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The scroll area becomes the owner of the content.
    area->setWidget(content);
    // Room for the scroll bar is added across the direction of scrolling, so that the bar does not
    // cover the controls when it appears: a column 170 wide with a bar of 14 makes an area of 184.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (along == Qt::Horizontal) {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        area->setFixedHeight(content->sizeHint().height() + bar);
        area->setMinimumWidth(100);
    } else {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Takes the width the content has now, not its size hint, so the caller must have fixed
        // that width before, as BuildLeftColumn does.
        area->setFixedWidth(content->width() + bar);
        area->setMinimumHeight(100);
    }
    return area;
}

void ProfileWindow::Build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    QScrollArea* left = Scrolled(BuildLeftColumn(), Qt::Vertical, this);
    outer->addWidget(left);
    auto* right = new QVBoxLayout;
    // Kept in a variable because its size hint is needed again for preferredSize_. The 8 there is
    // the outer margins, 4 on each side: with a left area of 186, a spacing of 6 and a toolbar of
    // 1100 the sum is 1300, which wins over the minimum of 1200.
    QWidget* toolbar = BuildToolbar();
    right->addWidget(Scrolled(toolbar, Qt::Horizontal, this));
    // Wide enough for the whole toolbar, where the screen allows.
    preferredSize_ = QSize(std::max(1200, 8 + left->width() + outer->spacing() + toolbar->sizeHint().width()), 760);
    auto* middle = new QHBoxLayout;
    picture_ = new ProfilePicture(*controller_, this);
    // The stretch gives the picture all width the frames beside it do not take.
    middle->addWidget(picture_, 1);
    frames_ = new QStackedWidget(this);
    frames_->addWidget(BuildSearchFrame());
    frames_->addWidget(BuildConfigFrame());
    frames_->addWidget(BuildSheetFrame());
    frames_->addWidget(BuildHelpFrame());
    frames_->setFixedWidth(300);
    // Hidden until Refresh finds an open frame, so the picture starts with the full width.
    frames_->hide();
    middle->addWidget(frames_);
    right->addLayout(middle, 1);
    // What an edit had to say, in front of the engineer rather than only in
    // the panel's log behind this window.
    message_ = new QLabel(this);
    message_->setObjectName("message line");
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(message_);
    outer->addLayout(right, 1);
}

QWidget* ProfileWindow::BuildLeftColumn() {
    auto* col = new QWidget(this);
    col->setFixedWidth(170);
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    // The button actions capture c by reference. That binds them to the controller itself, not to
    // this local name, so they stay valid after the method returns, as long as the window keeps
    // its controller.
    ProfileController& c = *controller_;

    v->addWidget(new QLabel("DWG# :", col));
    sheets_ = new QComboBox(col);
    sheets_->setFocusPolicy(Qt::NoFocus);
    // activated is sent for a choice by the user and not for setCurrentIndex, so unlike the scroll
    // bars this handler needs no check of refreshing_.
    connect(sheets_, &QComboBox::activated, this, [this](int i) { controller_->ChooseSheet(i); });
    v->addWidget(sheets_);
    sheetBar_ = new QScrollBar(Qt::Horizontal, col);
    sheetBar_->setPageStep(10);
    // valueChanged is also sent when Refresh sets the bar. Without the check each refresh would
    // come back to the controller as a scroll by the user.
    connect(sheetBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!refreshing_) controller_->SheetScroll(value);
    });
    v->addWidget(sheetBar_);

    v->addWidget(new QLabel("Zoom :", col));
    zoom_ = new QScrollBar(Qt::Horizontal, col);
    zoom_->setRange(0, 100);
    connect(zoom_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!refreshing_) controller_->SetZoom(value);
    });
    v->addWidget(zoom_);
    auto* presets = new QHBoxLayout;
    presets->addWidget(MakeButton("<", [&c] { c.ApplyZoom1(); }, "Zoom1 (Space)"));
    presets->addWidget(MakeButton(" ::", [&c] { c.StoreZoom1(); }, "Zoom1 Set"));
    presets->addWidget(MakeButton(":", [&c] { c.StoreZoom2(); }, "Zoom2 Set"));
    presets->addWidget(MakeButton(">", [&c] { c.ApplyZoom2(); }, "Zoom2 (F5)"));
    v->addLayout(presets);

    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(new QLabel("Step  :", col));
    step_ = new QLabel("1", col);
    step_->setFrameShape(QFrame::Box);
    step_->setAlignment(Qt::AlignCenter);
    // A label has no click signal, so eventFilter watches it and moves to the next step when the
    // mouse button is released.
    step_->installEventFilter(this);
    stepRow->addWidget(step_);
    v->addLayout(stepRow);

    v->addWidget(new QLabel("Sheeting  By:", col));
    sheeting_ = new QComboBox(col);
    for (std::string_view item : kSheetingChoices) sheeting_->addItem(Q(item));
    sheeting_->setFocusPolicy(Qt::NoFocus);
    connect(sheeting_, &QComboBox::activated, this, [this](int i) { controller_->ChooseSheeting(i); });
    v->addWidget(sheeting_);

    // Makes one row: label, edit box and two scroll bars, coarse and fine. edit is a reference to
    // the member pointer, so the new box is stored in the window for Refresh and eventFilter.
    auto box = [&](const QString& label, QLineEdit*& edit, Spin first, Spin second, const QString& tip) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, col));
        edit = new QLineEdit(col);
        edit->setToolTip(tip);
        // Enter, clicks and loss of focus in the box reach the controller through this filter; no
        // text signal is connected.
        edit->installEventFilter(this);
        row->addWidget(edit);
        for (Spin s : {first, second}) {
            // The bar gets its range and value before the connection is made, so filling it does
            // not count as an edit.
            QScrollBar* bar = SpinBarWidget(col, c.SpinOf(s));
            // Stored under the number of its Spin, so that Refresh can turn the index back into a
            // Spin.
            spins_[static_cast<std::size_t>(s)] = bar;
            connect(bar, &QScrollBar::valueChanged, this, [this, s](int value) {
                if (!refreshing_) controller_->SetSpin(s, value);
            });
            row->addWidget(bar);
        }
        v->addLayout(row);
    };
    box("Slope :", slope_, Spin::Slope, Spin::SlopeFine, "Slope Value");
    v->addWidget(MakeButton(" Mean", [&c] { c.MeanSlope(); }, "MeanSlope(Ctrl+M)"));
    box("Drop:", drop_, Spin::Drop, Spin::DropFine, {});
    dropCount_ = new QLabel(col);
    v->addWidget(dropCount_);
    box("Cover :", cover_, Spin::Cover, Spin::CoverCoarse, "Mincover Value");

    v->addWidget(new QLabel("Status :", col));
    auto* status = new QGridLayout;
    status->addWidget(MakeButton("SDF", [&c] { c.ToggleSdf(); }), 0, 0);
    status->addWidget(MakeButton("DDF", [&c] { c.ToggleDdf(); }), 0, 1);
    status->addWidget(MakeButton("Lift", [&c] { c.ToggleLift(); }), 1, 0);
    status->addWidget(MakeButton("Exist", [&c] { c.ToggleExist(); }), 1, 1);
    QPushButton* opt = MakeButton("Opt", [] {});
    opt->setEnabled(false);
    status->addWidget(opt, 2, 0);
    status->addWidget(MakeButton("R/C", [&c] { c.ToggleConduit(); }), 2, 1);
    status->addWidget(MakeButton("Dia -", [&c] { c.DiaMinus(); }), 3, 0);
    status->addWidget(MakeButton("Dia+", [&c] { c.DiaPlus(); }), 3, 1);
    v->addLayout(status);
    slider_ = new QSlider(Qt::Horizontal, col);
    slider_->setRange(1, 5);
    // The stored number may lie outside the slider: 0 is shown as 1 and 8 as 5. Only the slider is
    // limited, the setting itself is not changed.
    slider_->setValue(std::clamp(static_cast<int>(c.data().Settings.DiaSelect), 1, 5));
    connect(slider_, &QSlider::sliderReleased, this, [this] { controller_->SliderReleased(); });
    v->addWidget(slider_);

    v->addWidget(new QLabel("Selection :", col));
    auto* sel = new QGridLayout;
    sel->addWidget(MakeButton("<-", [&c] { c.StepPrevious(); }, "Previous Selection(Shift+Tab)"), 0, 0);
    sel->addWidget(MakeButton("->", [&c] { c.StepNext(); }, "Next Selection (Tab)"), 0, 1);
    sel->addWidget(MakeButton("---------------", [&c] { c.ZoomToSelection(); }, "Zoom to Selection (Space)"), 1, 0, 1, 2);
    sel->addWidget(MakeButton("<<", [&c] { c.ShrinkSelection(); }, "Remove Selection (Ctrl+Left arrow)"), 2, 0);
    sel->addWidget(MakeButton(">>", [&c] { c.GrowSelection(); }, "Add to Selection (Ctrl + Right Arrow)"), 2, 1);
    v->addLayout(sel);
    v->addWidget(MakeButton("?", [&c] { c.HelpButton(); }));
    v->addStretch(1);
    return col;
}

QWidget* ProfileWindow::BuildToolbar() {
    // Two rows: the buttons, then how Draw puts a sheet into the drawing.
    // In one row the last captions were cut off on a screen 1366 wide.
    auto* bar = new QWidget(this);
    bar->setObjectName("toolbar");
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto* h = new QHBoxLayout;
    rows->addLayout(h);
    ProfileController& c = *controller_;
    h->addWidget(MakeButton("Search", [&c] { c.SearchButton(); }, "Search"));
    h->addWidget(MakeButton("Config", [&c] { c.ConfigButton(); }, "Config"));
    h->addWidget(MakeButton("Sheet", [&c] { c.SheetButton(); }, "select sheet "));
    // The output hooks are read from c.output at the click and not while building, so a hook
    // assigned later, for example by the prepare step of ShowProfileWindow, is still used.
    h->addWidget(MakeButton("Draw", [&c] { c.RunOutput(c.output.draw, "Draw"); }));
    h->addWidget(MakeButton("Draw All", [&c] { c.RunOutput(c.output.drawAll, "Draw All"); }));
    h->addWidget(MakeButton("DXF", [&c] { c.RunOutput(c.output.exportDxf, "DXF"); }));
    h->addWidget(MakeButton("DXF All", [&c] { c.RunOutput(c.output.exportDxfAll, "DXF All"); }));
    h->addWidget(MakeButton("SetDWG", [&c] { c.RunOutput(c.output.setDwg, "SetDWG"); }));
    h->addWidget(MakeButton("Plan", [&c] { c.RunOutput(c.output.plan, "Plan"); }));
    h->addWidget(MakeButton("Sheet By Lat", [&c] { c.SheetByLateral(); }));
    h->addWidget(
        MakeButton("Del Ref.", [&c] { c.RunOutput(c.output.removeReferences, "Del Ref."); }, "Del Prf Refrence"));
    // How Draw puts a sheet into the drawing; read by the output.
    auto* lineText = new QRadioButton("Line-Text", bar);
    auto* blockAttrib = new QRadioButton("Block-Attrib", bar);
    auto* explode = new QCheckBox("Explode Attrib", bar);
    for (QWidget* w : {static_cast<QWidget*>(lineText), static_cast<QWidget*>(blockAttrib), static_cast<QWidget*>(explode)})
        w->setFocusPolicy(Qt::NoFocus);
    // The starting states are set before the connections below, so that they are not written back
    // into the view.
    blockAttrib->setChecked(!c.view.LineTextDraw);
    lineText->setChecked(c.view.LineTextDraw);
    explode->setChecked(c.view.ExplodeAttrib);
    explode->setEnabled(!c.view.LineTextDraw);
    // The two radio buttons share a parent and exclude each other, so listening to one covers
    // both. Exploding attributes applies to blocks alone, hence the check box is off while
    // Line-Text is chosen.
    connect(lineText, &QRadioButton::toggled, this, [this, explode](bool on) {
        controller_->view.LineTextDraw = on;
        explode->setEnabled(!on);
    });
    connect(explode, &QCheckBox::toggled, this, [this](bool on) { controller_->view.ExplodeAttrib = on; });
    h->addStretch(1);
    auto* modes = new QHBoxLayout;
    rows->addLayout(modes);
    modes->addWidget(lineText);
    modes->addWidget(blockAttrib);
    modes->addWidget(explode);
    modes->addStretch(1);
    return bar;
}

QWidget* ProfileWindow::BuildSearchFrame() {
    searchFrame_ = new QGroupBox(" Search ", this);
    auto* v = new QVBoxLayout(searchFrame_);
    auto* f1 = new QGroupBox("Filter1", searchFrame_);
    auto* f1l = new QGridLayout(f1);
    auto* g1 = new QButtonGroup(f1);
    for (int k = 0; k < 4; ++k) {
        filter1_[static_cast<std::size_t>(k)] = new QRadioButton(Q(kFilter1Captions[k]), f1);
        // The id is the position of the caption and is cast to SearchFilter1 on a click, so the
        // captions must stay in the order of that enumeration. Two stand in a row: number 3 lands
        // in row 1, column 1.
        g1->addButton(filter1_[static_cast<std::size_t>(k)], k);
        f1l->addWidget(filter1_[static_cast<std::size_t>(k)], k / 2, k % 2);
    }
    connect(g1, &QButtonGroup::idClicked, this,
            [this](int id) { controller_->search.query.filter1 = static_cast<SearchFilter1>(id); });
    filter1Value_ = new QLineEdit(" ", f1);
    // textEdited is sent for typing and not for setText, so text placed by the program does not
    // come back as input.
    connect(filter1Value_, &QLineEdit::textEdited, this,
            [this](const QString& t) { controller_->search.query.filter1Text = S(t); });
    f1l->addWidget(filter1Value_, 2, 0, 1, 2);
    v->addWidget(f1);

    auto* f2 = new QGroupBox("Filter2", searchFrame_);
    auto* f2l = new QGridLayout(f2);
    auto* g2 = new QButtonGroup(f2);
    // Eleven choices in two columns fill rows 0 to 5, the last one alone in row 5; the value box
    // and the result list therefore start at rows 6 and 7.
    for (int k = 0; k < 11; ++k) {
        filter2_[static_cast<std::size_t>(k)] = new QRadioButton(Q(kFilter2Captions[k]), f2);
        g2->addButton(filter2_[static_cast<std::size_t>(k)], k);
        f2l->addWidget(filter2_[static_cast<std::size_t>(k)], k / 2, k % 2);
    }
    connect(g2, &QButtonGroup::idClicked, this, [this](int id) {
        // This goes to the search state directly, past the controller's callbacks, so the window
        // has to refresh itself. The focus moves to the value box last, because Refresh leaves a
        // focused box alone and would not show a changed text in it.
        controller_->search.ChooseFilter2(static_cast<SearchFilter2>(id));
        Refresh();
        searchValue_->setFocus();
    });
    searchValue_ = new QLineEdit(" ", f2);
    searchValue_->installEventFilter(this);
    connect(searchValue_, &QLineEdit::textEdited, this,
            [this](const QString& t) { controller_->search.query.filter2Text = S(t); });
    f2l->addWidget(searchValue_, 6, 0, 1, 2);
    results_ = new QListWidget(f2);
    results_->installEventFilter(this);
    connect(results_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { controller_->ShowSearchEntry(results_->row(item)); });
    f2l->addWidget(results_, 7, 0, 1, 2);
    v->addWidget(f2, 1);

    auto* buttons = new QGridLayout;
    ProfileController& c = *controller_;
    buttons->addWidget(MakeButton("Find", [&c] { c.Find(); }), 0, 0);
    // The ampersand makes Alt+N press the button. It is part of the object name too, so Button
    // finds it only as "Find &Next".
    buttons->addWidget(MakeButton("Find &Next", [&c] { c.FindNext(); }), 0, 1);
    buttons->addWidget(MakeButton("Info", [&c] { c.SearchInfo(); }), 0, 2);
    buttons->addWidget(MakeButton("Msg", [&c] { c.SearchMarks(); }), 1, 0);
    buttons->addWidget(MakeButton("--", [&c] { c.ShiftPicture(); }), 1, 1);
    buttons->addWidget(MakeButton("Close", [&c] { c.CloseSearch(); }), 1, 2);
    v->addLayout(buttons);
    return searchFrame_;
}

QWidget* ProfileWindow::BuildConfigFrame() {
    configFrame_ = new QGroupBox("Config", this);
    auto* v = new QVBoxLayout(configFrame_);
    rowList_ = new QListWidget(configFrame_);
    connect(rowList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The signal also comes when Refresh clears and refills the list, with row -1 when nothing
        // is current; neither is a choice by the user.
        if (!refreshing_ && row >= 0) controller_->ChooseRow(row);
    });
    v->addWidget(rowList_, 1);
    auto* grid = new QGridLayout;
    static const char* const kLabels[] = {"Select Box Color", "Color :", "Style :", "Row Locate:",
                                          "H-Space: (M=Middle)", "V-Space :", "Divide-Line (length)",
                                          "Rotation :", "Text height :"};
    for (int k = 0; k < 9; ++k) {
        rowLabels_[static_cast<std::size_t>(k)] = new QLabel(kLabels[k], configFrame_);
        rowBoxes_[static_cast<std::size_t>(k)] = new QLineEdit(configFrame_);
        rowBoxes_[static_cast<std::size_t>(k)]->installEventFilter(this);
        // Typing in one box reads all of them into the fields, then tells the controller. The list
        // is disabled so that no other row can be chosen while this one has edits not yet applied;
        // Refresh sets it again from listEnabled.
        connect(rowBoxes_[static_cast<std::size_t>(k)], &QLineEdit::textEdited, this, [this] {
            ReadRowBoxes();
            controller_->RowBoxChanged();
            rowList_->setEnabled(false);
        });
        grid->addWidget(rowLabels_[static_cast<std::size_t>(k)], k, 0);
        grid->addWidget(rowBoxes_[static_cast<std::size_t>(k)], k, 1);
    }
    rowLabels_[9] = new QLabel("Alignment:", configFrame_);
    middle_ = new QCheckBox("Middle", configFrame_);
    // Unlike the text boxes, the check box writes straight into the row table as 1 or 0, besides
    // the fields, so it does not wait for Apply.
    connect(middle_, &QCheckBox::clicked, this, [this](bool on) {
        controller_->rows.fields.middle = on;
        controller_->data().ProfileRows[static_cast<std::size_t>(controller_->rows.row)].Middle = on ? 1.0f : 0.0f;
    });
    grid->addWidget(rowLabels_[9], 9, 0);
    grid->addWidget(middle_, 9, 1);
    visible_ = new QRadioButton("Visiable", configFrame_);
    invisible_ = new QRadioButton("Unvisiable", configFrame_);
    // Shared by the two radio buttons. Row 0 is the view box and has no visibility to store, so
    // the table is written from row 1 on. The refresh then enables or disables the boxes that
    // depend on it.
    auto setVisible = [this](bool on) {
        controller_->rows.fields.visible = on;
        const int r = controller_->rows.row;
        if (r >= 1) controller_->data().ProfileRows[static_cast<std::size_t>(r)].Visible = on ? "Y" : "N";
        Refresh();
    };
    connect(visible_, &QRadioButton::clicked, this, [setVisible] { setVisible(true); });
    connect(invisible_, &QRadioButton::clicked, this, [setVisible] { setVisible(false); });
    grid->addWidget(visible_, 10, 0);
    grid->addWidget(invisible_, 10, 1);
    v->addLayout(grid);
    auto* buttons = new QGridLayout;
    ProfileController& c = *controller_;
    buttons->addWidget(MakeButton("Set Defult", [&c] { c.SetDefaultConfig(); }), 0, 0);
    buttons->addWidget(MakeButton("Apply", [this] {
                           // ApplyRow takes no arguments and works from the controller's fields,
                           // so the boxes have to be read first.
                           ReadRowBoxes();
                           controller_->ApplyRow();
                       }),
                       0, 1);
    buttons->addWidget(MakeButton("Close", [&c] { c.CloseConfig(); }), 0, 2);
    buttons->addWidget(MakeButton("Load", [&c] { c.LoadConfigFile(); }), 1, 0);
    buttons->addWidget(MakeButton("Save", [&c] { c.SaveConfigFile(); }), 1, 1);
    buttons->addWidget(MakeButton("Set Block", [&c] { c.RunOutput(c.output.redefineFormats, "Set Block"); }), 2, 0);
    buttons->addWidget(MakeButton("Del Block", [&c] { c.RunOutput(c.output.removeProfiles, "Del Block"); }), 2, 1);
    buttons->addWidget(MakeButton("Del Formats", [&c] { c.RunOutput(c.output.removeFormats, "Del Formats"); }), 2, 2);
    v->addLayout(buttons);
    return configFrame_;
}

QWidget* ProfileWindow::BuildSheetFrame() {
    sheetFrame_ = new QGroupBox(this);
    auto* g = new QGridLayout(sheetFrame_);
    // The fourth caption is blank here; Refresh fills it from customCaption. The edit box for the
    // custom length stands beside it in row 3.
    static const char* const kSizes[] = {"700m", " 1400m", "300m", ""};
    auto* group = new QButtonGroup(sheetFrame_);
    for (int k = 0; k < 4; ++k) {
        sizes_[static_cast<std::size_t>(k)] = new QRadioButton(kSizes[k], sheetFrame_);
        group->addButton(sizes_[static_cast<std::size_t>(k)], k);
        g->addWidget(sizes_[static_cast<std::size_t>(k)], k, 0);
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        // The typed length is handed over before the choice, since choice 3 depends on it and
        // typing alone does not pass it on.
        controller_->sheet.customLength = S(customLength_->text());
        controller_->ChooseSheetSize(id);
    });
    customLength_ = new QLineEdit("2000", sheetFrame_);
    customLength_->installEventFilter(this);
    g->addWidget(customLength_, 3, 1);
    mono_ = new QCheckBox("Mono sheet", sheetFrame_);
    connect(mono_, &QCheckBox::clicked, this, [this](bool on) { controller_->SetMono(on); });
    g->addWidget(mono_, 4, 0);
    planDraw_ = new QCheckBox("Plan Draw", sheetFrame_);
    connect(planDraw_, &QCheckBox::clicked, this, [this](bool on) { controller_->SetPlanDraw(on); });
    g->addWidget(planDraw_, 4, 1);
    g->addWidget(new QLabel("Keyplan Scale", sheetFrame_), 5, 0);
    keyScale_ = new QComboBox(sheetFrame_);
    for (int s : kKeyPlanScales) keyScale_->addItem(QString::number(s));
    // The controller gets the position in kKeyPlanScales, not the scale, which works because the
    // items were added in that order.
    connect(keyScale_, &QComboBox::activated, this, [this](int i) { controller_->ChooseKeyPlanScale(i); });
    g->addWidget(keyScale_, 5, 1);
    g->addWidget(new QLabel("Keyplan Insertion Point", sheetFrame_), 6, 0, 1, 2);
    auto addBox = [&](const char* label, QLineEdit*& edit, int row) {
        g->addWidget(new QLabel(label, sheetFrame_), row, 0);
        edit = new QLineEdit(sheetFrame_);
        edit->installEventFilter(this);
        g->addWidget(edit, row, 1);
    };
    addBox("X=", keyX_, 7);
    addBox("Y=", keyY_, 8);
    addBox("PlanH", planH_, 9);
    ProfileController& c = *controller_;
    g->addWidget(MakeButton("Track", [&c] { c.TrackKeyPlan(); }), 10, 0);
    g->addWidget(MakeButton("Close", [this] {
                     // Text typed for X and Y reaches the controller on Enter, on a click in the
                     // box, or here; without this a value typed last would be lost on closing.
                     controller_->sheet.keyPlanX = S(keyX_->text());
                     controller_->sheet.keyPlanY = S(keyY_->text());
                     controller_->CloseSheetFrame();
                 }),
                 10, 1);
    g->setRowStretch(11, 1);
    return sheetFrame_;
}

QWidget* ProfileWindow::BuildHelpFrame() {
    helpFrame_ = new QGroupBox("?", this);
    auto* v = new QVBoxLayout(helpFrame_);
    // Plain text, not made from KeyMapCode or the controller's key table: a changed shortcut has
    // to be changed here by hand.
    for (const char* line :
         {"Right-click---->Select Line", "Mouse-drag---->Pan", "Press D----->DDF", "Press S----->SDF",
          "Press [0...9]----->Change  Step", "Alt+B----->Base Of Draw", "Alt +H ----->Prof Hight",
          "Alt+I----->Hydrulic Iformation", "Alt+T----->Profile Type", "F2----->DDF", "F3----->Slope+",
          "F4----->Slope -", "F5----->Zoom Out", "Space ----->Zoom In", "F6,7----->Cover", "F8----->Search",
          "F9, Alt+F9----->Lateral"})
        v->addWidget(new QLabel(line, helpFrame_));
    ProfileController& c = *controller_;
    v->addWidget(MakeButton("Ok", [&c] { c.HelpOk(); }));
    v->addStretch(1);
    return helpFrame_;
}

void ProfileWindow::ReadRowBoxes() {
    // Reads all nine boxes, also those hidden for the current row, so Refresh must have filled
    // them for this row before.
    for (std::size_t k = 0; k < rowBoxes_.size(); ++k) controller_->rows.fields.text[k] = S(rowBoxes_[k]->text());
    controller_->rows.fields.middle = middle_->isChecked();
    controller_->rows.fields.visible = !invisible_->isChecked();
}

void ProfileWindow::Refresh() {
    // A call that arrives while a refresh is running is dropped, not queued. The same flag
    // silences the scroll bar and list handlers while their widgets are being set.
    if (refreshing_) return;
    refreshing_ = true;
    ProfileController& c = *controller_;
    const std::vector<std::string> items = c.SheetItems();
    // Refilled only when the number of sheets changes, so an ordinary refresh leaves the list
    // itself alone.
    if (sheets_->count() != static_cast<int>(items.size())) {
        sheets_->clear();
        for (const std::string& s : items) sheets_->addItem(Q(s));
    }
    // First the range, then the value: with the old range a sheet further on would be clamped.
    sheetBar_->setRange(0, c.SheetScrollMax());
    // With no sheets the list is empty and index 0 is not below 0, so neither widget is touched.
    if (c.SheetIndex() < sheets_->count()) {
        sheets_->setCurrentIndex(c.SheetIndex());
        sheetBar_->setValue(c.SheetIndex());
    }
    zoom_->setValue(c.Zoom());
    step_->setText(QString::number(c.EditStep()));
    sheeting_->setCurrentIndex(c.Sheeting());
    // After an edit the boxes show what the design kept, also the one typed into.
    const bool edited = c.BoxFills() != shownBoxFills_;
    // Remembered at once, so that one fill by the controller overrides a focused box one time;
    // later refreshes leave alone what is being typed.
    shownBoxFills_ = c.BoxFills();
    // A box being typed into keeps its text unless the controller has refilled the boxes or it is
    // empty. With a 2 just typed, a plain redraw keeps the 2, while an applied edit replaces it
    // with the slope now held in Text2.
    if (edited || !slope_->hasFocus() || slope_->text().isEmpty()) slope_->setText(Q(c.view.Text2));
    if (edited || !cover_->hasFocus() || cover_->text().isEmpty()) cover_->setText(Q(c.view.Text3));
    if (edited || !drop_->hasFocus() || drop_->text().isEmpty()) drop_->setText(Q(c.view.Text8d));
    message_->setText(Q(c.WindowMessage()));
    drop_->setEnabled(c.view.DropControlsEnabled);
    dropCount_->setText(Q(c.view.Label10));
    // Sets all bars with refreshing_ on, so none of them reports an edit. Entries without a bar
    // are null and passed over.
    for (std::size_t s = 0; s < spins_.size(); ++s)
        if (spins_[s]) spins_[s]->setValue(c.SpinOf(static_cast<Spin>(s)).value);

    // Frames: one at a time beside the picture.
    QWidget* open = c.frames.search ? searchFrame_ : c.frames.config ? configFrame_ : c.frames.sheet ? sheetFrame_
                    : c.frames.help ? helpFrame_ : nullptr;
    // When several frames are marked open, search comes before config, then sheet, then help.
    // Closing the one in front brings up the next.
    frames_->setVisible(open != nullptr);
    if (open) frames_->setCurrentWidget(open);

    // Search.
    filter1_[static_cast<std::size_t>(c.search.query.filter1)]->setChecked(true);
    filter2_[static_cast<std::size_t>(c.search.query.filter2)]->setChecked(true);
    if (!searchValue_->hasFocus()) searchValue_->setText(Q(c.search.query.filter2Text));
    results_->clear();
    for (const std::string& e : c.search.entries) results_->addItem(Q(e));
    // clear has left the list without a current row, and a negative number keeps it that way.
    if (c.search.selected >= 0) results_->setCurrentRow(c.search.selected);

    // Row configuration.
    const std::vector<std::string> rowItems = c.RowListItems();
    if (rowList_->count() != static_cast<int>(rowItems.size())) {
        rowList_->clear();
        for (const std::string& s : rowItems) rowList_->addItem(Q(s));
    }
    // Sends currentRowChanged, which the handler ignores while refreshing_ is set; otherwise
    // showing a row would choose it again.
    rowList_->setCurrentRow(c.rows.row);
    rowList_->setEnabled(c.rows.listEnabled);
    const RowFields& f = c.rows.fields;
    for (std::size_t k = 0; k < rowBoxes_.size(); ++k) {
        if (!rowBoxes_[k]->hasFocus()) rowBoxes_[k]->setText(Q(f.text[k]));
        // The view box shows boxes 0 and 1, the other rows boxes 1 to 8; box 1, the colour, is
        // thus in both.
        const bool shown = f.isViewBox ? k <= 1 : k >= 1;
        rowBoxes_[k]->setVisible(shown);
        rowLabels_[k]->setVisible(shown);
        // An invisible row keeps just its colour box open for typing; the rest wait until the row
        // is made visible.
        rowBoxes_[k]->setEnabled(f.isViewBox || k <= 1 || f.visible);
    }
    middle_->setVisible(f.showMiddle);
    rowLabels_[9]->setVisible(f.showMiddle);
    middle_->setEnabled(f.visible);
    middle_->setChecked(f.middle);
    visible_->setVisible(!f.isViewBox);
    invisible_->setVisible(!f.isViewBox);
    visible_->setChecked(f.visible);
    invisible_->setChecked(!f.visible);

    // Sheet settings.
    sizes_[static_cast<std::size_t>(std::clamp(c.sheet.sizeOption, 0, 3))]->setChecked(true);
    sizes_[3]->setText(Q(c.sheet.customCaption));
    if (!customLength_->hasFocus()) customLength_->setText(Q(c.sheet.customLength));
    mono_->setChecked(c.sheet.mono);
    planDraw_->setChecked(c.sheet.planDraw);
    keyScale_->setCurrentIndex(c.sheet.keyPlanScaleIndex);
    if (!keyX_->hasFocus()) keyX_->setText(Q(c.sheet.keyPlanX));
    if (!keyY_->hasFocus()) keyY_->setText(Q(c.sheet.keyPlanY));
    if (!planH_->hasFocus()) planH_->setText(Q(c.sheet.planHeight));
    picture_->setContentsMargins(static_cast<int>(c.PictureOffset() * 4 - 10), 0, 0, 0);
    // Must be reached on every path: a return above this line would leave the flag set and stop
    // all later refreshes.
    refreshing_ = false;
}

bool ProfileWindow::eventFilter(QObject* watched, QEvent* e) {
    ProfileController& c = *controller_;
    const auto type = e->type();
    // Returning true ends the event here, while false passes it on to the widget.
    if (watched == step_ && type == QEvent::MouseButtonRelease) {
        c.NextEditStep();
        return true;
    }
    // Null for a watched object that is not an edit box, which the branches for clicks and focus
    // rely on.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // The controller decides with its return value whether the box still sees the Enter key.
        if (watched == slope_ && enter) return c.SlopeBoxKey(S(slope_->text()), '\r');
        // In the cover box the space bar is a command and not a character, so it is always
        // swallowed.
        if (watched == cover_ && k->key() == Qt::Key_Space) {
            c.CoverBoxKey(S(cover_->text()), ' ');
            return true;   // the box shows the redrawn value
        }
        if (watched == drop_ && enter) return c.DropBoxKey(S(drop_->text()), '\r');
        if (watched == searchValue_ && enter) {
            c.FindNext();
            return true;
        }
        if (watched == customLength_ && enter) {
            // The text is handed over first, because the controller's method takes no argument and
            // reads it from its own state. The key plan and plan height boxes follow the same
            // order.
            c.sheet.customLength = S(customLength_->text());
            c.CustomLengthEnter();
            return true;
        }
        if (watched == keyX_ && enter) {
            c.sheet.keyPlanX = S(keyX_->text());
            c.KeyPlanXEnter();
            return true;
        }
        if (watched == keyY_ && enter) {
            c.sheet.keyPlanY = S(keyY_->text());
            c.KeyPlanYApply();
            return true;
        }
        if (watched == planH_ && enter) {
            c.sheet.planHeight = S(planH_->text());
            c.PlanHeightApply();
            return true;
        }
        // Enter in any one of the row boxes applies the whole row, not just that box.
        for (QLineEdit* box : rowBoxes_)
            if (watched == box && enter) {
                ReadRowBoxes();
                c.ApplyRow();
                return true;
            }
    } else if (type == QEvent::MouseButtonPress && edit) {
        // The controller gets the text as it stands before the click. The event is not swallowed,
        // so the box still places its cursor.
        if (watched == slope_) c.SlopeBoxClick(S(slope_->text()));
        else if (watched == cover_) c.CoverBoxClick(S(cover_->text()));
        else if (watched == drop_) c.DropBoxClick(S(drop_->text()));
        else if (watched == customLength_) c.CustomLengthClick();
        else if (watched == keyX_) {
            c.sheet.keyPlanX = S(keyX_->text());
            c.KeyPlanXClick();
        } else if (watched == keyY_) {
            c.sheet.keyPlanY = S(keyY_->text());
            c.KeyPlanYApply();
        } else if (watched == planH_) {
            c.sheet.planHeight = S(planH_->text());
            c.PlanHeightApply();
        }
    } else if (type == QEvent::FocusOut && edit) {
        // Leaving the slope or cover box hands over its text. A row box applies its row only while
        // listEnabled is false, that is with edits still open, so merely passing through the boxes
        // writes nothing.
        if (watched == slope_) c.SlopeBoxLeave(S(slope_->text()));
        else if (watched == cover_) c.CoverBoxLeave(S(cover_->text()));
        else
            for (QLineEdit* box : rowBoxes_)
                if (watched == box && !c.rows.listEnabled) {
                    ReadRowBoxes();
                    c.ApplyRow();
                }
    } else if (watched == results_ && type == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        c.SearchInfo();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void ProfileWindow::closeEvent(QCloseEvent* e) {
    // Runs while the window is still whole, since deletion follows the accepted close. The event
    // is accepted in every case, so the controller cannot keep the window open from here.
    controller_->CloseWindow();
    e->accept();
}

ProfileWindow* ShowProfileWindow(QPointer<QWidget>& slot, model::ProjectData& data, ControllerServices services,
                                 ProfileOutputHooks output, QWidget* parent, const PrepareProfileWindow& prepare) {
    if (slot) {
        // close runs closeEvent and so the old controller's CloseWindow, which a bare delete would
        // skip. Qt deletes a closed window only later, from the event loop, so it is deleted here
        // at once, before a second window works on the same data. If it is already gone the
        // pointer is null and delete does nothing.
        slot->close();
        delete slot.data();
    }
    auto* window = new ProfileWindow(data, std::move(services), std::move(output), parent);
    slot = window;
    // The caller can adjust the controller here, before anything is opened or shown.
    if (prepare) prepare(window->Controller());
    PlaceOnScreen(*window, window->PreferredSize());
    window->show();
    // Opened after show, when the layout has given the picture its real size for the first sheet.
    window->Controller().Open();
    // The keyboard shortcuts work from the start only if the picture has the focus.
    window->Picture()->setFocus();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace talvo::profile::editor
