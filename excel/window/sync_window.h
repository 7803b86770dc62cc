#pragma once
// The synchronisation window: shows a SyncForm and forwards its buttons.
// Loaded afresh at each showing (the column map read again), closed and
// deleted by "Close" or by an "OK" that reaches its end.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "excel/sync_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollArea;

namespace talvo::excel {

class SyncWindow : public QWidget {
    Q_OBJECT
public:
    // `runOk` runs the form's "OK" on the program's records and drawing;
    // true when it reached its end.
    SyncWindow(const std::filesystem::path& programDir, cad::Prompter& prompter,
               std::function<bool(SyncForm&)> runOk, QWidget* parent = nullptr);

    SyncForm& form() { return *form_; }
    // The buttons, as a click would run them.
    void ClickOk();
    void ClickSaveColumns();
    void ClickChooseWorkbook();
    // Shows the form's state in the boxes, and takes the boxes into the form.
    void ShowForm();
    void TakeBoxes();
    // The whole form's size, and what a vertical scroll bar beside it takes.
    QSize PreferredSize() const;
    int ScrollBarWidth() const;

private:
    QScrollArea* scroll_ = nullptr;
    std::unique_ptr<SyncForm> form_;
    cad::Prompter& prompter_;
    std::function<bool(SyncForm&)> runOk_;
    std::array<QRadioButton*, 5> modes_{};   // in ExchangeMode order
    std::array<QLineEdit*, kImportFieldCount> columns_{};
    std::array<QCheckBox*, kImportFieldCount> taken_{};
    QLineEdit* startRow_ = nullptr;
    QLineEdit* workbook_ = nullptr;
    QComboBox* sheet_ = nullptr;
};

// Shows the window held in `slot`, making it first when there is none
// (a window already open is brought forward). A new window opens within
// its screen's free area; on a low screen the form scrolls.
SyncWindow* ShowSyncWindow(QPointer<QWidget>& slot, const std::filesystem::path& programDir,
                           cad::Prompter& prompter, std::function<bool(SyncForm&)> runOk);

}  // namespace talvo::excel
