// The panel's boxes typed into through the widgets, offscreen: each reads
// as typed, the caret where the typing is, and the commands read the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/main_window.h"
#include "app/panel_widget.h"
#include "app/program.h"
#include "app/tests/message_boxes.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;

class PanelBoxes : public ::testing::Test {
protected:
    PanelBoxes() : program(2018, Folder()) {
        program.Show({QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf")});
        panel().Button(C::Start)->click();
    }
    static QString Folder() {
        const std::filesystem::path p = ::talvo::scratch::Root() / "panel-boxes";
        std::filesystem::create_directories(p);
        return QString::fromStdString(p.string());
    }
    PanelWidget& panel() { return *program.mainWindow().Panel(); }
    // The edit field of a box: a text box, or an editable drop-down's own.
    QLineEdit* Field(C c) {
        if (QComboBox* combo = panel().Combo(c)) return combo->lineEdit();
        return panel().Edit(c);
    }
    Program program;
};

TEST_F(PanelBoxes, EveryEditableBoxReadsAsTyped) {
    // The package box opens once ">>" found the packages.
    program.session().panel.SetEnabled(C::PackageBox, true);
    // The engineer types into the panel in front: the box has the focus.
    QWidget* window = panel().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    struct Case {
        C box;
        const char* typed;
        const char* shown;   // what the box holds after the typing
    };
    const Case cases[] = {
        {C::SewerLayerBox, "REWES", "REWES"},
        // A prefix of an item stays a prefix: nothing completes it.
        {C::SewerLayerBox, "SEW", "SEW"},
        {C::DocumentBox, "other.dxf", "other.dxf"},
        {C::PackageBox, "P2", "P2"},
        {C::LatnameOptionBox, "ABC", "ABC"},
        {C::MhnameOptionBox, "ABC", "ABC"},
        {C::ValueBox, "35.5", "35.5"},
        {C::InvertBaseBox, "97", "97"},
        // The System box takes no typing: its item comes back at each key.
        {C::SystemBox, "Water", "Conventional"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SpecOf(c.box).name.data());
        QLineEdit* field = Field(c.box);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isEnabled());
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text().toStdString(), c.shown);
        if (c.box != C::SystemBox) {
            EXPECT_EQ(field->cursorPosition(), static_cast<int>(std::string(c.typed).size()));
            EXPECT_EQ(program.session().panel.Text(c.box), c.typed);
        }
    }
    // Typing in the middle keeps the caret there.
    QLineEdit* layer = Field(C::SewerLayerBox);
    layer->setCursorPosition(2);
    QTest::keyClicks(layer, QStringLiteral("xy"));
    EXPECT_EQ(layer->text(), QStringLiteral("SExyW"));
    EXPECT_EQ(layer->cursorPosition(), 4);
}

TEST_F(PanelBoxes, GetDataOnATypedLayerWithoutALineSaysSoAndLoadsNothing) {
    QLineEdit* layer = Field(C::SewerLayerBox);
    layer->selectAll();
    QTest::keyClicks(layer, QStringLiteral("REWES"));
    QString said;
    AnswerNextMessageBox(&said);
    panel().Button(C::GetData)->click();
    EXPECT_EQ(said, QStringLiteral("no line on layer \"REWES\": nothing loaded"));
    EXPECT_EQ(program.session().data.LineCount, 0);
    EXPECT_FALSE(panel().Widget(C::Sewer)->isEnabled());
    EXPECT_EQ(layer->text(), QStringLiteral("REWES"));
}

}  // namespace
}  // namespace talvo::app
