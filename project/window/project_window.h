#pragma once
// The modeless "Project" window: shows a ProjectForm and forwards the
// engineer's clicks and typing to it. All rules live in the form. The
// program's watch over the records tells it when the settings moved on.

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "model/records_watch.h"
#include "project/project_form.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;

namespace talvo::project {

class ProjectWindow : public QWidget, public model::RecordsView {
    Q_OBJECT
public:
    ProjectWindow(model::ProjectData& data, ProjectFormServices services, QWidget* parent = nullptr);
    ~ProjectWindow() override;

    ProjectForm& Form() { return *form_; }
    // Drops the form and builds it again from the settings, as a fresh open.
    void Reload();

    // For tests and screenshots.
    QTabBar* Tabs() const { return tabs_; }
    QLineEdit* Box(int row) const { return boxes_[row]; }
    QLabel* RowLabel(int row) const { return labels_[row]; }
    QLineEdit* CurveBox(int i) const { return curveBoxes_[i]; }
    QRadioButton* FormulaOption(int k) const { return formulas_[k]; }
    QRadioButton* PeriodOption(int p) const { return periods_[p]; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* PickButton() const { return pick_; }
    QPushButton* CloseButton() const { return close_; }
    QGroupBox* FieldFrame() const { return fieldFrame_; }
    QWidget* IntensityFrame() const { return intensityFrame_; }

    // Shows the form's state in the widgets.
    void Refresh();

    void ShowRecordsAsTheyAre() override;
    const model::RecordsWriter* Writer() const override { return form_.get(); }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Build();
    void Pick();

    model::ProjectData& data_;
    ProjectFormServices services_;
    std::unique_ptr<ProjectForm> form_;
    bool refreshing_ = false;
    bool skipNextActivation_ = false;

    QTabBar* tabs_ = nullptr;
    QStackedWidget* frames_ = nullptr;
    QGroupBox* fieldFrame_ = nullptr;
    std::array<QLabel*, kFieldRows> labels_{};
    std::array<QLineEdit*, kFieldRows> boxes_{};
    QPushButton* pick_ = nullptr;
    QWidget* intensityFrame_ = nullptr;
    QButtonGroup* formulaGroup_ = nullptr;
    std::array<QRadioButton*, 4> formulas_{};
    QGroupBox* periodFrame_ = nullptr;
    QButtonGroup* periodGroup_ = nullptr;
    std::array<QRadioButton*, 2> periods_{};
    std::array<QLabel*, kCurveBoxes> curveLabels_{};
    std::array<QLineEdit*, kCurveBoxes> curveBoxes_{};
    QPushButton* ok_ = nullptr;
    QPushButton* close_ = nullptr;
};

// What the "Project" command calls after its load: opens the window
// modeless, or, when `slot` still holds an open one, rebuilds it from the
// settings just loaded and brings it to the front. The window deletes
// itself on closing, which also writes the settings into the drawing.
ProjectWindow* ShowProjectWindow(QPointer<ProjectWindow>& slot, model::ProjectData& data,
                                 ProjectFormServices services, QWidget* parent = nullptr);

}  // namespace talvo::project
