// The program's windows, offscreen: the panel at start-up, Start on the
// sample drawing, the Text Window and on-top toggles, the drawing window's
// files, zoom and picks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/log_window.h"
#include "app/main_window.h"
#include "app/panel_widget.h"
#include "app/plan_window.h"
#include "app/program.h"
#include "app/qt_prompter.h"
#include "app/tests/message_boxes.h"
#include "cad/cad.h"
#include "plan/picture/window/plan_view.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

using C = Control;

const QString kSample = QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf");

std::filesystem::path TempFolder(const std::string& name) {
    const std::filesystem::path p = ::talvo::scratch::Root() / name;
    std::filesystem::create_directories(p);
    return p;
}

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : program(2018, QString::fromStdString(TempFolder("program").string())) {}
    PanelWidget& panel() { return *program.mainWindow().Panel(); }
    // Text Window clicked on a program shown without drawings: the window
    // with the session's log, once the program waited for input.
    LogWindow* OpenLogWindow() {
        program.Show({});
        panel().Button(C::TextWindow)->click();
        QApplication::processEvents();
        return qobject_cast<LogWindow*>(program.WindowSlot("log").data());
    }
    Program program;
};

TEST_F(ProgramTest, StartUpStateOfEveryControl) {
    program.Show({});
    for (const ControlSpec& spec : ControlSpecs()) {
        QWidget* w = panel().Widget(spec.id);
        ASSERT_NE(w, nullptr) << spec.name.data();
        EXPECT_EQ(w->isEnabled(), spec.enabledAtStart) << spec.name.data();
        EXPECT_EQ(w->objectName().toStdString(), spec.name);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text().toStdString(), spec.caption);
        }
    }
    EXPECT_EQ(panel().Widget(C::TextWindow)->toolTip(), QStringLiteral("Text Window"));
    EXPECT_EQ(panel().Widget(C::ErrDisplay)->toolTip(), QStringLiteral("Error Display(Line/Circle)"));
    EXPECT_EQ(program.mainWindow().OnTopButton()->toolTip(), QStringLiteral("On Top"));
    EXPECT_EQ(program.mainWindow().OnTopButton()->text(), QStringLiteral("<<"));
    EXPECT_EQ(program.mainWindow().windowTitle(), QStringLiteral("TALVO"));

    EXPECT_EQ(panel().Combo(C::DiaSelectBox)->currentIndex(), -1);
    EXPECT_EQ(panel().Combo(C::DiaSelectBox)->count(), 5);
    EXPECT_EQ(panel().Combo(C::SystemBox)->currentText(), QStringLiteral("Conventional"));
    EXPECT_EQ(panel().Combo(C::LatnameOptionBox)->currentText(), QStringLiteral("Att10101"));
    EXPECT_EQ(panel().Combo(C::MhnameOptionBox)->currentText(), QStringLiteral("End Att100"));
    EXPECT_EQ(panel().Combo(C::PackageBox)->currentText(), QStringLiteral("All"));
    EXPECT_EQ(panel().Edit(C::ValueBox)->text(), QStringLiteral("20"));
    EXPECT_EQ(panel().Edit(C::InvertBaseBox)->text(), QStringLiteral("0"));
    EXPECT_EQ(panel().LogBox()->toPlainText(), QStringLiteral("\nBRIMA\nFor AutoCAD 2018\n\n"));
    EXPECT_EQ(panel().StatusPanel()->text(), QStringLiteral("BRIMA"));
    EXPECT_EQ(panel().Progress()->value(), 0);
    EXPECT_EQ(program.host().DocumentCount(), 0u);  // the start-up touches no drawing
}

