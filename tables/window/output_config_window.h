#pragma once
// The output configuration window: the six column sets on their tabs, the
// five-line divider and the lines per page. OutputConfigEditor holds the
// rules; this window shows its lists.

#include <QWidget>

#include "tables/output_config_editor.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QTabBar;

namespace talvo::tables {

class OutputConfigWindow : public QWidget {
    Q_OBJECT
public:
    OutputConfigWindow(model::ProjectData& data, cad::Prompter& prompter, cad::Reporter& reporter,
                       QWidget* parent = nullptr);

    OutputConfigEditor& editor() { return editor_; }
    QTabBar* tabs() const { return tabs_; }
    QListWidget* offered() const { return list1_; }
    QListWidget* columns() const { return list2_; }
    // Runs a button by its caption ("Add", "Remove", "default", "Up", "Down", "Apply").
    void Press(const QString& caption);

private:
    void Show();

    OutputConfigEditor editor_;
    QTabBar* tabs_ = nullptr;
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QCheckBox* divider_ = nullptr;
    QLineEdit* lines_ = nullptr;
};

}  // namespace talvo::tables
