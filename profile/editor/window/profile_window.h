#pragma once
// The profile window: the sheet picture, the edit column on its left, the
// toolbar above it and the search, row configuration, sheet settings and
// key help frames beside it. Every event goes to the ProfileController;
// the window only shows its state.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "common/window/screen_place.h"
#include "profile/editor/path_orderings.h"
#include "profile/editor/profile_controller.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QStackedWidget;

namespace talvo::profile::editor {

// The profile picture: shows the last plot and passes keys and the mouse on.
class ProfilePicture : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePicture(ProfileController& controller, QWidget* parent = nullptr);
    void SetImage(QImage image);
    const QImage& Image() const { return image_; }
    // Sheet units per pixel of the picture.
    QPointF ToPicture(QPointF pixel) const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ProfileController& c_;
    QImage image_;
};

// Qt key and modifiers as the key map numbers them; -1 for keys it has none for.
int KeyMapCode(int qtKey, bool keypad);
int KeyMapModifiers(Qt::KeyboardModifiers m);

// A view of the records: the program's watch has it show them as they are
// whenever they moved on (see ProfileController::ShowRecordsAsTheyAre).
class ProfileWindow : public QWidget, public model::RecordsView {
    Q_OBJECT
public:
    ProfileWindow(model::ProjectData& data, ControllerServices services, ProfileOutputHooks output,
                  QWidget* parent = nullptr);
    ~ProfileWindow() override;

    void ShowRecordsAsTheyAre() override { controller_->ShowRecordsAsTheyAre(); }
    const model::RecordsWriter* Writer() const override { return controller_.get(); }

    ProfileController& Controller() { return *controller_; }
    ProfilePicture* Picture() const { return picture_; }
    // Shows the controller's state in the widgets.
    void Refresh();
    // The size it opens with where the screen has room.
    QSize PreferredSize() const { return preferredSize_; }

    // For tests and screenshots.
    QLineEdit* SlopeBox() const { return slope_; }
    QLineEdit* CoverBox() const { return cover_; }
    QLineEdit* DropBox() const { return drop_; }
    QLabel* MessageLine() const { return message_; }
    QComboBox* SheetList() const { return sheets_; }
    QScrollBar* ZoomBar() const { return zoom_; }
    QWidget* SearchFrame() const { return searchFrame_; }
    QWidget* ConfigFrame() const { return configFrame_; }
    QWidget* SheetFrame() const { return sheetFrame_; }
    QListWidget* SearchResults() const { return results_; }
    QLineEdit* SearchValue() const { return searchValue_; }
    QPushButton* Button(const QString& caption) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Build();
    QWidget* BuildLeftColumn();
    QWidget* BuildToolbar();
    QWidget* BuildSearchFrame();
    QWidget* BuildConfigFrame();
    QWidget* BuildSheetFrame();
    QWidget* BuildHelpFrame();
    void Paint(const std::function<void(plotter::PlotTarget*)>& plot);
    QPushButton* MakeButton(const QString& caption, std::function<void()> action, const QString& tip = {});
    void ReadRowBoxes();

    std::unique_ptr<ProfileController> controller_;
    bool refreshing_ = false;
    QSize preferredSize_;

    ProfilePicture* picture_ = nullptr;
    QComboBox* sheets_ = nullptr;
    QScrollBar* sheetBar_ = nullptr;
    QScrollBar* zoom_ = nullptr;
    QLabel* step_ = nullptr;
    QComboBox* sheeting_ = nullptr;
    QLineEdit* slope_ = nullptr;
    QLineEdit* cover_ = nullptr;
    QLineEdit* drop_ = nullptr;
    QLabel* dropCount_ = nullptr;
    QLabel* message_ = nullptr;
    int shownBoxFills_ = 0;
    std::array<QScrollBar*, 6> spins_{};
    QSlider* slider_ = nullptr;
    QStackedWidget* frames_ = nullptr;
    QWidget* searchFrame_ = nullptr;
    QWidget* configFrame_ = nullptr;
    QWidget* sheetFrame_ = nullptr;
    QWidget* helpFrame_ = nullptr;
    // Search.
    std::array<QRadioButton*, 4> filter1_{};
    std::array<QRadioButton*, 11> filter2_{};
    QLineEdit* filter1Value_ = nullptr;
    QLineEdit* searchValue_ = nullptr;
    QListWidget* results_ = nullptr;
    // Row configuration.
    QListWidget* rowList_ = nullptr;
    std::array<QLineEdit*, 9> rowBoxes_{};
    std::array<QLabel*, 10> rowLabels_{};
    QCheckBox* middle_ = nullptr;
    QRadioButton* visible_ = nullptr;
    QRadioButton* invisible_ = nullptr;
    // Sheet settings.
    std::array<QRadioButton*, 4> sizes_{};
    QLineEdit* customLength_ = nullptr;
    QCheckBox* mono_ = nullptr;
    QCheckBox* planDraw_ = nullptr;
    QComboBox* keyScale_ = nullptr;
    QLineEdit* keyX_ = nullptr;
    QLineEdit* keyY_ = nullptr;
    QLineEdit* planH_ = nullptr;
};

// The window opens within its screen's free area (shared with the other windows).
using common::PlaceOnScreen;

// What the profile output attaches to a new window before it opens: its
// hooks (which may keep the controller to redraw in plot modes 2 to 4), its
// plot targets and the plot hooks (ProfileController::output,
// outputTargets, plotHooks).
using PrepareProfileWindow = std::function<void(ProfileController&)>;

// View: a fresh profile window on the loaded records (a window left open
// from before is closed first, as its state belongs to the last opening).
ProfileWindow* ShowProfileWindow(QPointer<QWidget>& slot, model::ProjectData& data, ControllerServices services,
                                 ProfileOutputHooks output, QWidget* parent = nullptr,
                                 const PrepareProfileWindow& prepare = {});

}  // namespace talvo::profile::editor