TEST_F(ProgramTest, StartOnTheSampleDrawing) {
    program.Show({kSample});
    ASSERT_EQ(program.host().DocumentCount(), 1u);
    EXPECT_FALSE(program.planWindow().View()->Picture().items.empty());

    panel().Button(C::Start)->click();

    QComboBox* layers = panel().Combo(C::SewerLayerBox);
    ASSERT_GE(layers->count(), 1);
    EXPECT_EQ(layers->currentText().toUpper(), QStringLiteral("SEWER"));
    for (int i = 0; i < layers->count(); ++i) EXPECT_TRUE(layers->itemText(i).toUpper().startsWith("SEWER"));
    QComboBox* docs = panel().Combo(C::DocumentBox);
    ASSERT_EQ(docs->count(), 1);
    EXPECT_EQ(docs->itemText(0), QStringLiteral("town-network.dxf"));
    EXPECT_EQ(docs->currentText(), QStringLiteral("town-network.dxf"));
    for (C c : {C::Edit, C::Match, C::GetData, C::Project, C::Latname, C::SystemBox})
        EXPECT_TRUE(panel().Widget(c)->isEnabled()) << SpecOf(c).caption;
    for (C c : {C::Solve, C::View, C::Sewer, C::PackageBox})
        EXPECT_FALSE(panel().Widget(c)->isEnabled()) << SpecOf(c).caption;
    EXPECT_TRUE(panel().LogBox()->toPlainText().endsWith(QStringLiteral("Start...\n")));
}

TEST_F(ProgramTest, ClickingIntoTheDocumentBoxFollowsTheDrawingsOpen) {
    program.Show({kSample});
    panel().Button(C::Start)->click();
    program.planWindow().NewDrawing();
    QComboBox* docs = panel().Combo(C::DocumentBox);
    ASSERT_EQ(docs->count(), 1);

    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);  // not a visit
    QApplication::sendEvent(docs->lineEdit(), &back);
    EXPECT_EQ(docs->count(), 1);
    QFocusEvent visit(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(docs->lineEdit(), &visit);
    ASSERT_EQ(docs->count(), 2);
    // The list is rebuilt and the first drawing is worked on again.
    EXPECT_EQ(docs->currentText(), QStringLiteral("town-network.dxf"));
    EXPECT_EQ(program.session().doc, program.host().Documents()[0]);
}

TEST_F(ProgramTest, ProjectLoadsAndOpensTheProjectWindow) {
    program.Show({kSample});
    for (C c : {C::Start, C::Edit, C::Match, C::Project}) panel().Button(c)->click();
    QWidget* project = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Project")) project = w;
    EXPECT_NE(project, nullptr);
    EXPECT_TRUE(panel().Widget(C::Solve)->isEnabled());
}

// Every control of the panel lies within the window's client area, clear
// of the status bar.
void ExpectEveryControlShows(MainWindow& window, const char* when) {
    PanelWidget& panel = *window.Panel();
    const QWidget* bar = panel.findChild<QWidget*>(QStringLiteral("StatusBar1"));
    ASSERT_NE(bar, nullptr);
    const QRect client = window.rect();
    const QRect barRect = bar->geometry().translated(panel.pos());
    EXPECT_LE(barRect.bottom(), client.bottom()) << when;
    for (const ControlSpec& spec : ControlSpecs()) {
        const QRect g = panel.Widget(spec.id)->geometry().translated(panel.pos());
        EXPECT_TRUE(client.contains(g)) << when << ": " << spec.name.data();
        EXPECT_LT(g.bottom(), barRect.top()) << when << ": " << spec.name.data() << " under the status bar";
    }
}

TEST_F(ProgramTest, TextWindowAndOnTopToggles) {
    program.Show({});
    MainWindow& window = program.mainWindow();
    QPushButton* textWindow = panel().Button(C::TextWindow);
    const QSize start = window.size();
    EXPECT_EQ(start.height(), 335);
    ExpectEveryControlShows(window, "at start");

    textWindow->click();
    EXPECT_FALSE(panel().LogBox()->isVisibleTo(&panel()));
    EXPECT_LT(window.height(), start.height());
    EXPECT_EQ(window.HeightTwips(), PanelLayout::WindowHeightForControls());
    EXPECT_EQ(panel().Layout().progressTop, panel().Layout().panelHeight - 400);
    ExpectEveryControlShows(window, "log hidden");
    window.grab().save(QString::fromStdString((TempFolder("panel") / "panel-log-hidden.png").string()));

    textWindow->click();
    EXPECT_TRUE(panel().LogBox()->isVisibleTo(&panel()));
    EXPECT_EQ(window.size(), start);
    EXPECT_EQ(window.HeightTwips(), 5425);
    EXPECT_EQ(panel().Layout().logHeight, 2325);
    EXPECT_EQ(panel().Progress()->geometry().top(), TwipsToPixels(4625));
    ExpectEveryControlShows(window, "log shown again");
    window.grab().save(QString::fromStdString((TempFolder("panel") / "panel-log-shown.png").string()));

    QPushButton* onTop = window.OnTopButton();
    onTop->click();
    EXPECT_EQ(onTop->text(), QStringLiteral(">>"));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.size(), QSize(850, 150));
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    onTop->click();
    EXPECT_EQ(onTop->text(), QStringLiteral("<<"));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.size(), QSize(850, 350));
}

