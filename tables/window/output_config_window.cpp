/*
 * Builds the widgets and ties them to an OutputConfigEditor, which holds the columns, the selected
 * row and the tab number that Show reads back. A button goes through Press, which hands the list's
 * current row to the editor, runs one editor action and calls Show to fill the list again. A tab
 * change ends in Show as well. The divider and the page length are read from the editor once, in
 * the constructor; after that they go only from the widgets to the editor.
 */
#include "tables/window/output_config_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace talvo::tables {

OutputConfigWindow::OutputConfigWindow(model::ProjectData& data, cad::Prompter& prompter, cad::Reporter& reporter,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      editor_(data, prompter, reporter) {
    setWindowTitle("Output config ");
    // Closing the window deletes it, so it has to be created with new, and a pointer to it is dead
    // once it closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    tabs_ = new QTabBar(this);
    for (const char* t : {"Table1", "Table2", "Table3", "Table4", "Table5", "Custom"}) tabs_->addTab(t);
    left->addWidget(tabs_);
    auto* lists = new QHBoxLayout;
    list1_ = new QListWidget(this);
    list1_->setFont(QFont("Monospace", 9));
    list1_->setMinimumWidth(220);
    lists->addWidget(list1_, 3);
    auto* mid = new QVBoxLayout;
    auto button = [&](const QString& caption, QBoxLayout* into) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(caption);
        // The caption is captured by value: the parameter is a reference that is gone long before
        // the first click.
        connect(b, &QPushButton::clicked, this, [this, caption] { Press(caption); });
        into->addWidget(b);
        return b;
    };
    button("Add", mid);
    button("Remove", mid);
    button("default", mid);
    mid->addStretch(1);
    lists->addLayout(mid);
    list2_ = new QListWidget(this);
    list2_->setFont(QFont("Monospace", 9));
    list2_->setMinimumWidth(200);
    lists->addWidget(list2_, 3);
    auto* updown = new QVBoxLayout;
    button("Up", updown);
    button("Down", updown);
    updown->addStretch(1);
    lists->addLayout(updown);
    left->addLayout(lists);
    outer->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    divider_ = new QCheckBox("5 Line-Divider", this);
    right->addWidget(divider_);
    right->addWidget(new QLabel("Line per Page", this));
    lines_ = new QLineEdit(this);
    lines_->setFixedWidth(60);
    right->addWidget(lines_);
    button("Apply", right);
    right->addStretch(1);
    outer->addLayout(right);

    // Connected after the tabs were added, because adding the first one already emits
    // currentChanged and would reach the editor before Load. The bar counts from 0 and the editor
    // from 1, so "Custom", index 5, is tab 6.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        editor_.ChangeTab(index + 1);
        Show();
    });
    connect(list2_, &QListWidget::currentRowChanged, this, [this](int row) { editor_.Select(row); });
    connect(divider_, &QCheckBox::toggled, this, [this](bool on) { editor_.Divider = on; });
    connect(lines_, &QLineEdit::textEdited, this, [this](const QString& t) { editor_.LinesPerPageText = t.toStdString(); });

    editor_.Load();
    for (const std::string& e : editor_.Offered()) list1_->addItem(QString::fromStdString(e));
    lines_->setText(QString::fromStdString(editor_.LinesPerPageText));
    divider_->setChecked(editor_.Divider);
    Show();
}

void OutputConfigWindow::Show() {
    // Clearing the list moves its current row to -1. Unblocked, that would go to editor_.Select,
    // and the selection would be lost before Selected is read below.
    const QSignalBlocker block(list2_);
    list2_->clear();
    for (const std::string& e : editor_.Columns()) list2_->addItem(QString::fromStdString(e));
    list2_->setCurrentRow(editor_.Selected());
    if (tabs_->currentIndex() != editor_.Tab() - 1) {
        // Blocked, since setting the index would otherwise emit currentChanged and run ChangeTab
        // and Show once more.
        const QSignalBlocker tabBlock(tabs_);
        tabs_->setCurrentIndex(editor_.Tab() - 1);
    }
}

void OutputConfigWindow::Press(const QString& caption) {
    // With no current row this passes -1, as Add does below for the offered list.
    editor_.Select(list2_->currentRow());
    if (caption == "Add") editor_.Add(list1_->currentRow());
    else if (caption == "Remove") editor_.Remove();
    else if (caption == "default") editor_.Default();
    else if (caption == "Up") editor_.Up();
    else if (caption == "Down") editor_.Down();
    else if (caption == "Apply") {
        // Both values are read again from the widgets, because text set by setText emits no
        // textEdited and would not have reached the editor.
        editor_.Divider = divider_->isChecked();
        editor_.LinesPerPageText = lines_->text().toStdString();
        editor_.Apply();
    }
    Show();
}

}  // namespace talvo::tables