TEST_F(ProgramTest, TextWindowShowsTheWholeLogOfTheSessionToReadAndCopy) {
    program.Show({});
    QPushButton* textWindow = panel().Button(C::TextWindow);
    for (int i = 1; i <= 80; ++i) program.reporter().LogMessage("Criteria: line " + std::to_string(i) + " - breaks");
    // The panel's box keeps only its last 1,500 characters or so.
    EXPECT_EQ(panel().LogBox()->toPlainText().indexOf(QStringLiteral("line 1 -")), -1);

    textWindow->click();
    auto* window = qobject_cast<LogWindow*>(program.WindowSlot("log").data());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(panel().LogBox()->isVisibleTo(&panel()));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("Log")));
    const QString all = window->Text()->toPlainText();
    EXPECT_TRUE(all.contains(QStringLiteral("Criteria: line 1 - breaks\n")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("Criteria: line 80 - breaks")));
    EXPECT_TRUE(window->Text()->isReadOnly());
    EXPECT_TRUE(window->Text()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(window->Text()->verticalScrollBar()->maximum() > 0);

    // It follows the log while open, and copies it whole.
    program.reporter().LogMessage("81 lines break the design criteria");
    EXPECT_TRUE(window->Text()->toPlainText().endsWith(QStringLiteral("\n81 lines break the design criteria")));
    window->CopyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), window->Text()->toPlainText());
    window->Text()->selectAll();
    window->Text()->copy();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(all.left(20)));
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window opens inside the screen";
    window->grab().save(QString::fromStdString((TempFolder("panel") / "session-log.png").string()));

    // Text Window again: the log back in the panel, the window closed; closing
    // the window by its frame does the same.
    textWindow->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panel().LogBox()->isVisibleTo(&panel()));
    textWindow->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(qobject_cast<LogWindow*>(program.WindowSlot("log").data()), window);   // the one window
    window->close();
    EXPECT_TRUE(panel().LogBox()->isVisibleTo(&panel()));
    EXPECT_EQ(program.mainWindow().HeightTwips(), 5425);
}

// The log window opens in front; minimised, the next click on Text Window
// brings it back shown normally (it used to close it, and the click after
// brought it back minimised: nothing showed without a task bar).
TEST_F(ProgramTest, TextWindowMinimisedComesBackShownNormally) {
    LogWindow* window = OpenLogWindow();
    ASSERT_NE(window, nullptr);
    QPushButton* textWindow = panel().Button(C::TextWindow);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), window);

    window->showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(window->isMinimized());
    textWindow->click();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_FALSE(panel().LogBox()->isVisibleTo(&panel())) << "the log stays in its window";

    // Shown, the next click takes the log back into the panel as before.
    textWindow->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panel().LogBox()->isVisibleTo(&panel()));
}

// Opened first on a short log and again after many lines came in while it
// was closed, the window shows the newest lines.
TEST_F(ProgramTest, TextWindowOpenedAgainShowsTheNewestLines) {
    LogWindow* window = OpenLogWindow();
    ASSERT_NE(window, nullptr);
    QPushButton* textWindow = panel().Button(C::TextWindow);
    textWindow->click();
    ASSERT_FALSE(window->isVisible());
    for (int i = 1; i <= 120; ++i) program.reporter().LogMessage("Set Area: line " + std::to_string(i));
    QApplication::processEvents();
    textWindow->click();
    ASSERT_TRUE(window->isVisible());
    QApplication::processEvents();
    QScrollBar* bar = window->Text()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ProgramTest, FilesThatCannotBeReadLeaveTheOpenDrawingsAsTheyWere) {
    program.Show({kSample});
    const std::filesystem::path folder = TempFolder("bad-input");
    struct Case {
        const char* name;
        const char* content;
    };
    for (const Case& c : {Case{"notes.dxf", "this is not a drawing\n"},
                          Case{"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc"}}) {
        const std::filesystem::path path = folder / c.name;
        std::ofstream(path) << c.content;
        QString shown;
        AnswerNextMessageBox(&shown);
        EXPECT_FALSE(program.planWindow().OpenDrawing(QString::fromStdString(path.string())));
        EXPECT_FALSE(shown.isEmpty()) << c.name;
        ASSERT_EQ(program.host().DocumentCount(), 1u);
        EXPECT_EQ(program.host().ActiveDocument().Name(), "town-network.dxf");
        EXPECT_EQ(program.planWindow().Tabs()->count(), 1);
    }
}

TEST_F(ProgramTest, ThePanelOpensAtTheTopLeftWithTheDrawingBelowIt) {
    program.Show({QStringLiteral(TALVO_SOURCE_DIR "/samples/town-network.dxf")});
    const QRect panelFrame = program.mainWindow().frameGeometry();
    EXPECT_EQ(panelFrame.topLeft(), QPoint(0, 0));
    // Placed by the program, so that a window manager keeps the place.
    EXPECT_TRUE(program.mainWindow().testAttribute(Qt::WA_Moved));
    EXPECT_GT(program.planWindow().geometry().top(), panelFrame.bottom());
}

TEST_F(ProgramTest, ClosingAChangedDrawingAsksFirst) {
    program.Show({});
    PlanWindow& plan = program.planWindow();
    plan.NewDrawing();
    cad::CadDoc& doc = program.host().ActiveDocument();
    doc.ModelSpace().AddLine({0, 0, 0}, {10, 10, 0});
    ASSERT_TRUE(doc.Modified());

    QString asked;
    AnswerNextMessageBox(&asked, QMessageBox::Cancel);
    EXPECT_FALSE(plan.CloseDrawing(doc));
    EXPECT_TRUE(asked.contains(QString::fromStdString(doc.Name())));
    EXPECT_EQ(program.host().DocumentCount(), 1u);

    AnswerNextMessageBox(nullptr, QMessageBox::No);
    EXPECT_TRUE(plan.CloseDrawing(doc));
    EXPECT_EQ(program.host().DocumentCount(), 0u);
}

// The drawing window saves and opens through the drawing host's questions:
// a file another program wrote since it was opened is asked about before it
// is written over, and a drawing another copy of the program holds open is
// said, the user choosing to open it read-only.
TEST_F(ProgramTest, SavesAndOpensAskAboutFilesOtherProgramsWrote) {
    const std::filesystem::path folder = TempFolder("files-on-disk");
    const std::filesystem::path town = folder / "town.dxf";
    {
        cad::CadApp app;
        cad::CadDoc& d = app.NewDocument();
        d.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
        d.SaveAs(town);
    }
    program.planWindow().LockDrawings(true);
    program.Show({QString::fromStdString(town.string())});
    cad::CadDoc& doc = program.host().ActiveDocument();
    doc.ModelSpace().AddLine({0, 0, 0}, {0, 10, 0});
    std::ofstream(town, std::ios::app) << "999\nwritten by another program\n";
    const auto onDisk = std::filesystem::file_size(town);

    QString asked;
    AnswerNextMessageBox(&asked, QMessageBox::No);
    EXPECT_FALSE(program.planWindow().Save(doc));
    EXPECT_TRUE(asked.contains(QStringLiteral("town.dxf has changed on disk"))) << asked.toStdString();
    EXPECT_EQ(std::filesystem::file_size(town), onDisk);
    EXPECT_TRUE(panel().LogBox()->toPlainText().contains(QStringLiteral("not saved"))) << "said in the log too";

    Program other(2018, QString::fromStdString(TempFolder("program-other").string()));
    other.planWindow().LockDrawings(true);
    other.Show({});
    AnswerNextMessageBox(&asked, QMessageBox::Yes);
    EXPECT_TRUE(other.planWindow().OpenDrawing(QString::fromStdString(town.string())));
    EXPECT_TRUE(asked.contains(QStringLiteral("town.dxf is open in another copy of TALVO"))) << asked.toStdString();
    ASSERT_EQ(other.planWindow().Tabs()->count(), 1);
    EXPECT_EQ(other.planWindow().Tabs()->tabText(0), QStringLiteral("town.dxf (read-only)"));
}

TEST_F(ProgramTest, PlanWindowFollowsZoomCallsAndAnswersPicks) {
    program.Show({});
    program.planWindow().NewDrawing();
    cad::CadDoc& doc = program.host().ActiveDocument();
    cad::Line line = doc.ModelSpace().AddLine({100, 100, 0}, {200, 100, 0});
    doc.ModelSpace().AddCircle({500, 500, 0}, 10);
    program.planWindow().Refresh();
    picture::PlanView* view = program.planWindow().View();

    doc.ZoomWindow({140, 90, 0}, {160, 110, 0});
    EXPECT_NEAR(view->Centre().x, 150, 1e-6);
    EXPECT_NEAR(view->Centre().y, 100, 1e-6);

    // A click near the line answers the line and the point clicked.
    // (The click is placed once the pick runs: its prompt may resize the view.)
    QTimer::singleShot(0, [view] { view->AnswerPick(view->ToWorld(view->ToScreen(150, 100.05))); });
    cad::Prompter& ask = program.session().prompter;
    const std::optional<cad::EntityPick> pick = ask.PickEntity("Select a line");
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->entity.Handle(), line.Handle());
    EXPECT_NEAR(pick->point.x, 150, 0.01);

    // Esc cancels a point pick.
    QTimer::singleShot(0, [view] { view->AnswerPick(std::nullopt); });
    EXPECT_FALSE(ask.PickPoint("Pick a point").has_value());
    EXPECT_FALSE(view->Picking());
}

// A command that zooms once for every line it looks at must not draw the
// drawing anew each time: a burst of zoom calls shows the first at once,
// builds no picture for an unchanged drawing, and the command's end shows
// the last view.
TEST_F(ProgramTest, ABurstOfZoomCallsDrawsThePictureOnceAndEndsOnTheLastView) {
    program.Show({});
    program.planWindow().NewDrawing();
    cad::CadDoc& doc = program.host().ActiveDocument();
    for (int i = 0; i < 200; ++i) doc.ModelSpace().AddLine({i * 10.0, 0, 0}, {i * 10.0 + 5, 5, 0});
    PlanWindow& plan = program.planWindow();
    plan.Refresh();
    picture::PlanView* view = plan.View();
    const std::size_t built = plan.PicturesBuilt();

    for (int i = 0; i < 5000; ++i) doc.ZoomWindow({i * 0.1, 0, 0}, {i * 0.1 + 20, 20, 0});
    EXPECT_NEAR(view->Centre().x, 10, 1e-6);   // the first zoom of the burst shows at once
    EXPECT_EQ(plan.PicturesBuilt(), built);     // nothing was added: no new picture

    QCoreApplication::processEvents();   // the command has returned
    EXPECT_NEAR(view->Centre().x, 4999 * 0.1 + 10, 1e-6);
    EXPECT_NEAR(view->Centre().y, 10, 1e-6);

    // A command of another window (the profile window's Draw) that zooms,
    // then switches to paper space and zooms to what it drew, ends with the
    // window on paper space at that view, with no Refresh of the panel's.
    doc.ZoomWindow({0, 0, 0}, {50, 50, 0});
    doc.SetActiveSpace(cad::ActiveSpaceKind::PaperSpace);
    doc.PaperSpace().AddLine({1000, 1000, 0}, {1100, 1000, 0});
    doc.ZoomWindow({990, 990, 0}, {1110, 1010, 0});
    QCoreApplication::processEvents();
    EXPECT_NEAR(view->Centre().x, 1050, 1e-6);
    EXPECT_NEAR(view->Centre().y, 1000, 1e-6);
    EXPECT_EQ(view->Picture().items.size(), 1u);   // the paper space's one line
}

TEST(DialogFilter, CommandFiltersBecomeQtFilters) {
    struct Case {
        const char* given;
        const char* expected;
    };
    for (const Case& c : {Case{"BRIMA File (*.cfg)|*.cfg", "BRIMA File (*.cfg)"},
                          Case{"Workbook|*.xlsx;*.xls|All|*.*", "Workbook (*.xlsx *.xls);;All (*.*)"},
                          Case{"", ""}})
        EXPECT_EQ(DialogFilter(c.given).toStdString(), c.expected) << c.given;
}

TEST(DialogFilter, SaveNamesTakeTheFiltersSuffix) {
    struct Case {
        const char* filter;
        const char* typed;
        const char* saved;
    };
    for (const Case& c : {Case{"DXF File (*.dxf)", "/w/DXF-0", "/w/DXF-0.dxf"},
                          Case{"DXF File (*.dxf)", "/w/DXF-0.", "/w/DXF-0.dxf"},
                          Case{"DXF File (*.dxf)", "/w/plan.DXF", "/w/plan.DXF"},
                          Case{"DXF File (*.dxf)", "/w/notes.txt", "/w/notes.txt"},
                          Case{"DXF File (*.dxf)", "/w.d/DXF-0", "/w.d/DXF-0.dxf"},
                          Case{"Workbook (*.xlsx *.xls)", "book", "book.xlsx"},
                          Case{"Drawings (*.dxf *.DXF)", "x", "x.dxf"},
                          Case{"All (*.*)", "book", "book"},
                          Case{"All files (*)", "book", "book"},
                          Case{"DXF File (*.dxf)", "", ""}})
        EXPECT_EQ(WithSuffix(QString::fromLatin1(c.typed), FilterSuffix(QString::fromLatin1(c.filter))).toStdString(),
                  c.saved)
            << c.filter << " " << c.typed;
}

// On the next modal dialog: keeps the window it opens over, then answers it.
template <class Dialog>
void OnNextDialog(QWidget** parent, std::function<void(Dialog&)> answer) {
    QTimer::singleShot(0, [parent, answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (parent) *parent = dialog->parentWidget();
        answer(*dialog);
    });
}

TEST_F(ProgramTest, SaveDialogsAddTheSuffixAndOpenOverTheWindowThatAsks) {
    program.Show({});
    // A window of the program that asks, as the profile window or a grid would.
    QWidget asker;
    asker.setWindowTitle(QStringLiteral("Profile"));
    asker.resize(400, 300);
    asker.show();
    auto activate = [&asker] {
        asker.activateWindow();
        for (int i = 0; i < 100 && QApplication::activeWindow() != &asker; ++i) QApplication::processEvents();
        return QApplication::activeWindow() == &asker;
    };
    ASSERT_TRUE(activate());

    cad::Prompter& ask = program.session().prompter;
    QWidget* over = nullptr;
    OnNextDialog<QMessageBox>(&over, [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(ask.Message(" Setdata to Plan"), cad::Answer::Ok);
    EXPECT_EQ(over, &asker);

    // The suggested name accepted as it stands is saved with the filter's suffix.
    const std::filesystem::path folder = TempFolder("save-dialog");
    ASSERT_TRUE(activate());
    over = nullptr;
    OnNextDialog<QFileDialog>(&over, [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); });
    const std::optional<std::string> dxf =
        ask.SaveFileName("Save DXF", "DXF File (*.dxf)|*.dxf", (folder / "DXF-0").string());
    EXPECT_EQ(over, &asker);
    ASSERT_TRUE(dxf.has_value());
    EXPECT_EQ(std::filesystem::path(*dxf), folder / "DXF-0.dxf");

    // A name typed with a suffix of its own keeps it; cancel answers nothing.
    OnNextDialog<QFileDialog>(nullptr, [](QFileDialog& d) {
        d.selectFile(QStringLiteral("sheet.txt"));
        static_cast<QDialog&>(d).accept();  // QFileDialog hides it
    });
    const std::optional<std::string> typed = ask.SaveFileName("Save", "DXF File (*.dxf)|*.dxf", (folder / "x").string());
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(std::filesystem::path(*typed).filename(), "sheet.txt");
    OnNextDialog<QFileDialog>(nullptr, [](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(ask.SaveFileName("Save", "DXF File (*.dxf)|*.dxf", "y").has_value());

    // With the asking window gone, the panel is the owner.
    asker.close();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    over = nullptr;
    OnNextDialog<QMessageBox>(&over, [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    ask.Message("Info");
    EXPECT_EQ(over, &program.mainWindow());
}

}  // namespace
}  // namespace talvo::app
